#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "store/person_columns.h"
#include "store/work_progress.h"

class PersonGridModel;
class Records;

// What the user changed of one person: the fields edited, with their new texts.
struct PersonEdit {
    QString code;
    std::vector<std::pair<Column, QString>> fields;
};

// The edited cells of a details table, per person column that holds a lineage code. Cells
// the user did not change are not included, however they are shown.
std::vector<PersonEdit> editsOf(const PersonGridModel& table);

// Writes the edits into the family file, all of them or (StoreError) none: each edited field
// into the person's row (an emptied field becomes null), and a new given name also into every
// spouse link that names the person. Nothing else is written. Returns the codes of the
// persons whose rows changed.
QStringList saveEdits(Records& records, const std::vector<PersonEdit>& edits);

// Numbers the column "ID" 1, 2, 3, … in table order, in one transaction; rows whose number
// is already right are not written. `progress` hears how far it has come; it cannot be
// stopped part way. Throws StoreError.
void renumberIds(Records& records, const ProgressStep& progress = {});

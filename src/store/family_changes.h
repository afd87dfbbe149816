#pragma once

#include "store/person_columns.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <bitset>
#include <vector>

// What one commit did to the persons of the open family, by person: the row's rowid, which
// lasts through every command, undo and redo (a code does not). The owner of the open family
// announces it once after a command, an undo, a redo or a repair, so that every view and every
// index kept beside the rows (graph, kinship, search) follows the same account.
struct FamilyChanges {
    using PersonId = qint64;
    using Columns = std::bitset<kColumnCount>;

    std::vector<PersonId> added;   // rows that came (back)
    std::vector<PersonId> removed; // rows that went
    // Rows written and kept: the columns that now hold another value. Column::Code set means
    // the person moved to another code.
    QHash<PersonId, Columns> changed;
    // The code each removed or moved row had before: a view keyed by code finds there the
    // persons it showed, whose rows no longer tell.
    QHash<PersonId, QString> codesBefore;
    // The family was read again (reopened, restored): whatever follows it builds again.
    bool wholeFamily = false;
    // The 戸籍 kept as sources, or the persons they list, changed.
    bool sourcesChanged = false;

    bool isEmpty() const {
        return !wholeFamily && !sourcesChanged && added.empty() && removed.empty() &&
               changed.isEmpty();
    }
};

// Gathers what the commits since it was last taken did, as one account: a row added and
// removed again is no change, a row removed and added again under its rowid is a row
// changed in every column.
class FamilyChangesCollector {
public:
    using PersonId = FamilyChanges::PersonId;

    void rowInserted(PersonId person);
    // `code`: the row's code as it was just before.
    void rowDeleted(PersonId person, const QString& code);
    void rowUpdated(PersonId person, const FamilyChanges::Columns& columns, const QString& code);
    void sourcesWritten() { sourcesChanged_ = true; }
    // What the rows now hold is not known from the commits (the family was read again).
    void everything() { wholeFamily_ = true; }

    // The account so far, each list in rowid order; the collector starts again empty.
    FamilyChanges take();

private:
    void noteCodeBefore(PersonId person, const QString& code);

    QSet<PersonId> added_;
    QSet<PersonId> removed_;
    QHash<PersonId, FamilyChanges::Columns> changed_;
    QHash<PersonId, QString> codesBefore_;
    bool wholeFamily_ = false;
    bool sourcesChanged_ = false;
};

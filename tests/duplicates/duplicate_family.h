#pragma once

#include "store/person_columns.h"
#include "support/temp_family.h"

#include <QString>
#include <map>
#include <vector>

// A family file written from rows that name only the columns a test cares about; every
// person gets an identifier of its own so that pairs can be marked by it.
struct DuplicateRow {
    QString code;
    std::map<Column, QString> values;
};

// Writes `rows` to `fileName` in `folder`, in this order, and returns its path.
QString writeDuplicateFamily(TempFamily& folder, const QString& fileName,
                             const std::vector<DuplicateRow>& rows);

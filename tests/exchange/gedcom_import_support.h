#pragma once

#include "store/person_columns.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

// Helpers of the GEDCOM import tests: files written into a scratch folder, the rows of a
// family file by code, and what a folder holds.
namespace import_test {

// Writes `bytes` to `folder`/`name` and returns the path.
QString writeFile(const QString& folder, const QString& name, const QByteArray& bytes);

// One stored row: the text of every column ("" for null), by Column.
using StoredRow = std::vector<QString>;
// Every row of the family file, by code.
std::map<QString, StoredRow> familyRows(const QString& path);
QString value(const StoredRow& row, Column column);

// Every file and folder below `folder`, relative, sorted.
QStringList entries(const QString& folder);

} // namespace import_test

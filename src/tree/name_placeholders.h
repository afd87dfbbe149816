#pragma once

#include "tree/row_writing.h"

#include <QString>
#include <QVariant>

class Records;

// Every main-lineage person carries a surname and a given name: "-" stands for one not given.
// The commands that write names keep this in their own transaction, and opening a family
// fills in the rows written by older programs, so that showing the tree never writes.
namespace name_placeholders {

inline const QString kText = QStringLiteral("-");

// The value to store for a name column of the person `code`: "-" for an empty name of the
// main lineage, null for any other empty text, the text otherwise.
QVariant storedName(const QString& code, const QString& text);

// Puts "-" into the empty names of a main-lineage row about to be written.
void fill(RowValues& row);

// Writes "-" into every empty name of the main lineage; returns the rows written. The caller
// runs it inside a transaction.
int fillAll(Records& records);

} // namespace name_placeholders

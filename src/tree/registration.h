#pragma once

#include "tree/row_writing.h"

#include <QString>
#include <vector>

class Records;

// Writing new persons into the family file, each call in one transaction. Throws StoreError,
// leaving the file as it was, when a code is taken or malformed or a write fails.
namespace registration {

// Adds the rows of a new person and of the spouses prepared with it (each with its code and
// links set), and for each spouse of a main-lineage person the two placeholder rows of the
// spouse's family ("先々代" and "先代"). Refuses when any of these codes is held already.
void registerPersons(Records& records, const RowValues& person,
                     const std::vector<RowValues>& spouses);

// Adds one person row with the names a placeholder needs filled in and a new identifier; the
// caller runs it inside a transaction and has made sure its code is free.
void addPersonRow(Records& records, RowValues values);

// Adds the placeholder rows of the spouse's family `familyKey` (the spouse letter and the
// principal's code, "BA0102") that no row holds; returns how many. The caller runs it inside
// a transaction.
int addMissingPlaceholders(Records& records, const QString& familyKey);

// Registers a new spouse of `principal` in the empty slot `slot` (1 to 9): the spouse's row
// (the given fields, its code, and its first link naming the principal), for a main-lineage
// principal the placeholders of the spouse's family where they are missing, and the
// principal's link of that slot. Returns the spouse's code.
QString registerSpouse(Records& records, const QString& principal, int slot,
                       const RowValues& fields);

} // namespace registration

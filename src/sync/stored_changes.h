#pragma once

#include "sync/change_log.h"

#include <QString>
#include <vector>

// How the changes of a batch lie in the table "変更". Most take one row each: a person, a
// column, the value before and after. A person who comes with his values, or goes with them,
// takes one row in all: the pseudo-column kWhole, and on the side that has values his columns
// and values packed together. A branch of a thousand persons then costs a thousand rows, not
// eleven thousand, when it is deleted and again when it comes back.
//
// Everything that reads the table expands the rows back into the changes they stand for, so
// change files, the server and the merge see one change per person and column. Older files
// hold only rows of one change each, and read as they always did.
namespace stored_changes {

// The pseudo-column of a row that stands for a person's arrival or departure with his values.
// It is no column a change file can name, so such a row is only ever one this program packed.
inline const QString kWhole = QStringLiteral("人と値");

// The rows that stand for `changes`, in their order: a person's presence coming (no value
// before) followed by his columns coming, or his columns going followed by his presence going,
// become one row; every other change stays a row of its own.
std::vector<family_sync::Change> rowsOf(const std::vector<family_sync::Change>& changes);

// Appends the changes a stored row stands for to `changes`. Throws StoreError when a packed
// row cannot be read (another program wrote over it).
void expandInto(std::vector<family_sync::Change>& changes, family_sync::Change row);

} // namespace stored_changes

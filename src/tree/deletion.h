#pragma once

#include "store/work_progress.h"

#include "tree/code_changes.h"

#include <QString>

class Records;

// Removing persons: a person with everything registered below, and one spouse of a
// principal with the spouses after it closing the gap. Each runs in one transaction and
// throws StoreError, leaving the file as it was, when a write fails or a code is malformed.
namespace deletion {

// Deletes the person `code` (a node of a tree, not the top person) with every row below it:
// descendants, their spouses, the spouses' families. The younger siblings move up one child
// number each, with everything built from their codes and every link to it.
CodeChanges deleteSubtree(Records& records, const QString& code, const ProgressStep& progress = {});

// Deletes spouse `slot` (1 to 9) of `principal`: in the main lineage the spouse's whole
// family, in a sub lineage the spouse alone. The spouses in the later slots move one slot
// down: their codes (and their families' codes, and every link to any of them) take the
// letter of their new slot, and the principal's links follow. A slot whose link is empty
// deletes nothing; the later spouses still move down.
CodeChanges deleteSpouse(Records& records, const QString& principal, int slot,
                         const ProgressStep& progress = {});

} // namespace deletion

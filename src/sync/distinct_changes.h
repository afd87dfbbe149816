#pragma once

#include "sync/change_log.h"

#include <QString>
#include <vector>

class FamilyFile;

// Pairs marked 「別人」 travel between copies as changes of their own: the first person (by
// 識別子) with the pseudo-column 別人 and the second person's 識別子 after it; a mark taken back
// (its step undone) has the second person's 識別子 before it and nothing after. A copy that
// takes them keeps or lets go of the pair; a pair has no other value, so they never conflict.
namespace distinct_changes {

// Whether the change is such a mark, or one taken back.
bool isMark(const family_sync::Change& change);

// Appends the marks the commit added and took back.
void append(std::vector<family_sync::Change>& changes, const CommittedStep& step);

// Keeps the marks the batches carry in the 別人 table, and lets go of those they take back, in
// their order; the caller holds the transaction.
void keep(FamilyFile& file, const std::vector<const family_sync::Batch*>& batches);

} // namespace distinct_changes

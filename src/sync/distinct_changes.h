#pragma once

#include "sync/change_log.h"

#include <QString>
#include <vector>

class FamilyFile;

// Pairs marked 「別人」 travel between copies as changes of their own: the first person (by
// 識別子) with the pseudo-column 別人, nothing before and the second person's 識別子 after. A
// mark is never taken back, so it cannot conflict; a copy that takes it keeps the pair.
namespace distinct_changes {

// Whether the change is such a mark.
bool isMark(const family_sync::Change& change);

// Logs the mark of `a` and `b` as a batch of its own, in the caller's transaction; nothing for a
// file that keeps no change log.
void log(FamilyFile& file, const QString& a, const QString& b);

// Keeps the marks the batches carry in the 別人 table; the caller holds the transaction.
void keep(FamilyFile& file, const std::vector<const family_sync::Batch*>& batches);

} // namespace distinct_changes

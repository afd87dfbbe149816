#pragma once

#include "sync/change_log.h"

#include <QString>
#include <optional>
#include <vector>

class Records;

// Bringing another copy's batches into this copy of the family: a three-way merge per person
// and column, using the value each change replaced as the common base.
namespace merge {

// A column both copies changed to different values, or an edit of a person the other copy
// deleted: kept with both values until the user decides; nothing is chosen silently.
struct Conflict {
    QString person; // 識別子
    QString column;
    std::optional<QString> base;   // what both copies had
    std::optional<QString> ours;   // what this copy has
    std::optional<QString> theirs; // what the other copy changed it to
    QString author;
    QString time;
    QString batch;
};

struct Outcome {
    int batchesApplied = 0; // new batches taken in
    int batchesKnown = 0;   // batches this copy had already: nothing to do
    int changesApplied = 0;
    std::vector<Conflict> conflicts;
};

// Applies `batches` (read from a change file of this family) in one transaction, one step of
// the undo history named 「変更の取り込み」: a change whose base this copy still holds is
// applied, one that this copy already made is nothing, any other is a conflict, kept in the
// file's 食い違い table. A person added by both copies under one parent keeps both children;
// the codes are derived here. The batches are logged as they came, so applying them again
// changes nothing. Throws StoreError, with the family unchanged, for a change naming a person
// this family never had or a batch that differs from the one of the same id this copy holds.
Outcome apply(Records& records, family_sync::ChangeLog& log,
              const std::vector<family_sync::Batch>& batches);

// The conflicts kept in the family file, not yet decided.
std::vector<Conflict> openConflicts(Records& records);

} // namespace merge

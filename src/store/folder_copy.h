#pragma once

#include "store/work_progress.h"

#include <QString>
#include <cstdint>
#include <functional>

// Copying and deleting whole folders for backup and restore. A copy never leaves a half-made
// folder under its final name: it is built beside the target under a hidden name, written to
// disk, and swapped in only when complete, so a cancelled or failed copy leaves the target as
// it was. Failures throw StoreError with a Japanese message naming the path that failed.
namespace folder_copy {

// How much file content has been copied so far, in bytes.
struct Progress {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
    // The copy is in place and the folder it replaced is being deleted: no cancelling now.
    bool finishing = false;
};

// Called before the first byte, between chunks, and now and then while the replaced folder
// is deleted; returning false cancels the copy unless it is finishing.
using ProgressCallback = std::function<bool(const Progress&)>;

enum class Result { Done, Cancelled };

// Copies every file and folder of the folder `source` into the folder `target`: entries of
// the same name are replaced by the source's, entries only in `target` stay, and `target` is
// created when it does not exist. Files keep their permissions and modification times;
// symbolic links are copied as links; sockets, pipes and devices are left out. Throws when
// `target` is `source` or lies inside it.
Result copyInto(const QString& source, const QString& target, const ProgressCallback& progress);

// How the folder `a` lies to the folder `b`, after resolving symbolic links and "..".
enum class Relation { Apart, Same, Inside, Contains };
Relation relation(const QString& a, const QString& b);

// Deletes `folder` with everything in it, telling `progress` the entries deleted so far (of
// an unknown total; it cannot be stopped). Throws StoreError naming the first entry that
// could not be deleted (what was deleted before it stays deleted).
void removeFolder(const QString& folder, const ProgressStep& progress = {});

} // namespace folder_copy

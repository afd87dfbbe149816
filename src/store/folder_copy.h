#pragma once

#include "store/work_progress.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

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

// What a copy leaves out and what it keeps. Paths are relative to the folder, with "/".
struct Rules {
    // Entries of the source that are not copied.
    std::function<bool(const QString& relative)> leaveOut;
    // Entries found only in the target that the copy keeps; without it, all are kept.
    std::function<bool(const QString& relative)> keepFromTarget;
    // Called once the copy is complete and on disk, just before it takes the target's place
    // (it can no longer be cancelled then). What it throws stops the copy before the target is
    // replaced; whatever it changed in the target is its own to put back.
    std::function<void()> beforeSwap;
};

// What a finished copy did beyond copying entries as they are.
struct Summary {
    // Links of the source that lead out of it (a photo folder kept on another disk) or
    // through it by an absolute path: the copy holds what they point to, not the link.
    QStringList followedLinks;
};

// Copies every file and folder of the folder `source` into the folder `target`: entries of
// the same name are replaced by the source's, entries only in `target` stay (as `rules`
// allow), and `target` is created when it does not exist. When `target` is a symbolic link,
// the folder it points to is the one filled, and the link stays. Files keep their
// permissions and modification times; a link that points inside `source` by a relative path
// is copied as a link, any other link as what it points to (see Summary); sockets, pipes and
// devices are left out. Throws when `target` is `source` or lies inside it. While it runs,
// its work folder and `target` are locked (see leftoversIn).
Result copyInto(const QString& source, const QString& target, const ProgressCallback& progress,
                const Rules& rules = {}, Summary* summary = nullptr);

// A hidden work folder that a copy killed part way left beside its target.
struct Leftover {
    QString path;   // the work folder
    QString target; // the folder the copy was for
    // The copy was killed while it swapped the folders: this holds the only copy of what
    // `target` held, and `target` is missing. Otherwise it is an incomplete or replaced copy.
    bool onlyCopy = false;
};

// The leftovers of killed copies in `folder` (the folder that holds the targets), leaving out
// those of a copy that is still running, in this program or another.
std::vector<Leftover> leftoversIn(const QString& folder);

// Deletes an incomplete leftover, or (`onlyCopy`) puts it back in the place of its target.
// Throws StoreError when it cannot, or when a running copy took it up meanwhile.
void removeLeftover(const Leftover& leftover);
void putBackLeftover(const Leftover& leftover);

// The bytes of the files below `folder`, links not followed.
std::uint64_t sizeOf(const QString& folder);

// How the folder `a` lies to the folder `b`, after resolving symbolic links and "..".
enum class Relation { Apart, Same, Inside, Contains };
Relation relation(const QString& a, const QString& b);

// Deletes `folder` with everything in it, telling `progress` the entries deleted so far (of
// an unknown total; it cannot be stopped). Throws StoreError naming the first entry that
// could not be deleted (what was deleted before it stays deleted).
void removeFolder(const QString& folder, const ProgressStep& progress = {});

} // namespace folder_copy

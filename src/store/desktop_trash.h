#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The desktop's trash (the freedesktop.org trash that file managers show): what is moved
// there can be taken out again.
namespace desktop_trash {

// Whether files in `folder` can be moved to the trash. Tried with a scratch file, which is
// removed again from the trash together with its entry; nothing stays behind.
bool available(const QString& folder);

// Moves the file or folder `path` to the trash; returns the folder of the trash it went to,
// none when it could not be moved (it is then where it was).
std::optional<QString> moveToTrash(const QString& path);

// Something moved to the trash by moveToTrashTracked: where it is now.
struct InTrash {
    QString trashFolder;
    QString path; // <trash>/files/<name>, the name made unique in the trash
};
std::optional<InTrash> moveToTrashTracked(const QString& path);
// Takes it out of the trash again to `original` (where it was), with its trash entry.
// False when it cannot be moved back.
bool takeBack(const InTrash& moved, const QString& original);

// Where the family file `familyFile` (its real name), the copies kept of it before its
// format was updated and its photo folder went.
struct TrashedFamily {
    QString trashFolder;
    std::optional<QString> photoFolder; // the photo folder's name, when there was one
    QStringList keptCopies;             // the names of the copies
};

// Moves the family file, its kept copies and its photo folder to the trash, the file first.
// Throws StoreError naming what could not be moved; when the file itself cannot be moved,
// nothing is.
TrashedFamily trashFamily(const QString& dataFolder, const QString& familyFile);

} // namespace desktop_trash

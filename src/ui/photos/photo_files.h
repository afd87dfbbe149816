#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

// The file side of the photo window: listing pictures, paging, same names, copying and
// deleting picture files. Reading, writing and naming pictures is image_files'. No widgets,
// so tests call it directly.
namespace photo_files {

inline constexpr int kPageSize = 50;

// Picture files of `folder` (".bmp", ".jpg", ".gif" in any case), sorted ignoring case.
QStringList listPictures(const QString& folder);
// Every file name of `folder`, for same-name checks.
QStringList listFiles(const QString& folder);

// The first page index (1-based) after "next page": wraps to 1 when no page follows.
int nextPageFirst(int pageFirst, int count);
// The first page index after "previous page": stays at 1 on the first page.
int previousPageFirst(int pageFirst);

// The first of `names` equal to `name` ignoring case.
std::optional<QString> sameNameIn(const QStringList& names, const QString& name);

// The name under which a picture saved as `name` is stored in `folder`: the folder holds each
// name once whatever its letters, so an entry equal to `name` ignoring case (the exact one
// first) is the file replaced and keeps its name; otherwise `name` itself.
QString nameOnDisk(const QString& folder, const QString& name);

// `folder` with one trailing "/" after cleaning, so two spellings of a path compare equal.
QString folderKey(const QString& folder);

// Copies / deletes a picture file; on failure a message naming the file. A deleted picture
// goes to the desktop's trash where there is one.
std::optional<QString> copyPicture(const QString& from, const QString& to);
std::optional<QString> deletePicture(const QString& path);

} // namespace photo_files

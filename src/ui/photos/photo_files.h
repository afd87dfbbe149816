#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

// The file side of the photo window: listing pictures, paging, name rules, reading pictures
// safely and writing registered copies. No widgets, so tests call it directly.
namespace photo_files {

inline constexpr int kPageSize = 50;
// Registered pictures get this longer side (a face stays clear in the details table).
inline constexpr int kRegisteredSide = 120;
inline constexpr int kJpegQuality = 92;
// A picture whose header claims more than this is refused before any pixel is decoded.
inline constexpr qint64 kMaxPixels = 64'000'000; // 256 MB as 32-bit pixels
inline constexpr int kAllocationLimitMb = 256;   // the limit the program sets at start
inline constexpr int kThumbnailQuality = 25;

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
// A name ending in "bmp" (any case) gets "jpg" instead, as the scaled copy is a JPEG.
QString withJpgEnding(const QString& name);
// The size of a registered copy: longer side kRegisteredSide, proportions kept.
QSize registeredSize(const QSize& picture);
// Why `name` cannot name a file in the photo folder, or none when it can.
std::optional<QString> nameProblem(const QString& name);

// `folder` with one trailing "/" after cleaning, so two spellings of a path compare equal.
QString folderKey(const QString& folder);

// Reads a picture deciding the format by content; a null image when it is no picture, is
// damaged or too large. With a valid `scaledTo` it is decoded straight at that size.
QImage readPicture(const QString& path, const QSize& scaledTo = {});

// Copies / writes / deletes a picture file; on failure a message naming the file.
std::optional<QString> copyPicture(const QString& from, const QString& to);
std::optional<QString> saveRegisteredCopy(const QImage& picture, const QString& to);
std::optional<QString> deletePicture(const QString& path);

} // namespace photo_files

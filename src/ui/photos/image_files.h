#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// Reading and writing the family's pictures. Every loader decides the format by the file's
// content (older photo folders hold bitmaps under ".jpg" names) and refuses a picture whose
// decoded size would pass an allocation limit, so a huge or hostile file cannot exhaust memory.
namespace image_files {

inline constexpr int kAllocationLimitMb = 256;
inline constexpr int kJpegQuality = 92;
// Pictures decoded to at most this many pixels (thumbnails, previews) may be decoded fast.
inline constexpr int kFastDecodeArea = 160 * 160;
inline constexpr int kFastDecodeQuality = 25;

// The picture at `path` at its own size; a null image when it cannot be read.
QImage load(const QString& path);
// The picture at `path` stretched to `size` while decoding (cheap for large JPEG files).
QImage loadScaled(const QString& path, QSize size);
// The pixel size of the picture at `path` without decoding it; empty when unreadable.
QSize sizeOf(const QString& path);

// Writes `image` to `path` as a JPEG file, replacing a file of that name only once the new
// content is complete. Returns a message naming the file when that fails.
std::optional<QString> saveJpeg(const QImage& image, const QString& path);

// A name ending in "bmp" (any case) with its last three characters replaced by "jpg": such
// pictures are saved as JPEG.
QString jpgName(const QString& name);

// Why `name` cannot name a picture inside the photo folder, or none when it can: empty, a
// path separator, "..", control characters, characters file names cannot hold, too long.
std::optional<QString> photoNameProblem(const QString& name);

} // namespace image_files

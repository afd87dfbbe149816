#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// Reading pictures scaled, writing and naming the family's pictures. Pictures are read as
// picture_reading reads them: format by content, within the allocation limit, upright.
namespace image_files {

inline constexpr int kJpegQuality = 92;
// Pictures decoded to at most this many pixels (thumbnails, previews) may be decoded fast.
inline constexpr int kFastDecodeArea = 160 * 160;
inline constexpr int kFastDecodeQuality = 25;

// The picture at `path` upright, stretched to `size` while decoding (cheap for large JPEG files).
QImage loadScaled(const QString& path, QSize size);
// The pixel size of the picture at `path` as it shows upright, without decoding it; empty when
// it cannot be read.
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

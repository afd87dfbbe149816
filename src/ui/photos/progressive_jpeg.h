#pragma once

#include <QImage>
#include <QString>

// A progressive JPEG file sends every block's average colour in its first scans, before the
// detail. At 1/8 of its size a picture is exactly those averages, so its thumbnail needs only
// the first few percent of the file instead of decoding every scan.
namespace progressive_jpeg {

// The picture at `path` at 1/8 of its stored size (rounded up), as stored (not turned), from
// its first scans; a null image when the file is not a progressive JPEG or is damaged.
QImage readEighth(const QString& path);

} // namespace progressive_jpeg

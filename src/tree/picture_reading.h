#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class QImageReader;

// Reading the family's pictures, the one way every window reads them. The format is decided by
// the file's content (older photo folders hold bitmaps under ".jpg" names); a picture whose
// decoded size would pass the allocation limit (store/input_limits.h) is refused, so a huge or
// hostile file cannot exhaust memory; and the orientation tag that phones and cameras write is
// applied, so a portrait shows upright.
namespace picture_reading {

// Sets up `reader` as described above.
void prepare(QImageReader& reader);

// The size the prepared `reader`'s picture shows at once turned upright; empty when it cannot
// be read or passes the allocation limit.
QSize shownSize(QImageReader& reader);

// The picture at `path` upright at its own size; a null image when it cannot be read.
QImage read(const QString& path);

} // namespace picture_reading

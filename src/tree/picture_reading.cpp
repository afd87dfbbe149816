/*
 * Reads a picture only after the size in its header passes the allocation limit, so an oversized
 * file is refused before it is decoded. prepare sets the program-wide limit once and the
 * per-reader options, shownSize checks and turns the size, and read chains the two before
 * decoding.
 */
#include "tree/picture_reading.h"

#include "store/input_limits.h"

#include <QImageIOHandler>
#include <QImageReader>

namespace picture_reading {

namespace {

bool withinLimit(QSize size) {
    // Four bytes a pixel, multiplied in 64 bits so that a header of 50000 by 50000 (10^10 bytes)
    // cannot overflow int.
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    return size.isValid() && !size.isEmpty() &&
           bytes <= qint64(input_limits::kPictureAllocationMb) * 1024 * 1024;
}

} // namespace

void prepare(QImageReader& reader) {
    // The limit is global to the program; set once, before the first reader, from any thread.
    static const bool limited = [] {
        QImageReader::setAllocationLimit(input_limits::kPictureAllocationMb);
        return true;
    }();
    Q_UNUSED(limited);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
}

QSize shownSize(QImageReader& reader) {
    const QSize stored = reader.size();
    if (!withinLimit(stored)) {
        return {};
    }
    return reader.transformation().testFlag(QImageIOHandler::TransformationRotate90)
               ? stored.transposed()
               : stored;
}

QImage read(const QString& path) {
    QImageReader reader(path);
    prepare(reader);
    if (shownSize(reader).isEmpty()) {
        return {};
    }
    return reader.read();
}

} // namespace picture_reading

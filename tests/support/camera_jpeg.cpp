/*
 * Builds JPEG bytes the way cameras write them. Qt's JPEG writer encodes the picture. When an
 * orientation or a thumbnail is asked for, a hand-built APP1 Exif segment is spliced in after the
 * first two bytes. The segment wraps a little-endian TIFF structure written through put16, put32
 * and entry, and every offset in it counts from the TIFF header's start.
 */
#include "support/camera_jpeg.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

namespace camera_jpeg {

namespace {

QByteArray jpeg(const QImage& picture, bool progressive, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return bytes;
}

void put16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// Writes one 12-byte IFD entry with a count of 1; a SHORT value fills the first two bytes of the
// four-byte value field and zeros fill the rest.
void entry(QByteArray& out, quint16 tag, quint16 type, quint32 value) {
    put16(out, tag);
    put16(out, type);
    put32(out, 1);
    if (type == 3) { // SHORT: left-aligned in the value field
        put16(out, quint16(value));
        put16(out, 0);
    } else {
        put32(out, value);
    }
}

// A little-endian TIFF structure: IFD0 with the orientation, IFD1 with the thumbnail.
QByteArray exifBlock(int orientation, const QByteArray& thumbnail) {
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    const quint16 firstCount = orientation > 0 ? 1 : 0;
    // IFD1 starts after the 8-byte header, IFD0's count, its entries and its next-IFD pointer: 8 +
    // 2 + 12 + 4 = 26 with an orientation, 14 without.
    const quint32 secondAt = 8 + 2 + 12 * firstCount + 4;
    put16(tiff, firstCount);
    if (orientation > 0) {
        entry(tiff, 0x0112, 3, quint32(orientation));
    }
    put32(tiff, thumbnail.isEmpty() ? 0 : secondAt);
    if (!thumbnail.isEmpty()) {
        // The thumbnail bytes follow IFD1's count, its three entries and its zero next pointer:
        // with an orientation, 26 + 2 + 36 + 4 = 68.
        const quint32 dataAt = secondAt + 2 + 12 * 3 + 4;
        put16(tiff, 3);
        entry(tiff, 0x0103, 3, 6); // JPEG compressed
        entry(tiff, 0x0201, 4, dataAt);
        entry(tiff, 0x0202, 4, quint32(thumbnail.size()));
        put32(tiff, 0);
        tiff.append(thumbnail);
    }
    QByteArray segment("\xFF\xE1", 2);
    // The segment length is written high byte first, unlike the TIFF inside it, and counts its own
    // two bytes and the six-byte Exif prefix but not the marker.
    const quint16 length = quint16(2 + 6 + tiff.size());
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    segment.append("Exif\0\0", 6).append(tiff);
    return segment;
}

} // namespace

QByteArray encode(const QImage& picture, const Options& options) {
    QByteArray bytes = jpeg(picture, options.progressive, options.quality);
    if (options.orientation > 0 || !options.thumbnail.isNull()) {
        const QByteArray thumbnail =
            options.thumbnail.isNull() ? QByteArray() : jpeg(options.thumbnail, false, 85);
        bytes.insert(2, exifBlock(options.orientation, thumbnail)); // right after SOI
    }
    return bytes;
}

} // namespace camera_jpeg

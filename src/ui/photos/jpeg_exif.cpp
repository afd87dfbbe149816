#include "ui/photos/jpeg_exif.h"

#include <QTransform>
#include <optional>

namespace jpeg_exif {

namespace {

constexpr quint16 kOrientationTag = 0x0112;
constexpr quint16 kThumbnailOffsetTag = 0x0201;
constexpr quint16 kThumbnailLengthTag = 0x0202;
constexpr int kEntryBytes = 12;

// The TIFF structure inside the Exif block, every read checked against its bounds.
class Tiff {
public:
    explicit Tiff(QByteArrayView bytes) : bytes_(bytes) {}

    bool readByteOrder() {
        if (bytes_.size() < 8) {
            return false;
        }
        if (bytes_.startsWith("II")) {
            littleEndian_ = true;
        } else if (!bytes_.startsWith("MM")) {
            return false;
        }
        return u16(2) == 42;
    }
    std::optional<quint32> u16(qsizetype at) const {
        if (at < 0 || at + 2 > bytes_.size()) {
            return std::nullopt;
        }
        const auto b = [this, at](int i) { return quint32(quint8(bytes_[at + i])); };
        return littleEndian_ ? b(0) | b(1) << 8 : b(0) << 8 | b(1);
    }
    std::optional<quint32> u32(qsizetype at) const {
        const auto low = u16(littleEndian_ ? at : at + 2);
        const auto high = u16(littleEndian_ ? at + 2 : at);
        if (!low || !high) {
            return std::nullopt;
        }
        return *high << 16 | *low;
    }
    // The value of a SHORT or LONG entry at `entry`.
    std::optional<quint32> value(qsizetype entry) const {
        const auto type = u16(entry + 2);
        if (type == 3u) {
            return u16(entry + 8);
        }
        if (type == 4u) {
            return u32(entry + 8);
        }
        return std::nullopt;
    }
    QByteArrayView bytes() const { return bytes_; }

private:
    QByteArrayView bytes_;
    bool littleEndian_ = false;
};

// Calls `visit(tag, entryOffset)` for each entry of the directory at `offset`; returns the
// offset of the next directory, 0 when there is none.
template <typename Visit> quint32 walkDirectory(const Tiff& tiff, quint32 offset, Visit visit) {
    const auto count = tiff.u16(offset);
    if (!count) {
        return 0;
    }
    const qsizetype first = qsizetype(offset) + 2;
    for (quint32 i = 0; i < *count; ++i) {
        const qsizetype entry = first + qsizetype(i) * kEntryBytes;
        const auto tag = tiff.u16(entry);
        if (!tag) {
            return 0;
        }
        visit(quint16(*tag), entry);
    }
    return tiff.u32(first + qsizetype(*count) * kEntryBytes).value_or(0);
}

Header readTiff(const Tiff& tiff) {
    Header header;
    const quint32 first = tiff.u32(4).value_or(0);
    const quint32 second = walkDirectory(tiff, first, [&](quint16 tag, qsizetype entry) {
        if (tag == kOrientationTag) {
            const quint32 orientation = tiff.value(entry).value_or(1);
            header.orientation = orientation >= 1 && orientation <= 8 ? int(orientation) : 1;
        }
    });
    // A directory pointing back at itself or the first one would loop; the second is read once.
    if (second == 0 || second == first) {
        return header;
    }
    quint32 offset = 0;
    quint32 length = 0;
    walkDirectory(tiff, second, [&](quint16 tag, qsizetype entry) {
        if (tag == kThumbnailOffsetTag) {
            offset = tiff.value(entry).value_or(0);
        } else if (tag == kThumbnailLengthTag) {
            length = tiff.value(entry).value_or(0);
        }
    });
    if (offset > 0 && length > 0 && qsizetype(offset) + length <= tiff.bytes().size()) {
        header.thumbnail = tiff.bytes().sliced(offset, length).toByteArray();
    }
    return header;
}

} // namespace

Header read(const QByteArray& head) {
    // Segments follow the start-of-image marker until the picture data begins.
    if (!head.startsWith("\xFF\xD8")) {
        return {};
    }
    qsizetype at = 2;
    while (at + 4 <= head.size() && quint8(head[at]) == 0xFF) {
        const quint8 marker = quint8(head[at + 1]);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) { // picture data or end: no Exif block
            break;
        }
        const qsizetype length = qsizetype(quint8(head[at + 2])) << 8 | quint8(head[at + 3]);
        if (length < 2) {
            break;
        }
        const QByteArrayView segment =
            QByteArrayView(head).sliced(at + 4).first(std::min(length - 2, head.size() - at - 4));
        if (marker == 0xE1 && segment.startsWith(QByteArrayView("Exif\0\0", 6))) {
            Tiff tiff(segment.sliced(6));
            return tiff.readByteOrder() ? readTiff(tiff) : Header{};
        }
        at += 2 + length;
    }
    return {};
}

QImage oriented(const QImage& image, int orientation) {
    // 2 to 4 mirror or turn upside down; 5 to 8 also turn a quarter.
    const bool mirror = orientation == 2 || orientation == 3 || orientation == 7;
    const bool flip = orientation == 3 || orientation == 4 || orientation == 5;
    const int quarter = orientation >= 5 && orientation <= 7 ? 90 : orientation == 8 ? 270 : 0;
    QImage result = mirror || flip ? image.mirrored(mirror, flip) : image;
    return quarter == 0 ? result : result.transformed(QTransform().rotate(quarter));
}

} // namespace jpeg_exif

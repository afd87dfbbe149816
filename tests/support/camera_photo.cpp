#include "support/camera_photo.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTransform>
#include <gtest/gtest.h>

namespace camera_photo {

namespace {

// A minimal APP1 segment: "Exif", a big-endian TIFF header and one IFD with the single entry
// Orientation (tag 0x0112, type SHORT, count 1) = 6.
QByteArray orientationSegment() {
    const QByteArray body = QByteArray("Exif\0\0", 6) +
                            QByteArray::fromHex("4d4d002a00000008"         // "MM", 42, IFD at 8
                                                "0001"                     // one entry
                                                "011200030000000100060000" // Orientation = 6
                                                "00000000");               // no next IFD
    const int length = static_cast<int>(body.size()) + 2;
    QByteArray segment = QByteArray::fromHex("ffe1");
    segment.append(static_cast<char>(length >> 8));
    segment.append(static_cast<char>(length & 0xff));
    return segment + body;
}

bool reddish(QColor c) {
    return c.red() > 150 && c.blue() < 100;
}

bool bluish(QColor c) {
    return c.blue() > 150 && c.red() < 100;
}

} // namespace

QImage uprightPortrait(QSize size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    for (int y = 0; y < size.height() / 2; ++y) {
        for (int x = 0; x < size.width(); ++x) {
            picture.setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    return picture;
}

void writeWithOrientationTag(const QString& path, const QImage& upright) {
    const QImage stored = upright.transformed(QTransform().rotate(-90));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    ASSERT_TRUE(writer.write(stored)) << writer.errorString().toStdString();
    ASSERT_TRUE(jpeg.startsWith("\xff\xd8"));
    // The tag goes right after the start-of-image marker, where cameras put it.
    jpeg.insert(2, orientationSegment());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(jpeg), jpeg.size());
}

bool showsUpright(const QImage& picture) {
    if (picture.isNull()) {
        return false;
    }
    const int x = picture.width() / 2;
    return reddish(picture.pixelColor(x, picture.height() / 8)) &&
           bluish(picture.pixelColor(x, picture.height() * 7 / 8));
}

} // namespace camera_photo

/*
 * Makes a portrait that is red above and blue below. It stores the portrait turned a quarter to
 * the left with Exif orientation 6 through camera_jpeg. It checks a decoded picture by sampling
 * the centre column near its top and bottom.
 */
#include "support/camera_photo.h"

#include "support/camera_jpeg.h"

#include <QFile>
#include <QTransform>
#include <gtest/gtest.h>

namespace camera_photo {

namespace {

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
    // Only the first height / 2 rows turn red, so with an odd height such as 5 only rows 0 and 1
    // are red and the middle row stays blue.
    for (int y = 0; y < size.height() / 2; ++y) {
        for (int x = 0; x < size.width(); ++x) {
            picture.setPixel(x, y, qRgb(255, 0, 0));
        }
    }
    return picture;
}

void writeWithOrientationTag(const QString& path, const QImage& upright) {
    camera_jpeg::Options options;
    options.orientation = 6;
    options.quality = 95;
    const QByteArray jpeg =
        camera_jpeg::encode(upright.transformed(QTransform().rotate(-90)), options);
    QFile file(path);
    // An ASSERT_ failure returns from this function at once and names the path in the test's
    // message.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(jpeg), jpeg.size());
}

bool showsUpright(const QImage& picture) {
    if (picture.isNull()) {
        return false;
    }
    // Samples at 1/8 and 7/8 of the height stay clear of the red-blue edge, and the loose colour
    // limits allow for JPEG loss and scaling.
    const int x = picture.width() / 2;
    return reddish(picture.pixelColor(x, picture.height() / 8)) &&
           bluish(picture.pixelColor(x, picture.height() * 7 / 8));
}

} // namespace camera_photo

/*
 * Checks the thumbnail decoder against camera-style JPEGs built by the test, and against damaged
 * or missing files. Each case writes its bytes into the fixture's temporary folder, decodes them
 * into an 80 by 80 box with ThumbnailLoader::decode, and checks the result's size and, for real
 * pictures, two sampled colours. The pictures are split into two colours, so a wrong turn, a
 * mirror, or the wrong source (the embedded thumbnail instead of the picture) shows up as swapped
 * or unexpected colours.
 */
#include "support/camera_jpeg.h"
#include "ui/photos/thumbnail_loader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A picture split in two colours along its width, so that a picture turned or mirrored the
// wrong way, or not taken from where it should be, is told apart after scaling.
QImage halves(QSize size, QColor first, QColor second) {
    // Filling everything with the second colour first leaves only the left width / 2 columns,
    // rounded down, to be painted with the first.
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(second);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        std::fill(line, line + size.width() / 2, first.rgb());
    }
    return picture;
}

// Each channel may differ by up to 39, which leaves room for JPEG compression and scaling to smear
// the colours.
bool near(QColor seen, QColor expected) {
    return std::abs(seen.red() - expected.red()) < 40 &&
           std::abs(seen.green() - expected.green()) < 40 &&
           std::abs(seen.blue() - expected.blue()) < 40;
}

class ThumbnailDecodeTest : public ::testing::Test {
protected:
    // Uses EXPECT rather than ASSERT because gtest's fatal assertions work only in functions
    // returning void. The QFile closes, and so flushes, when it leaves scope, before the path is
    // decoded.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = folder.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A fresh folder for each test, removed along with the fixture.
    QTemporaryDir folder;
};

const QSize kBox(80, 80);
const QColor kRed(220, 30, 30);
const QColor kBlue(30, 30, 220);
const QColor kGreen(30, 200, 30);
const QColor kYellow(230, 230, 30);

TEST_F(ThumbnailDecodeTest, CameraPhotosComeOutUprightAtThumbnailSize) {
    enum class Embedded { None, Big, Small, Letterboxed };
    struct Case {
        const char* name;
        QSize stored; // as the sensor wrote it
        bool progressive;
        // Exif orientation: 6 and 8 are the two quarter turns, whose stored width and height are
        // swapped on display.
        int orientation;
        Embedded embedded;
        // The thumbnail covers the box rather than fitting inside it, so the short side becomes
        // 80: 640 × 480 gives 80 × 640 / 480 ≈ 106.7, rounded to 107 by 80, and 640 × 360 gives
        // 142 by 80.
        QSize expected;
        // The colour of the first half (left, or top when turned) and of the second.
        QColor first;
        QColor second;
    };
    // The picture is red | blue, its embedded thumbnail green | yellow.
    const Case cases[] = {
        {"baseline", {640, 480}, false, 0, Embedded::None, {107, 80}, kRed, kBlue},
        {"progressive", {1280, 960}, true, 0, Embedded::None, {107, 80}, kRed, kBlue},
        {"progressive, scaled less", {640, 480}, true, 0, Embedded::None, {107, 80}, kRed, kBlue},
        {"portrait tag", {640, 480}, false, 6, Embedded::None, {80, 107}, kRed, kBlue},
        {"turned the other way", {1280, 960}, true, 8, Embedded::None, {80, 107}, kBlue, kRed},
        {"embedded thumbnail", {640, 480}, false, 1, Embedded::Big, {107, 80}, kGreen, kYellow},
        {"progressive, embedded", {640, 480}, true, 0, Embedded::Big, {107, 80}, kGreen, kYellow},
        {"portrait, embedded", {640, 480}, false, 6, Embedded::Big, {80, 107}, kGreen, kYellow},
        // Too small for the slot, or padded to other proportions: the picture itself is read.
        {"small embedded", {640, 480}, false, 1, Embedded::Small, {107, 80}, kRed, kBlue},
        {"letterboxed", {640, 360}, false, 1, Embedded::Letterboxed, {142, 80}, kRed, kBlue},
        // Smaller than the slot: never enlarged.
        {"tiny", {40, 30}, false, 0, Embedded::None, {40, 30}, kRed, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera_jpeg::Options options;
        options.progressive = c.progressive;
        options.orientation = c.orientation;
        // Letterboxed embeds a 4:3 thumbnail in a 16:9 picture, so the proportions disagree. Small
        // is 40 × 30, below the 80 box.
        if (c.embedded == Embedded::Big) {
            options.thumbnail = halves({160, 120}, kGreen, kYellow);
        } else if (c.embedded == Embedded::Small) {
            options.thumbnail = halves({40, 30}, kGreen, kYellow);
        } else if (c.embedded == Embedded::Letterboxed) {
            options.thumbnail = halves({160, 120}, kGreen, kYellow);
        }
        const QString path = write(QString::fromLatin1(c.name) + QStringLiteral(".jpg"),
                                   camera_jpeg::encode(halves(c.stored, kRed, kBlue), options));

        const QImage thumbnail = ThumbnailLoader::decode(path, kBox);

        ASSERT_EQ(thumbnail.size(), c.expected);
        // Exif orientations 5 to 8 swap width and height, so the halves then lie top and bottom
        // and the samples run down the middle column.
        const bool turned = c.orientation >= 5;
        // Each sample sits at the centre of its half. For 107 × 80 they are (26, 40) and (80, 40);
        // turned, for 80 × 107, they are (40, 26) and (40, 80).
        const QPoint first = turned ? QPoint(c.expected.width() / 2, c.expected.height() / 4)
                                    : QPoint(c.expected.width() / 4, c.expected.height() / 2);
        const QPoint second = turned ? QPoint(first.x(), c.expected.height() * 3 / 4)
                                     : QPoint(c.expected.width() * 3 / 4, first.y());
        EXPECT_TRUE(near(thumbnail.pixelColor(first), c.first))
            << thumbnail.pixelColor(first).name().toStdString();
        EXPECT_TRUE(near(thumbnail.pixelColor(second), c.second))
            << thumbnail.pixelColor(second).name().toStdString();
    }
}

TEST_F(ThumbnailDecodeTest, DamagedFilesGiveNoPictureAndDamagedExifIsPassedOver) {
    // A small valid JPEG that the Exif and size cases are spliced into.
    const QByteArray good = camera_jpeg::encode(halves({64, 48}, kRed, kBlue), {});
    // An Exif block whose directories point outside it, at themselves, or hold nonsense.
    const auto withExif = [&good](const QByteArray& tiff) {
        const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
        // The APP1 length counts the payload plus its own two length bytes, and is stored
        // big-endian, high byte first.
        const int length = static_cast<int>(payload.size()) + 2;
        // The segment goes right after the two start-of-image bytes, ahead of the rest of the
        // file.
        return good.left(2) + QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) +
               payload + good.mid(2);
    };
    const QByteArray selfPointing("II*\0\x08\0\0\0\x00\x00\x08\0\0\0", 14);
    const QByteArray outside("II*\0\xF0\xFF\xFF\x7F", 8);
    const QByteArray hugeCount("MM\0*\0\0\0\x08\xFF\xFF", 10);
    // A header claiming 60000 × 60000 pixels: refused before anything is allocated.
    QByteArray huge = good;
    const qsizetype frame = huge.indexOf("\xFF\xC0");
    // Offset 5 past the frame marker skips the two marker bytes, the two length bytes and the one
    // precision byte. It lands on the two-byte height, which is followed by the two-byte width.
    huge.replace(frame + 5, 4, QByteArray("\xEA\x60\xEA\x60", 4));
    struct Case {
        const char* name;
        QByteArray bytes;
        bool picture;
    };
    const Case cases[] = {
        {"garbage", QByteArray(5000, 'x'), false},
        {"empty", QByteArray(), false},
        {"text", "not a picture at all", false},
        {"only a header", good.left(100), false},
        {"claims to be huge", huge, false},
        {"self-pointing directories", withExif(selfPointing), true},
        {"directory outside", withExif(outside), true},
        {"huge entry count", withExif(hugeCount), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write(QString::fromLatin1(c.name) + QStringLiteral(".jpg"), c.bytes);
        // A null image is the only failure signal: the damaged-Exif cases must still yield the
        // picture, and the others must yield none.
        EXPECT_EQ(!ThumbnailLoader::decode(path, kBox).isNull(), c.picture);
    }
    EXPECT_TRUE(
        ThumbnailLoader::decode(folder.path() + QStringLiteral("/missing.jpg"), kBox).isNull());
}

} // namespace

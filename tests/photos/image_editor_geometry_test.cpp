/*
 * Tests the pure calculations of the image editor and its file helpers without a window. Lengths
 * are in twips at 15 per pixel and are divided by the zoom factor to get pixels. The tests cover
 * how trim rectangles round, when a trim fits the picture, which zoom positions are allowed, how
 * saved trims are sized, how the step box is parsed, and where the corner handles may move.
 * Further tests check names and file reading: bitmap names become JPEG names, photo names that
 * leave the folder are refused, formats are decided by content, oversized or broken files give no
 * picture, and orientation tags are applied by every reader.
 */
#include "support/camera_photo.h"
#include "tree/picture_reading.h"
#include "tree/selection.h"
#include "ui/photos/image_files.h"
#include "ui/photos/image_geometry.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ig = image_geometry;

namespace {

TEST(ImageEditorGeometry, SizeBoxesDropTheFraction) {
    struct Case {
        double side;
        double zoom;
        int pixels;
    };
    // The pixel count is side / 15 / zoom with the fraction dropped: 6495 / 15 / 2 = 216.5 becomes
    // 216, 4920 / 15 / 3 = 109.3 becomes 109, and 14 / 15 becomes 0.
    for (const Case& c : {Case{1800, 1.0, 120}, Case{1800, 2.0, 60}, Case{6495, 1.0, 433},
                          Case{6495, 2.0, 216}, Case{4920, 3.0, 109}, Case{14, 1.0, 0}}) {
        EXPECT_EQ(ig::pixelsOf(c.side, c.zoom), c.pixels) << c.side << " at " << c.zoom;
    }
}

TEST(ImageEditorGeometry, TrimmingRoundsHalvesToTheEvenNeighbour) {
    // The initial frame at zoom 100: 1590 / 15 = 106, 750 / 15 = 50, 6495 / 15 = 433.
    EXPECT_EQ(ig::trimRect(ig::Frame{}, {0, 0}, 1.0), QRect(106, 50, 433, 328));
    // At zoom 200 the width is 216.5 pixels: rounded down to the even 216.
    EXPECT_EQ(ig::trimRect(ig::Frame{}, {0, 0}, 2.0), QRect(53, 25, 216, 164));
    // 217.5 goes up to 218; 2.5 down to 2; 3.5 up to 4.
    EXPECT_EQ(ig::trimRect(ig::Frame{37.5, 52.5, 6525, 105}, {0, 0}, 1.0), QRect(2, 4, 435, 7));
    // 6525 / 15 / 2 = 217.5, and the even neighbour of that is 218.
    EXPECT_EQ(ig::trimRect(ig::Frame{6525, 0, 100, 100}, {0, 0}, 2.0).x(), 218);
    // A scrolled picture: its left edge lies left of the view, so more of it is skipped.
    EXPECT_EQ(ig::trimRect(ig::Frame{}, {-3000, -1500}, 2.0), QRect(153, 75, 216, 164));
}

TEST(ImageEditorGeometry, ATrimMustLieWhollyInsideThePicture) {
    const QSize picture(539, 378);
    // 106 + 433 = 539 and 50 + 328 = 378, so the right and bottom edges may touch the picture's
    // edges but may not pass them.
    EXPECT_TRUE(ig::liesWithin(QRect(106, 50, 433, 328), picture));
    EXPECT_FALSE(ig::liesWithin(QRect(106, 50, 433, 328), QSize(538, 378)));
    EXPECT_FALSE(ig::liesWithin(QRect(106, 50, 433, 328), QSize(539, 377)));
    EXPECT_FALSE(ig::liesWithin(QRect(-1, 0, 10, 10), picture));
    // A rectangle with zero width is refused even though its position is inside the picture.
    EXPECT_FALSE(ig::liesWithin(QRect(0, 0, 0, 10), picture));
}

TEST(ImageEditorGeometry, ZoomPositionsBelowTenOrTooLargeChangeNothing) {
    const QSize wide(1000, 600); // 15000 twips wide
    for (int position : {5, 9}) {
        EXPECT_FALSE(ig::zoomAccepted(position, wide)) << position;
    }
    // The picture's twips at the zoom must stay within 32767: 15000 x 2.18 = 32700 passes, while
    // 15000 x 2.19 = 32850 fails.
    EXPECT_TRUE(ig::zoomAccepted(10, wide));
    EXPECT_TRUE(ig::zoomAccepted(218, wide));
    EXPECT_FALSE(ig::zoomAccepted(219, wide));
    EXPECT_FALSE(ig::zoomAccepted(300, wide));
    EXPECT_FALSE(ig::zoomAccepted(219, QSize(600, 1000))); // the height counts as well
    // 100 pixels is 1500 twips, so even 300 percent, 4500 twips, fits.
    EXPECT_TRUE(ig::zoomAccepted(300, QSize(100, 100)));
}

TEST(ImageEditorGeometry, SavedTrimsGetALongerSideOf120Pixels) {
    struct Case {
        QSize trimmed;
        QSize saved;
    };
    for (const Case& c :
         {Case{{300, 150}, {120, 60}}, Case{{60, 60}, {120, 120}}, Case{{120, 120}, {120, 120}},
          Case{{433, 328}, {120, 91}}, Case{{150, 600}, {30, 120}}, Case{{1000, 1}, {120, 1}}}) {
        EXPECT_EQ(ig::savedSize(c.trimmed), c.saved)
            << c.trimmed.width() << "x" << c.trimmed.height();
    }
}

TEST(ImageEditorGeometry, StepBoxAcceptsOnlyWholeNumbersUpTo32767) {
    EXPECT_EQ(ig::stepOf(QStringLiteral("20")), 20);
    EXPECT_EQ(ig::stepOf(QStringLiteral("1")), 1);
    EXPECT_EQ(ig::stepOf(QStringLiteral("32767")), 32767);
    // Zero, negative numbers, fractions, text, an empty box and values past 32767 all give no
    // step.
    for (const char* text : {"0", "-5", "32768", "1.5", "abc", "", "99999999999"}) {
        EXPECT_FALSE(ig::stepOf(QString::fromUtf8(text))) << text;
    }
}

// h = 200: the handles sit centred on the corners; the limits are strict.
TEST(ImageEditorGeometry, HandlesStopStrictlyAtTheirLimitsOneDirectionAtATime) {
    const ig::Frame frame{1000, 1000, 2000, 1000};
    const ig::Handles handles = ig::handlesOn(frame);
    // With frame (left 1000, top 1000, width 2000, height 1000), the lower-left handle sits at
    // (left - 100, top + height - 100) and the upper-right handle at (left + width - 100, top -
    // 100).
    EXPECT_EQ(handles.lowerLeft, QPointF(900, 1900));
    EXPECT_EQ(handles.upperRight, QPointF(2900, 900));
    EXPECT_EQ(ig::frameBetween(handles), frame);

    // The lower-left handle: its top must stay below the upper handle's top + 100 and above
    // the view height - 200; its left right of -100 and left of the upper handle's left - 100.
    auto moved = ig::dragHandle(handles, 0, 500, 5800);
    EXPECT_EQ(moved.lowerLeft, QPointF(500, 1900)); // top 5800 = 6000 - 200 is refused
    moved = ig::dragHandle(handles, 0, -100, 5799);
    EXPECT_EQ(moved.lowerLeft, QPointF(900, 5799)); // left -100 refused, top accepted
    moved = ig::dragHandle(handles, 0, 2800, 1000);
    // The lower top limit is the upper handle's top 900 + 100 = 1000, and the left limit is 2900 -
    // 100 = 2800; touching either limit is refused, so the handle stays put.
    EXPECT_EQ(moved.lowerLeft, QPointF(900, 1900)); // both exactly on their limits
    moved = ig::dragHandle(handles, 0, 2799, 1001);
    EXPECT_EQ(moved.lowerLeft, QPointF(2799, 1001));
    // Moving one handle leaves the other untouched.
    EXPECT_EQ(moved.upperRight, handles.upperRight);

    // The upper-right handle: top between -100 and the lower handle's top - 100, left between
    // the lower handle's left + 100 and the view width - 200.
    moved = ig::dragHandle(handles, 1, 8800, -100);
    // The upper-right limits are 9000 - 200 = 8800 on the left and -100 on the top; both are
    // reached here, so the move is refused.
    EXPECT_EQ(moved.upperRight, QPointF(2900, 900));
    moved = ig::dragHandle(handles, 1, 8799, -99);
    EXPECT_EQ(moved.upperRight, QPointF(8799, -99));
    moved = ig::dragHandle(handles, 1, 1000, 1800);
    EXPECT_EQ(moved.upperRight, QPointF(2900, 900));
    const ig::Frame smallest = ig::frameBetween(ig::dragHandle(handles, 1, 1001, 1799));
    // Even the tightest accepted drag leaves more than 100 twips in each direction.
    EXPECT_GT(smallest.width, 100);
    EXPECT_GT(smallest.height, 100);
}

TEST(ImageEditorFiles, BitmapNamesBecomeJpegNames) {
    // Only a .bmp extension is changed, in either case; every other extension is kept as it is.
    EXPECT_EQ(image_files::jpgName(QStringLiteral("family.BMP")), QStringLiteral("family.jpg"));
    EXPECT_EQ(image_files::jpgName(QStringLiteral("a.bmp")), QStringLiteral("a.jpg"));
    EXPECT_EQ(image_files::jpgName(QStringLiteral("a.jpeg")), QStringLiteral("a.jpeg"));
    EXPECT_EQ(image_files::jpgName(QStringLiteral("a.gif")), QStringLiteral("a.gif"));
}

TEST(ImageEditorFiles, NamesThatLeaveThePhotoFolderAreRefused) {
    for (const char* name :
         {"../a.jpg", "sub/a.jpg", "sub\\a.jpg", "a\tb.jpg", "..", "", "a:b.jpg", ".hidden.jpg"}) {
        // Separators, a parent reference, a tab, a colon, a leading dot and an empty name are each
        // reported as a problem.
        EXPECT_TRUE(image_files::photoNameProblem(QString::fromUtf8(name))) << name;
    }
    // A name of 300 characters is refused for its length alone.
    EXPECT_TRUE(image_files::photoNameProblem(QString(300, QLatin1Char('a'))));
    // Non-ASCII letters, spaces and an upper-case extension are accepted.
    for (const char* name : {"佐藤太郎.jpg", "a b.jpg", "x.JPG"}) {
        EXPECT_FALSE(image_files::photoNameProblem(QString::fromUtf8(name))) << name;
    }
}

} // namespace

namespace {

// A bitmap header announcing `width` x `height` at 32 bits, followed by no pixels.
QByteArray bitmapHeader(qint32 width, qint32 height) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // This value fills the header's file-size field; the pixel data it announces is never written.
    const quint32 pixels = 0xFFFFFFF0U;
    out.writeRawData("BM", 2);
    out << quint32(pixels) << quint16(0) << quint16(0) << quint32(54);
    out << quint32(40) << width << height << quint16(1) << quint16(32) << quint32(0) << quint32(0)
        << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    return bytes;
}

TEST(ImageEditorFiles, FormatsAreReadByContentAndHugeOrBrokenFilesGiveNoPicture) {
    QTemporaryDir dir;
    const QString bitmapAsJpg = dir.filePath(QStringLiteral("old.jpg"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(bitmapAsJpg, "BMP"));
    // The file has a .jpg name but holds a bitmap, and both readers still decode it from its
    // content.
    EXPECT_EQ(picture_reading::read(bitmapAsJpg).size(), QSize(40, 30));
    EXPECT_EQ(image_files::loadScaled(bitmapAsJpg, QSize(8, 8)).size(), QSize(8, 8));

    const QString huge = dir.filePath(QStringLiteral("huge.bmp"));
    QFile hugeFile(huge);
    ASSERT_TRUE(hugeFile.open(QIODevice::WriteOnly));
    hugeFile.write(bitmapHeader(30000, 30000));
    hugeFile.close();
    // 30000 x 30000 at 32 bits would need about 3.6 GB, and both readers give a null picture
    // instead of decoding it.
    EXPECT_TRUE(picture_reading::read(huge).isNull());
    EXPECT_TRUE(image_files::loadScaled(huge, QSize(80, 80)).isNull());

    const QString text = dir.filePath(QStringLiteral("note.jpg"));
    QFile textFile(text);
    ASSERT_TRUE(textFile.open(QIODevice::WriteOnly));
    textFile.write("not a picture");
    textFile.close();
    EXPECT_TRUE(picture_reading::read(text).isNull());
    // For bytes that are no picture, sizeOf gives an empty size.
    EXPECT_TRUE(image_files::sizeOf(text).isEmpty());
}

TEST(ImageEditorFiles, CameraPortraitsAreReadUprightByEveryReader) {
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/");
    const QString path = folder + QStringLiteral("Phone.jpg");
    camera_photo::writeWithOrientationTag(path, camera_photo::uprightPortrait({60, 80}));
    const struct {
        const char* reader;
        QImage picture;
        QSize size;
    } reads[] = {
        {"own size", picture_reading::read(path), {60, 80}},
        {"a person's photo, named in other letters",
         loadPhoto(folder, QStringLiteral("phone.JPG")),
         {60, 80}},
        {"scaled while decoding", image_files::loadScaled(path, {30, 40}), {30, 40}},
    };
    for (const auto& read : reads) {
        SCOPED_TRACE(read.reader);
        EXPECT_EQ(read.picture.size(), read.size);
        EXPECT_TRUE(camera_photo::showsUpright(read.picture));
    }
    // sizeOf reports the upright size, 60 x 80, just as the readers do.
    EXPECT_EQ(image_files::sizeOf(path), QSize(60, 80));
}

} // namespace

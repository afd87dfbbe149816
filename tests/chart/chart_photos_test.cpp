/*
 * Checks how ChartPhotos turns picture files in one family's photo folder into thumbnails. The
 * static decode is expected to shrink a picture to fit within kPixels, keep its proportions, turn
 * it upright from its orientation tag, and never enlarge a small one. fileOf maps a stored name to
 * a file in the folder regardless of letter case, preferring an exact spelling, and finds nothing
 * outside the folder. thumbnail keeps each decoded image until rescan sees the file replaced;
 * thumbnailIfReady then returns nothing and later emits thumbnailReady. Every test builds its
 * files inside a TempFamily folder.
 */
#include "chart/chart_photos.h"
#include "support/camera_photo.h"
#include "support/temp_family.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

namespace {

// Turns UTF-8 literals, including the Japanese folder names, into QString.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

TEST(ChartPhotos, CameraPhotoIsDecodedSmallAndUpright) {
    TempFamily temp;
    // A non-ASCII folder name checks that such paths reach the decoder intact.
    const QString folder = temp.folder() + q("佐藤写真");
    QDir().mkpath(folder);
    // As a phone held upright writes it: 4000 × 3000 stored, tagged to be turned.
    camera_photo::writeWithOrientationTag(folder + q("/a01.jpg"),
                                          camera_photo::uprightPortrait(QSize(3000, 4000)));
    const QImage thumbnail = ChartPhotos::decode(folder + q("/a01.jpg"));
    ASSERT_FALSE(thumbnail.isNull());
    EXPECT_LE(thumbnail.width(), ChartPhotos::kPixels.width());
    EXPECT_LE(thumbnail.height(), ChartPhotos::kPixels.height());
    // The portrait is stored 3000 × 4000 upright, so 3000 / 4000 = 0.75; a decoder that ignored
    // the tag would give 4000 / 3000 ≈ 1.33.
    EXPECT_NEAR(double(thumbnail.width()) / thumbnail.height(), 0.75, 0.02);
    EXPECT_TRUE(camera_photo::showsUpright(thumbnail));

    // A small picture is not enlarged.
    QImage small(40, 30, QImage::Format_RGB32);
    small.fill(Qt::green);
    ASSERT_TRUE(small.save(folder + q("/small.png")));
    EXPECT_EQ(ChartPhotos::decode(folder + q("/small.png")).size(), QSize(40, 30));
}

TEST(ChartPhotos, NamesResolveIgnoringCaseOnlyInsideTheFolder) {
    TempFamily temp;
    const QString folder = temp.folder() + q("写真");
    QDir().mkpath(folder);
    // The empty file sits one level above the photo folder, so both "../secret.jpg" and
    // "secret.jpg" must resolve to nothing.
    QFile outside(temp.folder() + q("secret.jpg"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.close();
    // Both exact.jpg and EXACT.jpg exist, so a case-insensitive lookup must prefer the exact
    // spelling when there is one; Photo.JPG has no exact twin.
    for (const char* name : {"Photo.JPG", "exact.jpg", "EXACT.jpg"}) {
        QFile file(folder + q("/") + q(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const ChartPhotos photos(folder);
    const struct {
        const char* stored;
        const char* file;
    } cases[] = {{"photo.jpg", "Photo.JPG"},
                 {"PHOTO.JPG", "Photo.JPG"},
                 {"exact.jpg", "exact.jpg"},
                 {"EXACT.jpg", "EXACT.jpg"},
                 {"../secret.jpg", ""},
                 {"secret.jpg", ""},
                 {"", ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(photos.fileOf(q(c.stored)), q(c.file)) << c.stored;
    }
    // A folder that does not exist yields an empty name rather than an error.
    EXPECT_EQ(ChartPhotos(temp.folder() + q("none")).fileOf(q("photo.jpg")), QString());
}

TEST(ChartPhotos, EachPhotoIsDecodedOnceUntilItIsReplaced) {
    TempFamily temp;
    const QString folder = temp.folder() + q("写真");
    QDir().mkpath(folder);
    const QString path = folder + q("/a01.jpg");
    camera_photo::writeWithOrientationTag(path, camera_photo::uprightPortrait(QSize(600, 800)));
    QFile broken(folder + q("/broken.jpg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Bytes that no image reader can decode, to check that a bad file gives a null thumbnail.
    broken.write("\xff\xd8 not really a picture");
    broken.close();

    ChartPhotos photos(folder);
    const QImage first = photos.thumbnail(q("a01.jpg"));
    ASSERT_FALSE(first.isNull());
    // An equal cacheKey shows that the second call returned the kept image instead of decoding
    // again.
    EXPECT_EQ(photos.thumbnail(q("a01.jpg")).cacheKey(), first.cacheKey());
    EXPECT_TRUE(photos.thumbnail(q("broken.jpg")).isNull());

    // A window does not wait: the first ask starts the decoding and it says when it is done.
    int readyCount = 0;
    QObject::connect(&photos, &ChartPhotos::thumbnailReady, &photos,
                     [&readyCount] { ++readyCount; });
    // The file is replaced with a 300 × 300 square, so the size of the next thumbnail tells the
    // new decode from the old 600 × 800 one.
    QFile::remove(path);
    QImage replaced = camera_photo::uprightPortrait(QSize(300, 300));
    ASSERT_TRUE(replaced.save(path, "JPEG"));
    photos.rescan();
    EXPECT_TRUE(photos.thumbnailIfReady(q("a01.jpg")).isNull());
    // Events are pumped for up to ten seconds so the queued thumbnailReady can reach the lambda,
    // whose context object is photos.
    QDeadlineTimer deadline(10000);
    while (readyCount == 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    EXPECT_EQ(readyCount, 1);
    const QImage again = photos.thumbnailIfReady(q("a01.jpg"));
    ASSERT_FALSE(again.isNull());
    // A 150 × 150 result can only come from the new square, so rescan dropped the stale image.
    EXPECT_EQ(again.size(), QSize(150, 150));
}

} // namespace

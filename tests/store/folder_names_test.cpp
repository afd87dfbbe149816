// The kept names of a folder answer as a fresh listing does, however the folder changes
// between look-ups, also several times within one tick of the clock.
#include "store/data_folder.h"
#include "store/folder_names.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Creates the file; nothing when a folder has the name.
void touch(const QString& path) {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
}

// Sets the folder's modification time `secondsAgo` in the past, as a change long ago left it.
void ageFolder(const QString& folder, int secondsAgo, int step) {
    timespec times[2]{};
    clock_gettime(CLOCK_REALTIME, &times[1]);
    times[1].tv_sec -= secondsAgo;
    times[1].tv_nsec = step;
    times[0] = times[1];
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(folder).constData(), times, 0), 0);
}

// Each step changes the folder, then looks up every name. With the folder's time left as the
// change set it (just now) the names are read again; with it set to a time long past, distinct
// at each step, the kept names are used until the time moves.
TEST(FolderNames, AnswersAsAFreshListingAfterEveryChangeOfTheFolder) {
    // Names equal ignoring case in several ways: ASCII, full-width letters, ß against SS,
    // and names that are no plain entry name.
    const QStringList pool = {QStringLiteral("Photo.JPG"),      QStringLiteral("photo.jpg"),
                              QStringLiteral("PHOTO.jpg"),      QStringLiteral("ｐｈｏｔｏ.jpg"),
                              QStringLiteral("ＰＨＯＴＯ.jpg"), QStringLiteral("straße.bmp"),
                              QStringLiteral("STRASSE.BMP"),    QStringLiteral("写真.gif"),
                              QStringLiteral("写真.GIF"),       QStringLiteral("sub")};
    const QStringList asked =
        pool + QStringList{QStringLiteral("../写真.gif"), QStringLiteral(".."), QStringLiteral(""),
                           QStringLiteral("none.jpg")};
    for (const quint32 seed : {1U, 2U, 3U, 4U}) {
        const bool aged = seed % 2 == 0;
        QTemporaryDir root;
        const QString folder = root.path() + QStringLiteral("/写真");
        ASSERT_TRUE(QDir().mkpath(folder));
        QRandomGenerator random(seed);
        FolderNames names;
        for (int step = 0; step < 60; ++step) {
            const QString path = folder + QLatin1Char('/') + pool[random.bounded(pool.size())];
            switch (random.bounded(4)) {
            case 0:
                touch(path);
                break;
            case 1:
                QFile::remove(path);
                QDir(path).removeRecursively();
                break;
            case 2:
                QFile::rename(path, folder + QLatin1Char('/') + pool[random.bounded(pool.size())]);
                break;
            default:
                QDir().mkpath(path);
                break;
            }
            if (aged) {
                ageFolder(folder, 60, step);
            }
            // Twice: the second look-up answers from the kept names.
            for (int again = 0; again < 2; ++again) {
                for (const QString& name : asked) {
                    ASSERT_EQ(names.resolveIgnoringCase(folder, name),
                              data_folder::resolveIgnoringCase(folder, name))
                        << "seed " << seed << " step " << step << " name " << name.toStdString();
                }
            }
        }
        // The folder gone: nothing is found in it.
        ASSERT_TRUE(QDir(folder).removeRecursively());
        EXPECT_EQ(names.resolveIgnoringCase(folder, pool[0]), std::nullopt);
    }
}

} // namespace

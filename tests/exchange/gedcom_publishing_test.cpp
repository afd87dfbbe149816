#include "exchange/gedcom_export.h"

#include "family_rows.h"
#include "sato_family.h"
#include "store/published_output.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

// Every entry below `folder` with its bytes, folders as "<folder>", hidden entries included.
std::map<QString, QByteArray> tree(const QString& folder) {
    std::map<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QFile file(info.filePath());
        entries[QDir(folder).relativeFilePath(info.filePath())] =
            info.isDir() ? QByteArray("<folder>")
                         : (file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>");
    }
    return entries;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

gedcom_export::Options options(bool protectLiving) {
    gedcom_export::Options options;
    options.programVersion = QStringLiteral("1.0.0");
    options.exportDate = QDate(2026, 1, 1);
    options.privacy.protectLiving = protectLiving;
    return options;
}

// What lies beside the GEDCOM file before the export, under the photo folder's name.
enum class Beside {
    Nothing,
    UsersFolder,      // a folder of the user's own photos
    EarlierExport,    // the photo folder an earlier export of this program wrote
    EarlierPlusUsers, // that folder, with a photo the user put into it since
};

struct PublishingCase {
    const char* name;
    Beside beside;
    bool withPhotos;
    bool succeeds;
    // The photo folder afterwards: "new" (this export's photos), "before" (as it was), "none".
    const char* photoFolder;
};

// The export is written as 旅行.ged beside the folder 旅行_写真. A folder the program did not
// make is never removed or written into: without photos to write the export goes on and leaves
// it, with photos it refuses and says why. The program's own earlier folder goes with the file.
TEST(GedcomPublishing, APhotoFolderThatIsNotTheProgramsIsNeverRemovedNorWrittenInto) {
    const std::vector<PublishingCase> cases = {
        {"no folder, no photos", Beside::Nothing, false, true, "none"},
        {"no folder, photos", Beside::Nothing, true, true, "new"},
        {"user's folder, no photos", Beside::UsersFolder, false, true, "before"},
        {"user's folder, photos", Beside::UsersFolder, true, false, "before"},
        {"earlier export, no photos", Beside::EarlierExport, false, true, "none"},
        {"earlier export, photos", Beside::EarlierExport, true, true, "new"},
        {"earlier export with a user's photo, no photos", Beside::EarlierPlusUsers, false, true,
         "before"},
        {"earlier export with a user's photo, photos", Beside::EarlierPlusUsers, true, false,
         "before"},
    };
    for (const PublishingCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString family = c.withPhotos ? writeSatoFamily(dir.path()) : [&dir] {
            const QString path = dir.path() + QStringLiteral("/旅.mdb");
            writeFamilyRows(path, {{{Column::Code, QStringLiteral("A01")},
                                    {Column::Surname, QStringLiteral("旅")},
                                    {Column::GivenName, QStringLiteral("太郎")}}});
            return path;
        }();
        const QString out = dir.path() + QStringLiteral("/out");
        const QString ged = out + QStringLiteral("/旅行.ged");
        const QString photos = out + QStringLiteral("/旅行_写真");
        ASSERT_TRUE(QDir().mkpath(out));
        writeFile(ged, "0 HEAD\nearlier\n");
        if (c.beside == Beside::UsersFolder) {
            writeFile(photos + QStringLiteral("/私の写真.jpg"), "the user's photo");
        } else if (c.beside != Beside::Nothing) {
            const QString earlier = dir.path() + QStringLiteral("/earlier");
            ASSERT_TRUE(QDir().mkpath(earlier));
            gedcom_export::exportFamilyFile(writeSatoFamily(earlier), ged, options(false));
            ASSERT_TRUE(published_output::madeByThisProgram(photos));
            if (c.beside == Beside::EarlierPlusUsers) {
                writeFile(photos + QStringLiteral("/私の写真.jpg"), "the user's photo");
            }
            writeFile(ged, "0 HEAD\nearlier\n");
        }
        const auto before = tree(out);

        bool succeeded = true;
        try {
            const auto summary = gedcom_export::exportFamilyFile(family, ged, options(false));
            EXPECT_EQ(summary.photos > 0, c.withPhotos);
        } catch (const gedcom_export::ExportError& error) {
            succeeded = false;
            EXPECT_TRUE(error.message().contains(QStringLiteral("旅行_写真」は既にあり")))
                << error.message().toStdString();
        }
        EXPECT_EQ(succeeded, c.succeeds);
        const auto after = tree(out);
        for (const auto& [path, bytes] : after) {
            EXPECT_FALSE(path.contains(QStringLiteral(".part")) ||
                         path.contains(QStringLiteral(".old")))
                << path.toStdString();
        }
        if (!c.succeeds) {
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_NE(after.at(QStringLiteral("旅行.ged")), QByteArray("0 HEAD\nearlier\n"));
        const QString state = c.photoFolder;
        if (state == QStringLiteral("none")) {
            EXPECT_FALSE(QFileInfo::exists(photos));
        } else if (state == QStringLiteral("before")) {
            for (const auto& [path, bytes] : before) {
                if (path.startsWith(QStringLiteral("旅行_写真"))) {
                    EXPECT_EQ(after.count(path) ? after.at(path) : "<gone>", bytes)
                        << path.toStdString();
                }
            }
        } else {
            EXPECT_TRUE(published_output::madeByThisProgram(photos));
            EXPECT_FALSE(QFileInfo::exists(photos + QStringLiteral("/私の写真.jpg")));
            EXPECT_TRUE(QFileInfo::exists(photos + QStringLiteral("/hanako.jpg")));
        }
    }
}

} // namespace

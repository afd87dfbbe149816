#include "store/data_folder.h"
#include "store/desktop_trash.h"
#include "store/schema_migration.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A data folder and a trash of the test's own; XDG_DATA_HOME restored afterwards.
class DesktopTrash : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        folder = data.path() + QStringLiteral("/");
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", saved_); }

    void write(const QString& name) {
        QFile file(folder + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QStringList entries(const QString& path) const {
        return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QTemporaryDir home;
    QTemporaryDir data;
    QString folder;

private:
    QByteArray saved_;
};

TEST_F(DesktopTrash, MovesAFileIntoTheTrashAndTheCheckLeavesNothing) {
    write(QStringLiteral("佐藤.mdb"));
    ASSERT_TRUE(desktop_trash::available(folder));
    const QString trash = home.path() + QStringLiteral("/Trash");
    EXPECT_TRUE(entries(trash + QStringLiteral("/files")).isEmpty());
    EXPECT_TRUE(entries(trash + QStringLiteral("/info")).isEmpty());
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("佐藤.mdb")});

    EXPECT_EQ(desktop_trash::moveToTrash(folder + QStringLiteral("佐藤.mdb")), trash);
    EXPECT_TRUE(entries(folder).isEmpty());
    EXPECT_EQ(entries(trash + QStringLiteral("/files")), QStringList{QStringLiteral("佐藤.mdb")});
    EXPECT_EQ(entries(trash + QStringLiteral("/info")),
              QStringList{QStringLiteral("佐藤.mdb.trashinfo")});
}

TEST_F(DesktopTrash, WithoutATrashNothingMovesAnywhere) {
    // Qt, unable to make the trash, would move the file below the working directory and
    // call that a success.
    write(QStringLiteral("blocker"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder + QStringLiteral("blocker")));
    write(QStringLiteral("佐藤.mdb"));
    const QStringList workingDirectory = entries(QDir::currentPath());

    EXPECT_FALSE(desktop_trash::available(folder));
    EXPECT_EQ(desktop_trash::moveToTrash(folder + QStringLiteral("佐藤.mdb")), std::nullopt);
    EXPECT_EQ(entries(folder),
              (QStringList{QStringLiteral("blocker"), QStringLiteral("佐藤.mdb")}));
    EXPECT_EQ(entries(QDir::currentPath()), workingDirectory);
}

// A name the trash cannot keep an entry for is refused at once (Qt would try for ever) and the
// file stays: too long for "<name>.trashinfo", or taken in the trash and too long for a
// numbered entry. A name that fits goes, also a second time.
TEST_F(DesktopTrash, ANameTooLongForTheTrashEntryStaysWhereItIs) {
    const QString tooLong = QString(82, QChar(u'長')) + QStringLiteral(".mdb"); // 250 bytes
    const QString noRoomForANumber =
        QString(80, QChar(u'長')) + QStringLiteral(".mdb");                  // 244 bytes
    const QString fits = QString(77, QChar(u'長')) + QStringLiteral(".mdb"); // 235 bytes
    write(tooLong);
    EXPECT_EQ(desktop_trash::moveToTrash(folder + tooLong), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(folder + tooLong));
    for (const QString& name : {noRoomForANumber, fits}) {
        write(name);
        EXPECT_TRUE(desktop_trash::moveToTrash(folder + name));
        EXPECT_FALSE(QFileInfo::exists(folder + name));
    }
    write(noRoomForANumber);
    EXPECT_EQ(desktop_trash::moveToTrash(folder + noRoomForANumber), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(folder + noRoomForANumber));
    write(fits);
    EXPECT_TRUE(desktop_trash::moveToTrash(folder + fits));
}

TEST_F(DesktopTrash, WhatWasMovedIsTakenBackWithItsEntryButNeverOverAnotherFile) {
    write(QStringLiteral("佐藤.mdb"));
    const QString trash = home.path() + QStringLiteral("/Trash");
    const auto moved = desktop_trash::moveToTrashTracked(folder + QStringLiteral("佐藤.mdb"));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->trashFolder, trash);
    EXPECT_EQ(moved->path, trash + QStringLiteral("/files/佐藤.mdb"));

    // A new file of that name came meanwhile: it is not replaced.
    write(QStringLiteral("佐藤.mdb"));
    EXPECT_FALSE(desktop_trash::takeBack(*moved, folder + QStringLiteral("佐藤.mdb")));
    EXPECT_EQ(entries(trash + QStringLiteral("/files")), QStringList{QStringLiteral("佐藤.mdb")});

    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("佐藤.mdb")));
    EXPECT_TRUE(desktop_trash::takeBack(*moved, folder + QStringLiteral("佐藤.mdb")));
    EXPECT_EQ(entries(folder), QStringList{QStringLiteral("佐藤.mdb")});
    EXPECT_TRUE(entries(trash + QStringLiteral("/files")).isEmpty());
    EXPECT_TRUE(entries(trash + QStringLiteral("/info")).isEmpty());
}

// The copies kept before a family's format was updated are that family's old data: deleting
// the family takes them along, to the trash or for good, and leaves every other family's.
TEST_F(DesktopTrash, AFamilyGoesWithTheCopiesKeptBeforeItsUpdate) {
    const QString longName = QString(80, QChar(u'長')) + QStringLiteral(".mdb");
    const QString longerThanItsCopies = QString(75, QChar(u'長')) + QStringLiteral(".mdb");
    struct Case {
        const char* name;
        QString family;
        bool toTrash;
        bool copyUnderWholeName; // kept before long names were shortened
    };
    const Case cases[] = {{"to_the_trash", QStringLiteral("佐藤.mdb"), true, false},
                          {"deleted", QStringLiteral("佐藤.mdb"), false, false},
                          {"long_name_to_the_trash", longName, true, false},
                          {"long_name_deleted", longName, false, false},
                          {"copy_under_the_whole_name", longerThanItsCopies, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QDir(home.path()).removeRecursively();
        write(c.family);
        // Of this family, two copies; of others, one each: a twin in letter case, a name that
        // merely begins alike.
        QStringList own;
        for (int copy = 1; copy <= 2; ++copy) {
            own.append(copy == 2 && c.copyUnderWholeName
                           ? c.family + QStringLiteral(".移行前")
                           : schema_migration::keptCopyName(folder, c.family));
            write(own.last());
        }
        ASSERT_NE(own[0], own[1]);
        const QStringList others = {QStringLiteral("SATO.mdb"), QStringLiteral("佐藤家.mdb"),
                                    QStringLiteral("佐藤.mdb.移行前.mdb")};
        for (const QString& other : others) {
            write(other);
            write(schema_migration::keptCopyName(folder, other));
        }
        QStringList othersBefore = entries(folder).filter(
            QRegularExpression(QStringLiteral("^(SATO|佐藤家|佐藤\\.mdb\\.移行前\\.mdb)")));
        othersBefore.sort();
        ASSERT_EQ(othersBefore.size(), 6);
        if (c.toTrash) {
            const desktop_trash::TrashedFamily trashed =
                desktop_trash::trashFamily(folder, c.family);
            QStringList kept = trashed.keptCopies;
            kept.sort();
            QStringList expected = own;
            expected.sort();
            EXPECT_EQ(kept, expected);
            QStringList inTrash = entries(trashed.trashFolder + QStringLiteral("/files"));
            inTrash.sort();
            expected.append(c.family);
            expected.sort();
            EXPECT_EQ(inTrash, expected);
        } else {
            data_folder::deleteFamily(folder, c.family);
        }
        QStringList left = entries(folder);
        left.sort();
        EXPECT_EQ(left, othersBefore);
    }
}

} // namespace

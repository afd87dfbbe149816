#include "store/desktop_trash.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QFile>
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

} // namespace

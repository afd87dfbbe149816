#include "store/data_backup.h"
#include "store/data_folder.h"
#include "store/family_file.h"
#include "store/store_error.h"
#include "support/other_program.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

const QString kFamily = QStringLiteral("佐藤家.mdb");

void writeFile(const QString& path, const QByteArray& bytes) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Every entry below a folder, hidden ones included: files with their bytes, folders as
// "<folder>", links as "-> target".
std::map<QString, QByteArray> tree(const QString& folder) {
    std::map<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = QDir(folder).relativeFilePath(info.filePath());
        QFile file(info.filePath());
        entries[relative] = info.isSymLink() ? "-> " + info.symLinkTarget().toUtf8()
                            : info.isDir()   ? QByteArray("<folder>")
                                             : (file.open(QIODevice::ReadOnly), file.readAll());
    }
    return entries;
}

QStringList givenNames(const QString& path) {
    return TempFamily::column(path, QStringLiteral("名"));
}

// A data folder whose 佐藤家 holds 太郎, and a backup of it made when 佐藤家 held 次郎.
class DataBackup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(dataFolder()));
        ASSERT_TRUE(QDir().mkpath(backup()));
        const QString now = families.write(QStringLiteral("now.mdb"), {{"A0101", "佐藤", "太郎"}});
        ASSERT_TRUE(QFile::copy(now, dataFolder() + "/" + kFamily));
        const QString then =
            families.write(QStringLiteral("then.mdb"), {{"A0101", "佐藤", "次郎"}});
        ASSERT_TRUE(QFile::copy(then, backup() + "/" + kFamily));
        writeFile(backup() + "/佐藤家写真/次郎.jpg", "photo");
    }
    QString dataFolder() const { return root.path() + "/app/DataBase"; }
    QString backup() const { return root.path() + "/backups/DataBase令和8年"; }

    QTemporaryDir root;
    TempFamily families;
};

const QStringList kBackupNames = {QStringLiteral("-"), QStringLiteral("次郎")};
const QStringList kDataNames = {QStringLiteral("-"), QStringLiteral("太郎")};

// A crash left 佐藤家 with a hot journal; restoring the backup's 佐藤家 beside that journal
// would roll the old pages into it. The restore waits until the family has been opened.
TEST_F(DataBackup, RestoreWaitsUntilAFamilyWithAHotJournalHasBeenOpened) {
    ASSERT_TRUE(crashWhileWriting(dataFolder() + "/" + kFamily));
    const auto before = tree(root.path());
    try {
        data_backup::restore(backup(), dataFolder(), {});
        ADD_FAILURE() << "restored beside a hot journal";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("家系図ファイル [ 佐藤家.mdb ] は書き込みの途中で止まったまま"
                                 "です。先にこのファイルを開いて元に戻してから、読み出しを"
                                 "行ってください。"));
    }
    EXPECT_EQ(tree(root.path()), before);

    // Opening the family puts it right, and the restore goes ahead.
    EXPECT_EQ(givenNames(dataFolder() + "/" + kFamily), kDataNames);
    const auto finished = data_backup::restore(backup(), dataFolder(), {});
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->folder, dataFolder());
    EXPECT_EQ(givenNames(dataFolder() + "/" + kFamily), kBackupNames);
    EXPECT_FALSE(QFile::exists(dataFolder() + "/佐藤家.mdb-journal"));
}

// What SQLite keeps beside a family file goes with that file and no other: the data folder's
// leftovers of a replaced family go, a backup's journal without its family stays out, and a
// family kept from the data folder keeps its own.
TEST_F(DataBackup, RestorePairsNoFamilyWithAnotherFamilysJournal) {
    writeFile(dataFolder() + "/佐藤家.mdb-wal", "log of the data folder's 佐藤家");
    writeFile(dataFolder() + "/佐藤家.mdb-shm", "index of the data folder's 佐藤家");
    writeFile(dataFolder() + "/鈴木家.mdb", "made after the backup");
    writeFile(dataFolder() + "/鈴木家.mdb-wal", "log of 鈴木家");
    writeFile(dataFolder() + "/田中家.mdb-journal", "journal of a family gone long ago");
    writeFile(backup() + "/鈴木家.mdb-journal", "journal of a 鈴木家 the backup lacks");
    writeFile(backup() + "/メモ-wal", "a note whose name only looks like a log");

    // Replaced as it is: a log SQLite never wrote cannot be made part of the file for the trash.
    ASSERT_TRUE(
        data_backup::restore(backup(), dataFolder(), {}, data_backup::Replaced::Overwritten));
    QStringList names = QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(names, (QStringList{"メモ-wal", "佐藤家.mdb", "鈴木家.mdb", "鈴木家.mdb-wal"}));
    EXPECT_EQ(givenNames(dataFolder() + "/" + kFamily), kBackupNames);
}

TEST_F(DataBackup, SaveAndRestoreWaitWhileAnotherProgramHoldsAFamily) {
    const QString target = root.path() + "/backups/DataBase令和9年";
    const QString held =
        QStringLiteral("家系図ファイル [ 佐藤家.mdb ] は他のプログラムが使用中です。そのプログラム"
                       "でファイルを閉じてから、もう一度行ってください。");
    {
        const OtherProgramHolding other(dataFolder() + "/" + kFamily);
        ASSERT_TRUE(other.holds());
        const auto before = tree(root.path());
        for (const auto& work : std::vector<std::function<void()>>{
                 [&] { data_backup::restore(backup(), dataFolder(), {}); },
                 [&] { data_backup::save(dataFolder(), target, {}); }}) {
            try {
                work();
                ADD_FAILURE() << "copied while held";
            } catch (const StoreError& error) {
                EXPECT_EQ(error.message(), held);
            }
            EXPECT_EQ(tree(root.path()), before);
        }
    }
    ASSERT_TRUE(data_backup::save(dataFolder(), target, {}));
    EXPECT_EQ(givenNames(target + "/" + kFamily), kDataNames);
}

// The data folder lives on another disk and is linked in: the restore fills what the link
// points to and the link stays.
TEST_F(DataBackup, RestoreIntoALinkedDataFolderFillsWhatItPointsTo) {
    const QString elsewhere = root.path() + "/other-disk/DataBase";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(elsewhere).path()));
    ASSERT_TRUE(QDir().rename(dataFolder(), elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, dataFolder()));

    const auto finished = data_backup::restore(backup(), dataFolder(), {});
    ASSERT_TRUE(finished);
    EXPECT_EQ(QFileInfo(dataFolder()).symLinkTarget(), elsewhere);
    EXPECT_EQ(givenNames(elsewhere + "/" + kFamily), kBackupNames);
    EXPECT_EQ(tree(elsewhere + "/佐藤家写真")["次郎.jpg"], "photo");
    EXPECT_EQ(QDir(root.path() + "/app")
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
              QStringList{"DataBase"});
    EXPECT_EQ(QDir(root.path() + "/other-disk")
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"DataBase"});
}

// Photos kept on another disk and linked into the data folder: the backup holds the photos,
// says which link it followed, and keeps a link within the data folder as a link.
TEST_F(DataBackup, SaveCopiesWhatALinkToElsewhereHoldsAndSaysSo) {
    const QString photos = root.path() + "/other-disk/佐藤家の写真";
    writeFile(photos + "/太郎.jpg", "taro");
    writeFile(photos + "/旅行/花子.jpg", "hanako");
    ASSERT_TRUE(QFile::link(photos, dataFolder() + "/佐藤家写真"));
    ASSERT_TRUE(QFile::link(QStringLiteral("佐藤家写真/太郎.jpg"),
                            dataFolder() + "/表紙.jpg")); // relative, inside the data folder
    // A link to a folder that holds the data folder would hold the backup too.
    ASSERT_TRUE(QFile::link(root.path(), dataFolder() + "/上"));
    const QString target = root.path() + "/backups/DataBase令和9年";

    const auto finished = data_backup::save(dataFolder(), target, {});
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->followed, QStringList{"佐藤家写真"});
    const auto saved = tree(target);
    EXPECT_EQ(saved.at("佐藤家写真"), "<folder>");
    EXPECT_EQ(saved.at("佐藤家写真/太郎.jpg"), "taro");
    EXPECT_EQ(saved.at("佐藤家写真/旅行/花子.jpg"), "hanako");
    EXPECT_EQ(QFileInfo(target + "/表紙.jpg").symLinkTarget(), target + "/佐藤家写真/太郎.jpg");
    EXPECT_EQ(QFileInfo(target + "/上").symLinkTarget(), root.path());
    EXPECT_EQ(finished->bytes, QFileInfo(target + "/" + kFamily).size() + 4 + 6);
}

// The files as they stand in the trash the tests use (test_main.cpp sets it), by name.
QString trashFiles() {
    return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files");
}

void setWritten(const QString& path, const QDateTime& when) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Only families of the same name whose content differs are replaced; one written after its
// backup copy is marked, for its changes since are what a restore takes away.
TEST(RestorePlan, NamesTheFamiliesWhoseContentDiffersMarkingThoseChangedSinceTheBackup) {
    QTemporaryDir root;
    const QString data = root.path() + "/DataBase";
    const QString backup = root.path() + "/DataBase令和8年";
    const QDateTime saved = QDateTime::currentDateTime().addDays(-10);
    struct Family {
        const char* name;
        const char* inData;   // none: not in the data folder
        const char* inBackup; // none: not in the backup
        int dataWrittenDaysAfterBackup;
    };
    const std::vector<Family> families = {
        {"佐藤家.mdb", "changed since", "as saved", 3},
        {"鈴木家.mdb", "the same", "the same", 3}, // written again, but as it was
        {"田中家.mdb", "older", "newer", -2},      // the backup is the newer one
        {"高橋家.mdb", "only in the data", nullptr, 0},
        {"山田家.mdb", nullptr, "only in the backup", 0},
        {"伊藤家.mdb", "the same", "the same", 0},
    };
    for (const Family& family : families) {
        const QString name = QString::fromUtf8(family.name);
        if (family.inBackup) {
            writeFile(backup + "/" + name, family.inBackup);
            setWritten(backup + "/" + name, saved);
        }
        if (family.inData) {
            writeFile(data + "/" + name, family.inData);
            setWritten(data + "/" + name, saved.addDays(family.dataWrittenDaysAfterBackup));
        }
    }
    // What SQLite keeps beside a family is part of it: 伊藤家 has a log only in the data folder.
    writeFile(data + "/伊藤家.mdb-wal", "pages written since");

    std::vector<std::pair<QString, bool>> replaced;
    for (const auto& family : data_backup::replacedFamilies(backup, data)) {
        replaced.emplace_back(family.file, family.changedAfterBackup);
    }
    EXPECT_EQ(replaced, (std::vector<std::pair<QString, bool>>{
                            {QStringLiteral("伊藤家.mdb"), true},
                            {QStringLiteral("佐藤家.mdb"), true},
                            {QStringLiteral("田中家.mdb"), false},
                        }));
}

// The data folder's 佐藤家 (太郎) is replaced by the backup's (次郎): the replaced file and its
// photo folder are in the trash, whole, and the data folder is what a restore always made.
TEST_F(DataBackup, RestoreMovesTheFamiliesItReplacesToTheTrashWithTheirPhotos) {
    writeFile(dataFolder() + "/佐藤家写真/太郎.jpg", "taro");
    writeFile(dataFolder() + "/鈴木家.mdb", "only in the data folder");
    const auto trashBefore = tree(trashFiles());

    const auto finished = data_backup::restore(backup(), dataFolder(), {});
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->trashed, QStringList{kFamily});
    EXPECT_EQ(finished->trashFolder,
              qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash"));
    EXPECT_EQ(givenNames(dataFolder() + "/" + kFamily), kBackupNames);
    // Photos only in the data folder stay in it, as before.
    EXPECT_EQ(tree(dataFolder() + "/佐藤家写真"),
              (std::map<QString, QByteArray>{{"太郎.jpg", "taro"}, {"次郎.jpg", "photo"}}));
    EXPECT_TRUE(QFileInfo::exists(dataFolder() + "/鈴木家.mdb"));

    // What came into the trash (which other tests of this program may share).
    QStringList added = QDir(trashFiles()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const auto& [path, bytes] : trashBefore) {
        added.removeAll(path);
    }
    ASSERT_EQ(added.size(), 2) << added.join(' ').toStdString();
    const QString file = added.filter(QStringLiteral(".mdb")).value(0);
    const QString photos = added.filter(QStringLiteral("写真")).value(0);
    EXPECT_EQ(givenNames(trashFiles() + "/" + file), kDataNames);
    EXPECT_EQ(tree(trashFiles() + "/" + photos),
              (std::map<QString, QByteArray>{{"太郎.jpg", "taro"}}));
    EXPECT_TRUE(QFileInfo::exists(trashFiles() + "/../info/" + file + ".trashinfo"));

    // Restored again, the family is the backup's already: nothing more goes to the trash.
    const auto again = data_backup::restore(backup(), dataFolder(), {});
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->trashed.isEmpty());
}

// Without a trash to take them, the families are not replaced at all: the restore stops with
// the data folder as it was.
TEST_F(DataBackup, ARestoreWhoseFamiliesCannotGoToTheTrashChangesNothing) {
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    writeFile(root.path() + "/blocker", "a file where the trash would be made");
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + "/blocker"));
    const auto before = tree(root.path());
    try {
        data_backup::restore(backup(), dataFolder(), {});
        ADD_FAILURE() << "restored without the trash";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("家系図ファイル [ 佐藤家.mdb ] をごみ箱に移せ"
                                                  "ませんでした。読み出しは行っていません。"));
    }
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_EQ(tree(root.path()), before);
}

} // namespace

#include "store/data_folder.h"
#include "store/desktop_trash.h"
#include "store/family_file.h"
#include "store/family_file_set.h"
#include "store/family_lock.h"
#include "store/store_error.h"
#include "support/other_program.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

const QString kFamily = QStringLiteral("佐藤家.mdb");
const QString kJournal = QStringLiteral("佐藤家.mdb-journal");

// A data folder with the template and 佐藤家.mdb holding 太郎 and 花子, and a trash of its
// own (XDG_DATA_HOME restored afterwards).
class FamilyFileSet : public ::testing::Test {
protected:
    void SetUp() override {
        savedDataHome_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        data_folder::ensureTemplate(data.folder());
        data.write(kFamily, {{"A0101", "佐藤", "太郎"}, {"A0102", "佐藤", "花子"}});
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", savedDataHome_); }

    QString folder() const { return data.folder(); }
    QStringList givenNames(const QString& path) const {
        return TempFamily::column(path, QStringLiteral("名"));
    }
    bool exists(const QString& name) const { return QFile::exists(folder() + name); }

    TempFamily data;
    QTemporaryDir home;

private:
    QByteArray savedDataHome_;
};

const QStringList kSatoNames = {QStringLiteral("-"), QStringLiteral("太郎"),
                                QStringLiteral("花子")};

TEST_F(FamilyFileSet, ACrashLeavesAHotJournalThatOpeningRollsBack) {
    ASSERT_TRUE(crashWhileWriting(folder() + kFamily));
    EXPECT_TRUE(family_file_set::hasHotJournal(folder(), kFamily));
    EXPECT_EQ(family_file_set::presentCompanions(folder(), kFamily), QStringList{kJournal});
    EXPECT_TRUE(family_file_set::hasPendingPages(folder(), kFamily));
    family_file_set::settle(folder(), kFamily);
    EXPECT_FALSE(family_file_set::hasPendingPages(folder(), kFamily));
    EXPECT_EQ(givenNames(folder() + kFamily), kSatoNames);
}

// Deleting outright and moving to the trash, after a crash left a hot journal: what is
// deleted or trashed is the whole family, and a new family of the same name starts empty.
TEST_F(FamilyFileSet, DeletingTakesTheJournalAlongAndANewFamilyOfTheNameStartsEmpty) {
    struct Case {
        const char* name;
        std::function<QString()> remove; // returns where the file went, if anywhere
    };
    const std::vector<Case> cases = {
        {"deleted",
         [&] {
             data_folder::deleteFamily(folder(), kFamily);
             return QString();
         }},
        {"trashed",
         [&] {
             return desktop_trash::trashFamily(folder(), kFamily).trashFolder +
                    QStringLiteral("/files/") + kFamily;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder() + kFamily);
        data.write(kFamily, {{"A0101", "佐藤", "太郎"}, {"A0102", "佐藤", "花子"}});
        ASSERT_TRUE(crashWhileWriting(folder() + kFamily));
        ASSERT_TRUE(exists(kJournal));

        const QString wentTo = c.remove();
        EXPECT_FALSE(exists(kFamily));
        EXPECT_FALSE(exists(kJournal));
        if (!wentTo.isEmpty()) {
            // The trashed file is the family as it was before the cut-off change.
            EXPECT_EQ(givenNames(wentTo), kSatoNames);
            QFile::remove(wentTo);
        }

        data_folder::createFamily(folder(), QStringLiteral("佐藤家"));
        EXPECT_EQ(givenNames(folder() + kFamily), QStringList{QStringLiteral("-")});
        data_folder::deleteFamily(folder(), kFamily);
    }
}

// Another tool left the family in write-ahead-log mode with changes still in the log: the
// trashed file holds them.
TEST_F(FamilyFileSet, ChangesStillInAWriteAheadLogGoToTheTrashWithTheFile) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(folder() + kFamily).constData(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA journal_mode = WAL; INSERT INTO \"登録\" (\"当事者\", \"名\") "
                           "VALUES ('A0103', '次郎')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ASSERT_GT(QFileInfo(folder() + kFamily + "-wal").size(), 0);

    const auto trashed = desktop_trash::trashFamily(folder(), kFamily);
    EXPECT_TRUE(QDir(folder()).entryList({QStringLiteral("佐藤家*")}, QDir::Files).isEmpty());
    EXPECT_EQ(givenNames(trashed.trashFolder + "/files/" + kFamily),
              kSatoNames + QStringList{QStringLiteral("次郎")});
}

TEST_F(FamilyFileSet, AStrayJournalNeverMeetsANewFamily) {
    ASSERT_TRUE(crashWhileWriting(folder() + kFamily));
    // The family file went by other means (a file manager); its journal stayed.
    ASSERT_TRUE(QFile::remove(folder() + kFamily));
    data_folder::createFamily(folder(), QStringLiteral("佐藤家"));
    EXPECT_FALSE(exists(kJournal));
    EXPECT_EQ(givenNames(folder() + kFamily), QStringList{QStringLiteral("-")});
}

TEST_F(FamilyFileSet, AFamilyAnotherProgramHoldsIsNeitherDeletedNorTrashed) {
    const QString held =
        QStringLiteral("家系図ファイル [ %1 ] は他のプログラムが使用中です。そのプログラムで"
                       "ファイルを閉じてから、もう一度行ってください。")
            .arg(kFamily);
    {
        const OtherProgramHolding other(folder() + kFamily);
        ASSERT_TRUE(other.holds());
        for (const auto& remove : std::vector<std::function<void()>>{
                 [&] { data_folder::deleteFamily(folder(), kFamily); },
                 [&] { desktop_trash::trashFamily(folder(), kFamily); }}) {
            try {
                remove();
                ADD_FAILURE() << "removed while held";
            } catch (const StoreError& error) {
                EXPECT_EQ(error.message(), held);
            }
            EXPECT_TRUE(exists(kFamily));
        }
    }
    EXPECT_EQ(givenNames(folder() + kFamily), kSatoNames);
    data_folder::deleteFamily(folder(), kFamily);
    EXPECT_FALSE(exists(kFamily));
}

// While this program copies or replaces the families, no other program gets to open one;
// closing another descriptor of the file (as copying it does) keeps them locked.
TEST_F(FamilyFileSet, LockedFamiliesCannotBeOpenedElsewhereUntilReleased) {
    {
        const FamilyLocks locks = FamilyLocks::take(folder(), {kFamily});
        QFile copy(folder() + kFamily);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        copy.readAll();
        copy.close();
        const OtherProgramHolding other(folder() + kFamily);
        EXPECT_FALSE(other.holds());
    }
    const OtherProgramHolding other(folder() + kFamily);
    EXPECT_TRUE(other.holds());
}

// A family this program itself has open counts as held, and asking leaves its lock in place.
TEST_F(FamilyFileSet, AFamilyThisProgramHasOpenIsHeldAndKeepsItsLock) {
    const FamilyFile open = FamilyFile::open(folder() + kFamily);
    EXPECT_THROW(FamilyLocks::take(folder(), {kFamily}), StoreError);
    const OtherProgramHolding other(folder() + kFamily);
    EXPECT_FALSE(other.holds());
}

} // namespace

/*
 * Exercises FamilyFile against real files on disk: writing the template and reading it back
 * through Records, and refusing missing, foreign, truncated, damaged, read-only, linked, busy or
 * incomplete files with a message that names the file and a reason. Most refusal tests hash the
 * file before and after to show that opening wrote nothing. The helpers hash a file, write raw
 * bytes, and turn an open into its StoreError message or an empty string. TempFamily supplies the
 * folder and valid families. OtherProgramHolding and forked children provide a second process that
 * holds the file. One helper drives SQLite directly to damage an index page, so that only the
 * whole-file check made after an unclean close can see the damage.
 */
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/other_program.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// SHA-256 of the whole file, so a comparison shows whether an open changed any byte. For a missing
// path the open fails and readAll returns nothing, so the result is the hash of empty input and
// stays stable.
QByteArray digest(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// WriteOnly truncates, so empty bytes give an empty file. A failed ASSERT here only returns from
// this helper, and the calling test carries on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Returns the message of the StoreError from a failed open, or an empty string when the open
// succeeds. The opened FamilyFile is a temporary destroyed at the end of the statement. Any other
// exception type propagates.
QString openError(const QString& path) {
    try {
        FamilyFile::open(path);
    } catch (const StoreError& error) {
        return error.message();
    }
    return QString();
}

// A template written to a fresh path must open and hold exactly one person, code A01 with a dash
// for both names, whichever source Records reads it through.
TEST(FamilyFileTemplate, HoldsTheTopPersonUnderBothSources) {
    TempFamily family;
    const QString path = family.folder() + QStringLiteral("新規ファイル.MDB");
    FamilyFile::writeTemplate(path);
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    for (const QString& source : {Records::kTableSource, Records::kCodeOrderSource}) {
        records.openRecords(source);
        ASSERT_FALSE(records.atEnd());
        EXPECT_EQ(records.text(Column::Code), QStringLiteral("A01"));
        EXPECT_EQ(records.text(Column::Surname), QStringLiteral("-"));
        EXPECT_EQ(records.text(Column::GivenName), QStringLiteral("-"));
        records.moveNext();
        EXPECT_TRUE(records.atEnd());
    }
    // The view is there for other tools that read the file.
    FamilyFile::Statement view(file, QStringLiteral("SELECT count(*) FROM \"当事者クエリー\""));
    // A count of one: the view yields the template's single person as well.
    ASSERT_TRUE(view.step());
    EXPECT_EQ(view.columnInt(0), 1);
    // The template writer leaves no side file with a .tmp suffix behind.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));
}

// One refusal case. The name becomes the file name in the family folder, and the message must
// contain both the name and expectedReason.
struct BadFile {
    const char* name;
    std::optional<QByteArray> content; // none: the file is not created
    const char* expectedReason;
};

// The bytes are read while the TempFamily is still in scope. The test below builds truncated
// copies from them.
QByteArray validFamilyBytes() {
    TempFamily family;
    const QString path = family.write(QStringLiteral("valid.mdb"), {});
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

TEST(FamilyFileOpen, RefusesBadFilesWithAMessageNamingThemAndLeavesThemUnchanged) {
    // A 64-byte zero buffer whose first 19 bytes are replaced by a fixed signature. The explicit
    // length keeps the embedded NUL bytes, where the plain C-string constructor would stop at the
    // first one.
    QByteArray access(64, '\0');
    access.replace(0, 19, QByteArray("\x00\x01\x00\x00Standard Jet DB", 19));
    const QByteArray valid = validFamilyBytes();
    // header.mdb keeps only the first 50 bytes, and halfpage.mdb loses its last 2000 bytes, so the
    // file ends part way into its data. Both must be reported as damaged rather than as not a
    // family file.
    const std::vector<BadFile> cases = {
        {"missing.mdb", std::nullopt, "見つかりません"},
        {"access.mdb", access, "Microsoft Access"},
        {"text.mdb", QByteArray("家系図ではない文章"), "家系図ファイルではありません"},
        {"blank.mdb", QByteArray(" "), "家系図ファイルではありません"},
        // SQLite would take an empty file for a new database and write one
        {"empty.mdb", QByteArray(), "家系図ファイルではありません"},
        {"header.mdb", valid.left(50), "壊れています"},
        {"halfpage.mdb", valid.left(valid.size() - 2000), "壊れています"},
    };
    TempFamily family;
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = family.folder() + QString::fromUtf8(c.name);
        if (c.content) {
            writeBytes(path, *c.content);
        }
        // Taken even for the missing file. Together with the existence check below, it shows that
        // opening neither created nor changed the file.
        const QByteArray before = digest(path);
        const QString message = openError(path);
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.name))) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.expectedReason))) << message.toStdString();
        EXPECT_EQ(digest(path), before);
        EXPECT_EQ(QFile::exists(path), c.content.has_value());
        // SQLite names its rollback journal after the database with a -journal suffix. Its absence
        // shows that no write was started on the refused file.
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
    }
}

TEST(FamilyFileOpen, RefusesAFolderNamedLikeAFamilyFile) {
    TempFamily family;
    const QString path = family.folder() + QStringLiteral("フォルダ.mdb");
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_TRUE(openError(path).contains(QStringLiteral("フォルダです")));
    // The refused folder must still be there as a folder.
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// A family kept elsewhere and linked into the data folder is opened where it lives, and a
// link to nothing is refused.
TEST(FamilyFileOpen, FollowsASymbolicLinkAndRefusesADanglingOne) {
    TempFamily family;
    const QString target = family.write(QStringLiteral("real.mdb"), {});
    const QString link = family.folder() + QStringLiteral("link.mdb");
    // link.mdb in the data folder points at real.mdb.
    ASSERT_TRUE(QFile::link(target, link));
    {
        // The write made through the link must land in real.mdb while the link stays a link. This
        // shows the open resolved the link instead of writing a new file over it.
        FamilyFile file = FamilyFile::open(link);
        file.execute(QStringLiteral("UPDATE \"登録\" SET \"名\" = 'リンク'"));
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(TempFamily::column(target, QStringLiteral("名")),
              QStringList{QStringLiteral("リンク")});

    const QString dangling = family.folder() + QStringLiteral("dangling.mdb");
    // gone.mdb is never created, so this link dangles.
    ASSERT_TRUE(QFile::link(family.folder() + QStringLiteral("gone.mdb"), dangling));
    EXPECT_TRUE(openError(dangling).contains(QStringLiteral("見つかりません")));
}

TEST(FamilyFileOpen, RefusesFileMissingAColumn) {
    TempFamily family;
    const QString path = family.write(QStringLiteral("columns.mdb"), {});
    {
        // The view is dropped before the column, since it reads from the table being altered.
        FamilyFile file = FamilyFile::open(path);
        file.execute(QStringLiteral("DROP VIEW \"当事者クエリー\""));
        file.execute(QStringLiteral("ALTER TABLE \"登録\" DROP COLUMN \"備考\""));
    }
    const QByteArray before = digest(path);
    // openError is called a second time only to print the message when the expectation fails.
    EXPECT_TRUE(openError(path).contains(QStringLiteral("備考"))) << openError(path).toStdString();
    EXPECT_EQ(digest(path), before);
}

TEST(FamilyFileOpen, RefusesDamagedFile) {
    TempFamily family;
    const QString path = family.write(QStringLiteral("damaged.mdb"), {});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Every byte from offset 100 on is scrambled. The first 100 bytes are the SQLite header, so
    // the file still looks like an SQLite database. Only the file name is checked in the message.
    for (int i = 100; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(0xA5); // keep the header, scramble every page
    }
    file.seek(0);
    file.write(bytes);
    file.close();
    const QByteArray before = digest(path);
    const QString message = openError(path);
    EXPECT_TRUE(message.contains(QStringLiteral("damaged.mdb"))) << message.toStdString();
    EXPECT_EQ(digest(path), before);
}

// Damage that only SQLite's whole-file check finds on opening: the page of the index on the
// codes scrambled. Opening reads the table, not the index.
void damageCodeIndex(const QString& path) {
    qint64 rootPage = 0;
    qint64 pageSize = 0;
    {
        // SQLite itself, read-only: an opening of ours would take the marker away.
        sqlite3* db = nullptr;
        // Opened read-only, so this connection writes nothing to the file.
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY,
                                  nullptr),
                  SQLITE_OK);
        sqlite3_stmt* select = nullptr;
        // Fetches the root page of the first index in sqlite_master together with the page size.
        sqlite3_prepare_v2(db,
                           "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM "
                           "sqlite_master WHERE type = 'index'",
                           -1, &select, nullptr);
        if (sqlite3_step(select) == SQLITE_ROW) {
            rootPage = sqlite3_column_int64(select, 0);
            pageSize = sqlite3_column_int64(select, 1);
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
    }
    // Page 1 holds the header and the schema, so an index root lies beyond it. If no index row
    // came back, rootPage stays 0 and this assert fails.
    ASSERT_GT(rootPage, 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Pages are numbered from 1. With root page 3 and 4096-byte pages, for example, the seek goes
    // to (3 - 1) * 4096 = 8192.
    ASSERT_TRUE(file.seek((rootPage - 1) * pageSize));
    // 16 bytes of 0xEE are written over the start of the index's root page.
    file.write(QByteArray(16, '\xee'));
}

// The whole-file check runs only when the last opening did not end cleanly: a kill, a crash, or
// a reader finding what a killed program left. A second program refused the family cannot
// take away the marker of the one holding it, and a clean close takes it away.
TEST(FamilyFileOpen, ChecksTheWholeFileOnlyAfterAnOpeningThatDidNotEndCleanly) {
    // checked tells whether opening after the damage must report the file as broken (壊れています)
    // instead of succeeding.
    struct Case {
        const char* name;
        std::function<void(const QString&)> before; // what happens to the family first
        bool checked;
    };
    const std::vector<Case> cases = {
        {"never opened since it was written", [](const QString&) {}, false},
        {"closed cleanly", [](const QString& path) { FamilyFile::open(path); }, false},
        {"the holder killed",
         [](const QString& path) {
             OtherProgramHolding holder(path);
             ASSERT_TRUE(holder.holds());
             holder.kill();
         },
         true},
        {"a second program refused, then the holder closed",
         [](const QString& path) {
             OtherProgramHolding holder(path);
             ASSERT_TRUE(holder.holds());
             EXPECT_TRUE(openError(path).contains(QStringLiteral("使用中")));
             // Reading is refused too while the holder has the file.
             EXPECT_THROW(FamilyFile::openForReading(path), StoreError);
         },
         false},
        {"a second program refused, then the holder killed",
         [](const QString& path) {
             OtherProgramHolding holder(path);
             ASSERT_TRUE(holder.holds());
             EXPECT_TRUE(openError(path).contains(QStringLiteral("使用中")));
             EXPECT_THROW(FamilyFile::openForReading(path), StoreError);
             holder.kill();
         },
         true},
        {"the holder killed, then read without damage found",
         [](const QString& path) {
             {
                 OtherProgramHolding holder(path);
                 ASSERT_TRUE(holder.holds());
                 holder.kill();
             }
             // The damage is added only after this read, so the read succeeds. The marker still
             // stays, and the later open still runs the check.
             FamilyFile::openForReading(path);
         },
         true},
        {"the holder killed, then opened and closed cleanly",
         [](const QString& path) {
             {
                 OtherProgramHolding holder(path);
                 ASSERT_TRUE(holder.holds());
                 holder.kill();
             }
             // A full open and close after the kill takes the marker away. The damage added
             // afterwards then goes unnoticed, and the open succeeds.
             FamilyFile::open(path);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh family for each case, so no marker carries over from an earlier case.
        TempFamily family;
        const QString path = family.write(QStringLiteral("家族.mdb"), {});
        c.before(path);
        // The damage comes after the scenario, so every open inside the scenario sees an intact
        // file.
        damageCodeIndex(path);
        const QString message = openError(path);
        if (c.checked) {
            EXPECT_TRUE(message.contains(QStringLiteral("壊れています"))) << message.toStdString();
        } else {
            // An empty message means the open succeeded despite the damaged index, which shows
            // that no whole-file check ran.
            EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        }
    }
}

TEST(FamilyFileOpen, RefusesFileWithoutThePersonTable) {
    TempFamily family;
    const QString path = family.write(QStringLiteral("other.mdb"), {});
    {
        FamilyFile file = FamilyFile::open(path);
        // The view is dropped first, as it reads from the table being renamed.
        file.execute(QStringLiteral("DROP VIEW \"当事者クエリー\""));
        file.execute(QStringLiteral("ALTER TABLE \"登録\" RENAME TO \"別表\""));
    }
    // The message must name the person table that is missing.
    EXPECT_TRUE(openError(path).contains(QStringLiteral("登録")));
}

TEST(FamilyFileOpen, RefusesReadOnlyFile) {
    TempFamily family;
    const QString path = family.write(QStringLiteral("readonly.mdb"), {});
    // Only the owner's read bit is left set.
    QFile::setPermissions(path, QFile::ReadOwner);
    // Some rights ignore permission bits, root for example. There the file still opens for
    // writing, and the refusal cannot be shown.
    if (QFile(path).open(QIODevice::ReadWrite)) {
        GTEST_SKIP() << "running with rights that ignore file permissions";
    }
    const QByteArray before = digest(path);
    EXPECT_TRUE(openError(path).contains(QStringLiteral("読み取り専用")));
    EXPECT_EQ(digest(path), before);
}

TEST(FamilyFileOpen, RefusesFileInUseByAnotherConnection) {
    TempFamily family;
    const QString path = family.write(QStringLiteral("busy.mdb"), {});
    // first stays open for the rest of the test. A second open in the same process must be refused
    // as in use.
    FamilyFile first = FamilyFile::open(path);
    const QString message = openError(path);
    EXPECT_TRUE(message.contains(QStringLiteral("使用中"))) << message.toStdString();
}

// Two programs started at the same moment on one family: one of them gets it, the other is
// told the file is in use. Each child opens on a shared signal and keeps the file open longer
// than the other one waits, even when the other starts late on a busy machine.
TEST(FamilyFileOpen, OfTwoSimultaneousStartsExactlyOneGetsTheFile) {
    TempFamily family;
    const QString path = family.write(QStringLiteral("race.mdb"), {});
    // Six rounds make it likely that both start orders occur.
    for (int round = 0; round < 6; ++round) {
        // go releases both children together. results collects one outcome byte from each.
        int go[2];
        int results[2];
        ASSERT_EQ(pipe(go), 0);
        ASSERT_EQ(pipe(results), 0);
        pid_t children[2];
        for (pid_t& child : children) {
            child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The read blocks until the parent writes, and each child takes one of the two
                // bytes.
                char signal = 0;
                (void)!read(go[0], &signal, 1);
                // '1' means this child got the file, '0' means it was refused as in use, and 'x'
                // means any other StoreError.
                char outcome = '1';
                try {
                    FamilyFile file = FamilyFile::open(path);
                    (void)!write(results[1], &outcome, 1);
                    // The child holds the file for 3 s after reporting, so it is still open when
                    // the other child tries.
                    usleep(3000 * 1000);
                } catch (const StoreError& error) {
                    outcome = error.message().contains(QStringLiteral("使用中")) ? '0' : 'x';
                    (void)!write(results[1], &outcome, 1);
                }
                // _exit leaves the child without running the parent's exit handlers or gtest's
                // teardown.
                _exit(0);
            }
        }
        // Two bytes, one for each child.
        ASSERT_EQ(write(go[1], "gg", 2), 2);
        QByteArray outcomes(2, ' ');
        // Bytes arrive in the order the children finish, which the sort below undoes.
        ASSERT_EQ(read(results[0], outcomes.data(), 1), 1);
        ASSERT_EQ(read(results[0], outcomes.data() + 1, 1), 1);
        for (pid_t child : children) {
            waitpid(child, nullptr, 0);
        }
        for (int fd : {go[0], go[1], results[0], results[1]}) {
            close(fd);
        }
        // After sorting, one winner and one refusal read "01" whichever child won. "11" would mean
        // both opened the file, and "00" that neither did.
        std::sort(outcomes.begin(), outcomes.end());
        EXPECT_EQ(outcomes, QByteArray("01")) << "round " << round;
    }
}

TEST(FamilyFileStatement, BindsEveryKindOfValueAsItIs) {
    // A date another tool stored as a number keeps its fraction when a row is written back.
    TempFamily family;
    const QString path = family.write(QStringLiteral("bind.mdb"), {});
    FamilyFile file = FamilyFile::open(path);
    file.execute(QStringLiteral("CREATE TEMP TABLE t (v)"));
    // A double with a fraction, 2^40 = 1099511627776 which does not fit in 32 bits, a character
    // outside the Basic Multilingual Plane, and a null.
    const QVariant values[] = {QVariant(25569.75), QVariant(qlonglong(1) << 40),
                               QVariant(QStringLiteral("𠮷")), QVariant()};
    for (const QVariant& value : values) {
        file.execute(QStringLiteral("INSERT INTO t VALUES (?)"), {value});
    }
    FamilyFile::Statement select(file, QStringLiteral("SELECT v FROM t ORDER BY rowid"));
    for (const QVariant& value : values) {
        ASSERT_TRUE(select.step());
        // Each value read back in insertion order must equal the value that was bound.
        EXPECT_EQ(select.column(0), value) << value.toString().toStdString();
    }
}

} // namespace

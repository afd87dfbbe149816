// What an import or a format update killed part way leaves in the data folder is found by its
// exact name on the next start and removed; what a running program still uses, and everything
// that merely looks alike, stays.
#include "store/family_file.h"
#include "store/leftover_files.h"
#include "store/schema_migration.h"
#include "support/other_program.h"
#include "support/temp_family.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Turns a UTF-8 literal into a QString; every name and text in these tests goes through it.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Names of files, folders and hidden entries, sorted, so two snapshots compare equal exactly when
// the same names are present. Contents are not compared, and the dot-led scratch names show only
// because of QDir::Hidden.
QStringList entries(const QString& folder) {
    QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// SHA-256 of the whole file, or an empty array when it cannot be opened, so a missing file never
// matches an existing one.
QByteArray digest(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

// A failed open returns only from this helper, as ASSERT does in a void function, and the test
// itself goes on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A data folder with a family and the user's own files whose names look like ours.
class LeftoverFiles : public ::testing::Test {
protected:
    // The user's look-alike files and the earlier copy are written before `before` is taken, so
    // every test demands that tidying leaves each of them in place by name.
    void SetUp() override {
        folder = family.folder();
        familyPath = family.write(q("佐藤家.mdb"), {{q("A0101"), q("佐藤"), q("一郎")}});
        writeBytes(folder + q("gedcom-import-0123456789ab.tmp"), "mine");
        writeBytes(folder + q(".gedcom-import-notes.tmp"), "mine");
        writeBytes(folder + q("佐藤家.mdb.移行前.partition"), "mine");
        writeBytes(folder + q("佐藤家.mdb.移行前"), "an earlier copy");
        QString lines;
        // Forty more INDI records, each a child of @F1@, come between the header person and the
        // family record.
        for (int i = 1; i <= 40; ++i) {
            lines += QStringLiteral("0 @I%1@ INDI\n1 NAME 人%1 /山田/\n1 FAMC @F1@\n").arg(i);
        }
        writeBytes(gedcom.path() + q("/in.ged"),
                   (q("0 HEAD\n1 CHAR UTF-8\n0 @I0@ INDI\n1 NAME 太郎 /山田/\n") + lines +
                    q("0 @F1@ FAM\n1 HUSB @I0@\n0 TRLR\n"))
                       .toUtf8());
        before = entries(folder);
    }
    QString gedcomPath() const { return gedcom.path() + q("/in.ged"); }

    TempFamily family;
    QTemporaryDir gedcom;
    QString folder;
    QString familyPath;
    QStringList before;
};

TEST_F(LeftoverFiles, AnImportKilledAtAnyWriteLeavesNothingOnceTidied) {
    int leftSomething = 0;
    for (const int write : {1, 2, 3, 4, 5, 6}) {
        SCOPED_TRACE(write);
        ASSERT_TRUE(killWhileImporting(gedcomPath(), folder, write));
        const QStringList left = entries(folder);
        // Counts the kills after which more than one name contains ".gedcom-import-". The user's
        // ".gedcom-import-notes.tmp" is always one of them, so a second means the import left
        // scratch behind. The EXPECT_GT at the end makes sure at least one kill point had
        // something to tidy.
        leftSomething += left.filter(q(".gedcom-import-")).size() > 1 ? 1 : 0;
        EXPECT_EQ(leftover_files::tidy(folder), QStringList());
        QStringList after = entries(folder);
        after.removeAll(q("取込写真")); // the import's photo folder, made before the kill
        EXPECT_EQ(after, before);
    }
    EXPECT_GT(leftSomething, 0);
}

TEST_F(LeftoverFiles, AnImportStillRunningKeepsItsScratchFile) {
    {
        // While this object lives the other program is mid-import. The regex takes exactly one
        // dot-led name with twelve hex digits, which neither user file matches.
        OtherProgramImporting importing(gedcomPath(), folder);
        ASSERT_TRUE(importing.waiting());
        const QStringList running = entries(folder);
        ASSERT_EQ(
            running.filter(QRegularExpression(q("^\\.gedcom-import-[0-9a-f]{12}\\.tmp$"))).size(),
            1);
        EXPECT_EQ(leftover_files::tidy(folder), QStringList());
        EXPECT_EQ(entries(folder), running);
    }
    // Once the scope has ended, the same tidy removes the scratch file it had to keep before.
    EXPECT_EQ(leftover_files::tidy(folder), QStringList());
    QStringList after = entries(folder);
    after.removeAll(q("取込写真"));
    EXPECT_EQ(after, before);
}

TEST_F(LeftoverFiles, AFormatUpdateKilledWhileKeepingItsCopyLeavesNothingOnceTidied) {
    // The family is made older first, so `old` is the digest the killed update starts from and
    // must find again.
    TempFamily::makeOlder(familyPath);
    const QByteArray old = digest(familyPath);
    const QString part =
        folder + schema_migration::keptCopyName(folder, q("佐藤家.mdb")) + q(".part");
    for (const int write : {1, 2, 3}) {
        SCOPED_TRACE(write);
        ASSERT_TRUE(killWhileMigrating(familyPath, write));
        EXPECT_TRUE(QFile::exists(part));
        // While another program holds the family, its update may still be running.
        {
            OtherProgramHolding holding(familyPath);
            ASSERT_TRUE(holding.holds());
            EXPECT_EQ(leftover_files::tidy(folder), QStringList());
            // While another program holds the family, the part is kept even though the update that
            // wrote it was killed.
            EXPECT_TRUE(QFile::exists(part));
        }
        EXPECT_EQ(leftover_files::tidy(folder), QStringList());
        EXPECT_EQ(entries(folder), before);
        EXPECT_EQ(digest(familyPath), old);
    }
}

} // namespace

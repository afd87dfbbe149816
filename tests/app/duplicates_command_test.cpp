/*
 * Runs the --duplicates command on a family where one person was entered twice and checks its
 * output and exit code, and that the folder is left unchanged. A pair found prints as one
 * tab-separated line with both codes, a score and the reasons; once the pair is marked 別人 in the
 * file, nothing is printed. A missing or unnamed file exits with code 2 and creates nothing.
 */
#include "program_run.h"
#include "store/distinct_persons.h"
#include "store/family_file.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <map>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// A snapshot of every file in the folder, hidden ones included; equal snapshots mean nothing was
// written, added or removed.
std::map<QString, QByteArray> folderContents(const QString& folder) {
    std::map<QString, QByteArray> contents;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile file(entry.filePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        contents[entry.fileName()] = file.readAll();
    }
    return contents;
}

// 沢男 entered twice under one father, once in each calendar; 花子 only once.
std::vector<TempFamily::Row> twiceEntered() {
    // The two entries differ in a variant character (沢 and 澤), and one gives the birth in western
    // dates, the other in era dates, for the same day.
    return {{q("A01"), q("佐藤"), q("太郎"), {}, q("1890")},
            {q("A0101"), q("佐藤"), q("沢男"), {}, q("1927/3/1")},
            {q("A0102"), q("佐藤"), q("花子"), {}, q("1929")},
            {q("A0103"), q("佐藤"), q("澤男"), {}, q("昭和2年3月1日")}};
}

// The pair's identifiers marked 別人 in the file, as the window leaves them.
void markDistinct(const QString& path, const QString& a, const QString& b) {
    // Looks up each code's 識別子 and asserts that the row exists, then stores the pair of uids as
    // 別人.
    FamilyFile file = FamilyFile::open(path);
    QStringList uids;
    for (const QString& code : {a, b}) {
        FamilyFile::Statement select(file,
                                     q("SELECT \"識別子\" FROM \"登録\" WHERE \"当事者\" = ?"));
        select.bind(1, code);
        ASSERT_TRUE(select.step());
        uids.append(select.column(0).toString());
    }
    distinct_persons::add(file, uids[0], uids[1]);
}

TEST(DuplicatesCommand, PrintsOnePairALineAndNeverWrites) {
    struct Case {
        const char* name;
        bool marked;
        const char* out;
    };
    const Case cases[] = {
        {"found", false, "A0101\tA0103\t100\t氏名一致（異体字）・生年月日一致・親の名一致\n"},
        {"marked 別人", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFamily folder;
        const QString path = folder.writeRows(q("sato.mdb"), twiceEntered());
        {
            FamilyFile file = FamilyFile::open(path);
            // Gives every row a random identifier of 32 lowercase hex digits (16 random bytes), so
            // the two entries have different uids to mark.
            file.execute(q("UPDATE \"登録\" SET \"識別子\" = lower(hex(randomblob(16)))"));
        }
        if (c.marked) {
            // Given in the reverse of the printed order, and the pair is still left out.
            markDistinct(path, q("A0103"), q("A0101"));
        }
        const auto before = folderContents(folder.folder());
        const ProgramRun run = runProgram({q("--duplicates"), path});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.out, q(c.out));
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        EXPECT_EQ(folderContents(folder.folder()), before);
    }
}

TEST(DuplicatesCommand, RefusesWhatItCannotRead) {
    TempFamily folder;
    // Both a missing file and a missing operand exit with 2 and print nothing on standard output.
    const ProgramRun missing = runProgram({q("--duplicates"), folder.folder() + q("none.mdb")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains(q("見つかりません"))) << missing.err.toStdString();
    const ProgramRun noFile = runProgram({q("--duplicates")});
    EXPECT_EQ(noFile.exitCode, 2);
    EXPECT_TRUE(noFile.err.contains(q("一つ指定"))) << noFile.err.toStdString();
    EXPECT_TRUE(missing.out.isEmpty() && noFile.out.isEmpty());
    // The folder stays empty, so a refused run creates no file or journal.
    EXPECT_TRUE(QDir(folder.folder()).isEmpty());
}

} // namespace

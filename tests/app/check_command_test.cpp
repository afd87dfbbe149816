/*
 * Runs the program's --check command against family files in a temporary folder and compares its
 * exit code, standard output and standard error with the expected findings. Each case builds a
 * family from rows or from a 戸籍 document, may alter the file with SQL or strip it back to an older
 * schema, records every file in the folder byte for byte, runs the check, and records the folder
 * again, so any write, migration or leftover journal fails the test. In the cases shown, exit 0
 * goes with no findings or only （注意） lines, 1 with at least one other finding, and 2 with a file
 * that could not be read or was not named.
 */
#include "program_run.h"
#include "records/koseki.h"
#include "store/family_file.h"
#include "support/koseki_family.h"
#include "support/other_program.h"
#include "support/temp_family.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Puts --check in front of the operands, so every run here goes through the same command.
ProgramRun check(const QStringList& operands) {
    return runProgram(QStringList{q("--check")} + operands);
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void; a file that fails to open is reported and the run goes on.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Every file of the folder with its bytes: the family, and whatever appeared beside it.
std::map<QString, QByteArray> folderContents(const QString& folder) {
    // Keyed by file name, so two snapshots compare equal only when the same names hold the same
    // bytes; a file added, removed or changed makes them differ, and QDir::Hidden brings in dot
    // files too.
    std::map<QString, QByteArray> contents;
    for (const QFileInfo& entry : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        contents[entry.fileName()] = bytesOf(entry.filePath());
    }
    return contents;
}

// Turns a family file into one an older program wrote: without the columns added since,
// at schema version 0. Opening it for editing would add them.
void makeOldSchema(const QString& path) {
    // Drops every column from kBaseColumnCount up to, but not including, kColumnCount, each named
    // through columnName, then sets user_version to 0.
    FamilyFile file = FamilyFile::open(path);
    for (int c = kBaseColumnCount; c < kColumnCount; ++c) {
        file.execute(QStringLiteral("ALTER TABLE \"登録\" DROP COLUMN \"%1\"")
                         .arg(columnName(static_cast<Column>(c))));
    }
    file.execute(q("PRAGMA user_version = 0"));
}

// Five rows with no finding: A01 and BA01_010101 name each other, so the link holds from both
// sides, and every birth date given can be read as a date.
std::vector<TempFamily::Row> soundFamily() {
    return {{q("A01"), q("山田"), q("一郎"), {{q("BA01_010101"), q("花子")}}, q("1920/1/1")},
            {q("BA01_01"), q("先々代")},
            {q("BA01_0101"), q("先代")},
            {q("BA01_010101"), q("佐藤"), q("花子"), {{q("A01"), q("一郎")}}, q("大正12年")},
            {q("A0101"), q("山田"), q("太郎"), {}, q("1950/1/1")}};
}

struct CliCase {
    const char* name;
    std::vector<TempFamily::Row> rows;
    int exitCode;
    QStringList lines;
};

TEST(CheckCommand, PrintsOneFindingALineAndLeavesTheFileAsItWas) {
    // Index 3 is the BA01_010101 row. Clearing its links leaves A01's link to it one-sided, which
    // gives the first expected line; the added 2月30日 gives the second.
    std::vector<TempFamily::Row> broken = soundFamily();
    broken[3].links.clear(); // her row no longer names him
    broken.push_back({q("A0102"), q("山田"), q("次郎"), {}, q("2月30日")});
    // A010101 and A0102 name each other, and the expected line reports the pair as too close in
    // kin to marry.
    std::vector<TempFamily::Row> barred = soundFamily();
    barred.push_back({q("A010101"), q("山田"), q("桃子"), {{q("A0102"), q("次郎")}}});
    barred.push_back({q("A0102"), q("山田"), q("次郎"), {{q("A010101"), q("桃子")}}});
    // 不明 cannot be read as a date but is no error, so a （注意） line is printed while the exit code
    // stays 0.
    std::vector<TempFamily::Row> doubtful = soundFamily();
    doubtful.push_back({q("A0102"), q("山田"), q("次郎"), {}, q("不明")});
    const std::vector<CliCase> cases = {
        {"clean", soundFamily(), 0, {}},
        {"broken",
         broken,
         1,
         {q("A01\t連帯者(1) の [BA01_010101]（佐藤 花子）の行には、この人へのつながりが"
            "ありません。"),
          q("A0102\t生年月日「2月30日」はありえない日付です。")}},
        {"uncle and niece married",
         barred,
         1,
         {q("A010101\t配偶者の 山田 次郎 [A0102] はこの人のおじ・おば（三親等内の傍系血族、"
            "3親等）で、婚姻できない間柄です（民法734条）。")}},
        {"warnings only",
         doubtful,
         0,
         {q("A0102\t（注意）生年月日「不明」は日付として読めません。")}},
    };
    for (const CliCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFamily folder;
        const QString path = folder.writeRows(q("yamada.mdb"), c.rows);
        // Strips the newer columns before the snapshot, so the unchanged folder shows the check
        // read an old file without migrating it.
        makeOldSchema(path);
        const auto before = folderContents(folder.folder());
        const ProgramRun run = check({path});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        // Each finding ends with a newline, so no findings means empty output rather than a lone
        // newline.
        EXPECT_EQ(run.out, c.lines.isEmpty() ? QString() : c.lines.join(u'\n') + u'\n');
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        // No migration, no repair, no journal: the folder holds what it held, byte for byte.
        EXPECT_EQ(folderContents(folder.folder()), before);
    }
}

// The 戸籍 the family keeps are checked as in the window: each finding on a line of its own
// after the persons', with no code (it is about no person's row), naming the document.
TEST(CheckCommand, ListsTheFindingsAboutTheKosekiAfterThePersons) {
    // How a finding names this document; the expected koseki lines are built from it.
    const QString removed = q("戸籍「除籍謄本 本籍 東京都千代田区一番町一番地 筆頭者 佐藤太郎」");
    const struct {
        const char* name;
        const char* sql; // what a file from elsewhere may hold
        int exitCode;
        QStringList lines;
    } cases[] = {
        {"sound", "", 0, {}},
        {"an entry of a person gone",
         "UPDATE \"戸籍記載\" SET \"人物\" = 'gone-uid' WHERE \"氏名\" = '太郎'",
         1,
         {q("\t") + removed + q("の 1 人目の記載が、家系図にいない人を指しています。")}},
        {"a document listing nobody",
         "DELETE FROM \"戸籍記載\"",
         0,
         {q("\t（注意）") + removed + q("に、記載されている人が一人もいません。")}},
        {"with a finding about a person",
         "UPDATE \"戸籍\" SET \"転籍先\" = 'lost-doc'; "
         "UPDATE \"登録\" SET \"生年月日\" = '2月30日' WHERE \"当事者\" = 'A0101'",
         1,
         {q("A0101\t生年月日「2月30日」はありえない日付です。"),
          q("\t") + removed + q("の転籍先に選ばれた戸籍が、家系図にありません。")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The document's one entry points at A01's uid, so the "sound" case has no finding.
        KosekiFamily family({{q("A01"), q("佐藤"), q("太郎")}, {q("A0101"), q("佐藤"), q("一郎")}});
        koseki::Document document;
        document.domicile = q("東京都千代田区一番町一番地");
        document.head = q("佐藤太郎");
        document.entries = {{{}, family.uidOf("A01"), q("太郎"), q("明治30年出生")}};
        family.save(document);
        // Closed first, so the statements below can open the file directly.
        family.close();
        const QString path = family.path();
        {
            FamilyFile file = FamilyFile::open(path);
            // Splitting on ';' with SkipEmptyParts runs each statement alone, and it runs nothing
            // for the empty SQL of the "sound" case.
            for (const QString& statement : q(c.sql).split(u';', Qt::SkipEmptyParts)) {
                file.execute(statement);
            }
        }
        // The folder comes from the path, because here the file was made by KosekiFamily rather
        // than by a TempFamily folder.
        const QString folder = QFileInfo(path).absolutePath();
        const auto before = folderContents(folder);
        const ProgramRun run = check({path});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_EQ(run.out, c.lines.isEmpty() ? QString() : c.lines.join(u'\n') + u'\n');
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        EXPECT_EQ(folderContents(folder), before);
    }
}

TEST(CheckCommand, RefusesWhatItCannotReadWithoutTouchingIt) {
    TempFamily folder;
    const QString held = folder.writeRows(q("held.mdb"), soundFamily());
    const QString crashed = folder.writeRows(q("crashed.mdb"), soundFamily());
    // Checked, so the later run really meets a half-written file with its -journal beside it.
    ASSERT_TRUE(crashWhileWriting(crashed));
    ASSERT_TRUE(QFileInfo::exists(crashed + q("-journal")));
    // Held for the rest of the test, so the check meets the file while another program is using
    // it.
    const OtherProgramHolding other(held);
    ASSERT_TRUE(other.holds());
    const auto before = folderContents(folder.folder());

    const ProgramRun inUse = check({held});
    EXPECT_EQ(inUse.exitCode, 2);
    EXPECT_TRUE(inUse.err.contains(q("使用中"))) << inUse.err.toStdString();
    // The journal of a write cut short is the other program's to roll back, on opening.
    const ProgramRun halfWritten = check({crashed});
    EXPECT_EQ(halfWritten.exitCode, 2);
    EXPECT_TRUE(halfWritten.err.contains(q("途中で止まった"))) << halfWritten.err.toStdString();
    const ProgramRun missing = check({folder.folder() + q("none.mdb")});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_TRUE(missing.err.contains(q("見つかりません"))) << missing.err.toStdString();
    const ProgramRun noFile = check({});
    EXPECT_EQ(noFile.exitCode, 2);
    // Every refusal prints nothing on standard output and exactly one line on standard error.
    for (const ProgramRun& run : {inUse, halfWritten, missing, noFile}) {
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_EQ(run.err.count(u'\n'), 1) << run.err.toStdString();
    }
    // The journal is still there and nothing was added, so the check rolled nothing back.
    EXPECT_EQ(folderContents(folder.folder()), before);
}

} // namespace

/*
 * Tests spreadsheet_export::writeWorkbook, which writes the rows of the open Records cursor, in
 * cursor order, into one workbook in the family folder. The workbook has a header row naming the
 * family and the columns. The person and spouse-link columns come next, then the fact columns from
 * X on. Results are read back with readXlsx. The fixture's open() writes a new family file each
 * time and applies extra column values by code. The failure cases are a full disk, a lock file, a
 * folder in the workbook's place and cancellation. Each must leave any earlier workbook unchanged
 * and nothing else in the folder.
 */
#include "store/family_file.h"
#include "store/records.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "support/xlsx_reader.h"
#include "tree/spreadsheet_export.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/resource.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}
using R = TempFamily::Row;
namespace xl = spreadsheet_export;

class SpreadsheetExportTest : public ::testing::Test {
protected:
    // Writes the family, then sets further columns by code: {code, column, value}.
    void open(const std::vector<R>& rows,
              const std::vector<std::tuple<const char*, Column, QVariant>>& extra = {}) {
        // The Records is dropped before the file it reads, and both before a new family replaces
        // them.
        records.reset();
        file.reset();
        // ++files gives each call its own file, SATO1.mdb then SATO2.mdb, which otherFiles()
        // recognises and leaves out.
        path = family.writeRows(QStringLiteral("SATO%1.mdb").arg(++files), rows);
        file = std::make_unique<FamilyFile>(FamilyFile::open(path));
        for (const auto& [code, column, value] : extra) {
            // Values are bound as parameters, so texts such as "=1+1" reach the column unchanged.
            file->execute(
                q("UPDATE \"登録\" SET \"%1\" = ? WHERE \"当事者\" = ?").arg(columnName(column)),
                {value, q(code)});
        }
        records = std::make_unique<Records>(*file);
        // The export writes from the open cursor, so one must be open before exportNow.
        records->openRecords(Records::kTableSource);
    }

    // "SATO" is the family name that lands in header cell A1.
    xl::Outcome exportNow() { return xl::writeWorkbook(*records, family.folder(), q("SATO")); }
    QString workbookPath() const { return family.folder() + xl::kWorkbookName; }
    XlsxWorkbook readBack() const { return readXlsx(workbookPath()); }
    // Everything in the data folder but the family file, hidden files included.
    QStringList otherFiles() const {
        QStringList names =
            QDir(family.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // The negative lookahead keeps every name not starting with SATO, digits and .mdb, so the
        // workbook, any leftover temporary file and any lock file are listed.
        return names.filter(QRegularExpression(QStringLiteral("^(?!SATO\\d+\\.mdb)")));
    }

    TempFamily family;
    int files = 0;
    QString path;
    std::unique_ptr<FamilyFile> file;
    std::unique_ptr<Records> records;
};

// The text of a cell, "<empty>" when the sheet has none there, "#" before a number.
QString cell(const XlsxWorkbook& book, const char* ref) {
    const auto it = book.cells.find(q(ref));
    if (it == book.cells.end()) {
        return q("<empty>");
    }
    // The "#" prefix lets an expectation tell the number 7 ("#7") from the text "7".
    return (it->second.number ? q("#") : QString()) + it->second.text;
}

TEST_F(SpreadsheetExportTest, NoRowsGivesTheHeaderRowOnly) {
    open({});
    const xl::Outcome outcome = exportNow();
    EXPECT_EQ(outcome.rows, 0);
    EXPECT_EQ(outcome.path, workbookPath());

    const XlsxWorkbook book = readBack();
    ASSERT_TRUE(book.readable);
    EXPECT_EQ(book.sheetNames, QStringList{q("登録")});
    // lastRow 1 means the header row alone.
    EXPECT_EQ(book.lastRow, 1);
    const std::vector<std::pair<const char*, const char*>> header = {
        {"A1", "SATO"},       {"B1", "ID"},        {"C1", "氏名(姓)"},    {"D1", "名"},
        {"E1", "旧姓"},       {"F1", "生年月日"},  {"G1", "現住所"},      {"H1", "電話"},
        {"I1", "ファイル名"}, {"J1", "備考"},      {"K1", "没年月日"},    {"L1", "当事者"},
        {"M1", "配偶者(1)"},  {"N1", "配偶者(2)"}, {"O1", "配偶者(1)名"}, {"P1", "配偶者(2)名"},
        {"Q1", "<empty>"}};
    // Q1 is empty: the header's spouse-name columns end at P, and the fact columns start only at
    // X.
    for (const auto& [ref, text] : header) {
        EXPECT_EQ(cell(book, ref), q(text)) << ref;
    }
    // The workbook is the only new entry in the folder; no temporary file is left.
    EXPECT_EQ(otherFiles(), QStringList{xl::kWorkbookName});
}

TEST_F(SpreadsheetExportTest, PersonColumnsAndBothPassesOfSpouseLinks) {
    open({R{q("A01"), q("佐藤"), q("一郎"), {{q("BA01"), q("花")}, {q("CA01"), q("桜")}}},
          // Three spouses: the names of all three overwrite the codes from column 15 on.
          R{q("A0101"),
            q("佐藤"),
            q("次郎"),
            {{q("BA0101"), q("梅")}, {q("CA0101"), q("菊")}, {q("DA0101"), q("蘭")}}},
          // Link 1 has no given name: the code of link 3 stays in column 15.
          R{q("A0102"),
            q("佐藤"),
            q("三郎"),
            {{q("BA0102"), q("")}, {q("CA0102"), q("藤")}, {q("DA0102"), q("萩")}}},
          // Nulls write nothing.
          R{q("A0103"), q(""), q("")}},
         {{"A01", Column::Id, 7},
          {"A01", Column::FormerName, q("山田")},
          {"A01", Column::Birth, q("昭和50年1月2日")},
          {"A01", Column::Address, q("東京都")},
          {"A01", Column::Phone, q("03-1234-5678")},
          {"A01", Column::PhotoFile, q("ichiro.jpg")},
          {"A01", Column::Remarks, q("=1+1")},
          {"A01", Column::Death, q("S50.1.1")},
          {"A0101", Column::Id, 8},
          {"A0101", Column::Birth, q("1975/01/02")},
          {"A0101", Column::Phone, q("0123")}});
    // Four persons give four data rows under the header, so lastRow is 5.
    EXPECT_EQ(exportNow().rows, 4);

    const XlsxWorkbook book = readBack();
    ASSERT_TRUE(book.readable);
    EXPECT_EQ(book.lastRow, 5);
    struct Expected {
        const char* ref;
        const char* value;
    };
    const std::vector<Expected> expected = {
        // Column A holds the family name in the header only; ID is a number, dates and
        // numbers typed by the user stay the text they are.
        {"A2", "<empty>"},    {"B2", "#7"},           {"C2", "佐藤"},
        {"D2", "一郎"},       {"E2", "山田"},         {"F2", "昭和50年1月2日"},
        {"G2", "東京都"},     {"H2", "03-1234-5678"}, {"I2", "ichiro.jpg"},
        {"J2", "=1+1"},       {"K2", "S50.1.1"},      {"L2", "A01"},
        {"M2", "BA01"},       {"N2", "CA01"},         {"O2", "花"},
        {"P2", "桜"},         {"Q2", "<empty>"},      {"B3", "#8"},
        {"F3", "1975/01/02"}, {"H3", "0123"},         {"M3", "BA0101"},
        {"N3", "CA0101"},     {"O3", "梅"},           {"P3", "菊"},
        {"Q3", "蘭"},         {"R3", "<empty>"},      {"M4", "BA0102"},
        {"N4", "CA0102"},     {"O4", "DA0102"},       {"P4", "藤"},
        {"Q4", "萩"},         {"B5", "<empty>"},      {"C5", "<empty>"},
        {"D5", "<empty>"},    {"F5", "<empty>"},      {"L5", "A0103"},
        {"M5", "<empty>"},
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(cell(book, e.ref), q(e.value)) << e.ref;
    }
}

TEST_F(SpreadsheetExportTest, PersonFactsFollowTheLinksUnderTheirColumnNames) {
    // A UUID-shaped text that must come back unchanged as the text of AF2.
    const QString uid = q("0f8fad5b-d9cb-469f-a165-70867728950e");
    open({R{q("A01"), q("佐藤"), q("一郎"), {{q("BA01_010101"), q("花")}}},
          R{q("BA01_010101"), q("鈴木"), q("花"), {{q("A01"), q("一郎")}}}},
         {{"A01", Column::Sex, q("男")},
          {"A01", Column::SurnameReading, q("さとう")},
          {"A01", Column::GivenNameReading, q("いちろう")},
          {"A01", Column::Disclosure, q("非公開")},
          {"A01", Column::PersonUid, uid},
          {"BA01_010101", Column::Sex, q("女")},
          {"BA01_010101", Column::Adopted, q("1")},
          {"BA01_010101", Column::OtherParentSlot, q("2")},
          {"BA01_010101", Column::MarriageDate, q("昭和50年春")},
          {"BA01_010101", Column::DivorceDate, q("1980/3")}});
    exportNow();
    const XlsxWorkbook book = readBack();
    ASSERT_TRUE(book.readable);
    const std::vector<std::pair<const char*, const char*>> expected = {
        // The columns of the first program stay where they were.
        {"L1", "当事者"},
        {"P1", "配偶者(2)名"},
        {"W1", "<empty>"},
        {"M2", "BA01_010101"},
        {"O2", "花"},
        // The facts in the order of the row's columns, headed by the columns' names.
        {"X1", "性別"},
        {"Y1", "姓よみ"},
        {"Z1", "名よみ"},
        {"AA1", "養子"},
        {"AB1", "親の配偶者"},
        {"AC1", "婚姻年月日"},
        {"AD1", "離婚年月日"},
        {"AE1", "公開"},
        {"AF1", "識別子"},
        {"AG1", "養子縁組年月日"},
        {"AH1", "離縁年月日"},
        {"AI1", "戒名"},
        {"AJ1", "墓所"},
        {"AK1", "菩提寺"},
        {"AL1", "宗派"},
        {"AM1", "<empty>"},
        {"X2", "男"},
        {"Y2", "さとう"},
        {"Z2", "いちろう"},
        {"AA2", "<empty>"},
        {"AE2", "非公開"},
        {"AF2", "0f8fad5b-d9cb-469f-a165-70867728950e"},
        {"X3", "女"},
        {"AA3", "1"},
        {"AB3", "2"},
        {"AC3", "昭和50年春"},
        {"AD3", "1980/3"},
        {"AE3", "<empty>"},
    };
    for (const auto& [ref, text] : expected) {
        EXPECT_EQ(cell(book, ref), q(text)) << ref;
    }
}

TEST_F(SpreadsheetExportTest, AnOlderFamilyHasTheFactColumnsEmpty) {
    open({R{q("A01"), q("佐藤"), q("一郎")}});
    // The family file is closed before makeOlder changes it, and opened again after.
    records.reset();
    file.reset();
    TempFamily::makeOlder(path);
    file = std::make_unique<FamilyFile>(FamilyFile::open(path));
    records = std::make_unique<Records>(*file);
    records->openRecords(Records::kTableSource);
    EXPECT_EQ(exportNow().rows, 1);
    const XlsxWorkbook book = readBack();
    ASSERT_TRUE(book.readable);
    EXPECT_EQ(cell(book, "D2"), q("一郎"));
    // The fact headers are written even when the family lacks those columns; their cells stay
    // empty.
    EXPECT_EQ(cell(book, "X1"), q("性別"));
    for (const char* ref : {"X2", "Y2", "AC2", "AE2", "AF2"}) {
        EXPECT_EQ(cell(book, ref), q("<empty>")) << ref;
    }
    // Exporting reads the family; it does not bring it up to date.
    EXPECT_FALSE(file->hasColumn(Column::Sex));
}

TEST_F(SpreadsheetExportTest, RowsFollowTheCursorsOrder) {
    open({R{q("A0102"), q("b")}, R{q("A01"), q("a")}, R{q("A0101"), q("c")}});
    for (const auto& [source, codes] : std::vector<std::pair<QString, QStringList>>{
             {Records::kTableSource, {q("A0102"), q("A01"), q("A0101")}},
             {Records::kCodeOrderSource, {q("A01"), q("A0101"), q("A0102")}}}) {
        // The table source gives rows in insert order, and the code-order source sorts them by
        // code; the export follows whichever is open.
        records->openRecords(source);
        exportNow();
        const XlsxWorkbook book = readBack();
        QStringList written;
        // Data rows run from 2 to lastRow; at() throws if a row lacks its L cell.
        for (int row = 2; row <= book.lastRow; ++row) {
            written.append(book.cells.at(QStringLiteral("L%1").arg(row)).text);
        }
        EXPECT_EQ(written, codes) << source.toStdString();
    }
}

TEST_F(SpreadsheetExportTest, ASecondExportReplacesTheFirstWhole) {
    open({R{q("A01"), q("佐藤")}, R{q("A0101"), q("佐藤")}, R{q("A0102"), q("佐藤")}});
    exportNow();
    // The second family has one row where the first had three.
    open({R{q("A01"), q("鈴木")}});
    exportNow();
    const XlsxWorkbook book = readBack();
    EXPECT_EQ(book.lastRow, 2);
    EXPECT_EQ(cell(book, "C2"), q("鈴木"));
    // Row 3 of the first workbook would still show here if the file were updated rather than
    // replaced.
    EXPECT_EQ(cell(book, "L3"), q("<empty>"));
    EXPECT_EQ(otherFiles(), QStringList{xl::kWorkbookName});
}

TEST_F(SpreadsheetExportTest, TextsBeyondACellsLimitAreCutAndCounted) {
    // kCellTextLimit + 10 characters, so exactly 10 are cut from this one cell.
    const QString longText = QString(xl::kCellTextLimit + 10, QLatin1Char('x'));
    open({R{q("A01"), q("佐藤")}},
         {{"A01", Column::Remarks, longText}, {"A01", Column::Address, q("改行\r\nと\tタブ")}});
    EXPECT_EQ(exportNow().shortenedCells, 1);
    const XlsxWorkbook book = readBack();
    ASSERT_TRUE(book.readable);
    EXPECT_EQ(cell(book, "J2"), longText.left(xl::kCellTextLimit));
    // CR LF and tab within the limit come back unchanged.
    EXPECT_EQ(cell(book, "G2"), q("改行\r\nと\tタブ"));
}

// A failed export says so, keeps the earlier workbook as it was and leaves no part behind.
class FailedExportTest : public SpreadsheetExportTest {
protected:
    void SetUp() override {
        open({R{q("A01"), q("佐藤")}});
        // The first export writes a one-row workbook whose bytes the failure tests compare
        // against.
        exportNow();
        QFile earlier(workbookPath());
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        before = earlier.readAll();
        // Enough rows that the sheet cannot be written in a few kilobytes.
        open({R{q("A01"), q("佐藤")}});
        // The Records is dropped while rows are inserted straight into the file, then rebuilt with
        // its cursor reopened.
        records.reset();
        // The recursive query counts i from 1 to 99 and inserts A0101 to A0199, so the family
        // holds 100 rows.
        file->execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\") "
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                        "WHERE i < 99) SELECT printf('A01%02d', i), '佐藤', '名前' || i FROM n"));
        records = std::make_unique<Records>(*file);
        records->openRecords(Records::kTableSource);
    }
    QString failure() {
        try {
            exportNow();
        } catch (const xl::ExportError& error) {
            // Returns the ExportError's message, or "<no error>" when the export finishes, which
            // no expected message equals.
            return error.message();
        }
        return q("<no error>");
    }
    void expectEarlierWorkbookKept() {
        QFile kept(workbookPath());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // The bytes must equal those read in SetUp, so a partly written or replaced workbook fails
        // here.
        EXPECT_TRUE(kept.readAll() == before) << "the earlier workbook changed";
        EXPECT_EQ(otherFiles(), QStringList{xl::kWorkbookName});
    }
    QByteArray before;
};

TEST_F(FailedExportTest, DiskFullWhileWriting) {
    // Every file of this process stops growing at 8 KiB, as on a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit limited = old;
    // 8192 bytes is too little for the 100-row sheet, so the export fails partway.
    limited.rlim_cur = 8192;
    setrlimit(RLIMIT_FSIZE, &limited);
    const QString message = failure();
    // The old limit is restored right after the export, before the checks read files.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_TRUE(message.startsWith(q("「登録出力.xlsx」を書き込めませんでした。")))
        << message.toStdString();
    expectEarlierWorkbookKept();
}

TEST_F(FailedExportTest, OpenInTheSpreadsheetProgram) {
    // A hidden lock file beside the workbook and named after it; the export is expected to take it
    // as the workbook being open in a spreadsheet program.
    const QString lock = family.folder() + q(".~lock.登録出力.xlsx#");
    QFile lockFile(lock);
    ASSERT_TRUE(lockFile.open(QIODevice::WriteOnly));
    lockFile.close();
    // The message ends with CR LF and the lock file's full path.
    EXPECT_EQ(failure(), q("「登録出力.xlsx」は表計算ソフトで開かれています。表計算ソフトで閉じて"
                           "から、もう一度実行してください。\r\n") +
                             lock);
    // Removed before the check, because otherFiles() lists hidden files and would see it.
    QFile::remove(lock);
    expectEarlierWorkbookKept();
}

TEST_F(SpreadsheetExportTest, AFolderInTheWorkbooksPlace) {
    open({R{q("A01"), q("佐藤")}});
    ASSERT_TRUE(QDir(family.folder()).mkdir(xl::kWorkbookName));
    QString message;
    try {
        exportNow();
    } catch (const xl::ExportError& error) {
        message = error.message();
    }
    // The message ends with the family folder's path, and the folder itself is left standing.
    EXPECT_EQ(message, q("「登録出力.xlsx」を書き込めませんでした。\r\n同じ名前のフォルダーがあり"
                         "ます。\r\n") +
                           family.folder());
    EXPECT_TRUE(QFileInfo(workbookPath()).isDir());
    EXPECT_EQ(otherFiles(), QStringList{xl::kWorkbookName});
}

} // namespace

namespace {

std::vector<R> manyRows(int count) {
    std::vector<R> rows;
    for (int i = 0; i < count; ++i) {
        // Codes are A01 plus the index padded to four digits: i = 7 gives A010007, and i = 1999
        // gives A011999.
        rows.push_back(
            {q("A01") + QString::number(i).rightJustified(4, u'0'), q("佐藤"), q("名%1").arg(i)});
    }
    return rows;
}

TEST_F(SpreadsheetExportTest, ProgressGrowsThroughTheRowsAndThePacking) {
    open(manyRows(2000));
    std::vector<qint64> reported;
    const xl::Outcome outcome =
        xl::writeWorkbook(*records, family.folder(), q("SATO"), [&](qint64 done, qint64 total) {
            // The callback sees a total of 1000 in every report, whatever the row count.
            EXPECT_EQ(total, 1000);
            reported.push_back(done);
            // Returning true lets the export go on.
            return true;
        });
    EXPECT_EQ(outcome.rows, 2000);
    // At least three reports, never falling and never past the total; all 2000 rows are written,
    // making 2001 rows with the header.
    ASSERT_GE(reported.size(), 3U);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_LE(reported.back(), 1000);
    EXPECT_EQ(readBack().lastRow, 2001);
}

TEST_F(SpreadsheetExportTest, StoppingKeepsTheEarlierWorkbookAndLeavesNothingBehind) {
    open(manyRows(2000));
    exportNow();
    QFile earlier(workbookPath());
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QByteArray before = earlier.readAll();
    earlier.close();
    // The callback returns done < stopAt, so the export stops at the first report with done of at
    // least 1, or of at least 400.
    for (const qint64 stopAt : {1, 400}) {
        SCOPED_TRACE(stopAt);
        // Stopping surfaces as WorkCancelled, not as an ExportError.
        EXPECT_THROW(xl::writeWorkbook(*records, family.folder(), q("SATO"),
                                       [&](qint64 done, qint64) { return done < stopAt; }),
                     WorkCancelled);
        EXPECT_EQ(otherFiles(), QStringList{xl::kWorkbookName});
        QFile after(workbookPath());
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before);
    }
}

} // namespace

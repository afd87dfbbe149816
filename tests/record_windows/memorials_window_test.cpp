/*
 * Tests the window that lists a year's memorial rites for a family read from a fixture file. The
 * fixture builds three people, opens their file, wraps it in Records, and hands the window a
 * function returning those rows, along with a kinship cache and fake prompt and desktop services.
 * The tests read table cells, replace the static calendar-file chooser with a lambda, and check
 * printed PDFs through the pdftotext and pdftoppm command-line tools.
 */
#include "ui/records/memorials_window.h"

#include "family/kinship_cache.h"
#include "records/memorial_fixture.h"
#include "support/fake_prompter.h"
#include "support/qt_printers.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// A page above 0 limits the text to that one page through -f and -l. The output name "-" sends the
// text to standard output, which is read after waiting up to a minute.
QString pdfText(const QString& path, int page = 0) {
    QProcess text;
    QStringList arguments;
    if (page > 0) {
        arguments << q("-f") << QString::number(page) << q("-l") << QString::number(page);
    }
    text.start(q("pdftotext"), arguments << path << q("-"));
    text.waitForFinished(60000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// 一郎 (A01) died on 12 March 2000, his son 二郎 on 29 February 2024, 花子 lives.
class MemorialsWindowTest : public ::testing::Test {
protected:
    MemorialsWindowTest()
        : family({{"A01",
                   "佐藤",
                   "一郎",
                   {{"性別", "男"},
                    {"生年月日", "大正9年5月1日"},
                    {"没年月日", "平成12年3月12日"},
                    {"戒名", "釈一道"}}},
                  {"A0101",
                   "佐藤",
                   "二郎",
                   {{"性別", "男"}, {"生年月日", "1950/3/1"}, {"没年月日", "2024/2/29"}}},
                  {"A0102", "佐藤", "花子", {{"性別", "女"}, {"生年月日", "1955/1/1"}}}}),
          file(FamilyFile::openForReading(family.path())), rows(file),
          window([this] { return &rows; }, kinship, UiServices{prompter, desktop}) {
        // Pinning the year keeps the expected rows independent of today's date.
        window.showYear(2026);
        window.show();
    }
    // The chooser is a static hook, so it is cleared to stop a lambda that captured this test's
    // locals from reaching later tests.
    void TearDown() override { MemorialsWindow::chooseCalendarFile = nullptr; }

    QStringList tableRow(int row) {
        auto* table = window.findChild<QTableWidget*>(q("memorialsTable"));
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            cells.append(table->item(row, column)->text());
        }
        return cells;
    }
    void click(const char* name) { window.findChild<QPushButton*>(q(name))->click(); }

    MemorialFixture family;
    FamilyFile file;
    Records rows;
    KinshipCache kinship;
    FakePrompter prompter;
    FakeDesktop desktop;
    // Members are built in declaration order, so the file, rows, kinship, prompter and desktop all
    // exist before the window's constructor uses them.
    MemorialsWindow window;
    QTemporaryDir dir;
};

TEST_F(MemorialsWindowTest, AYearsRitesByDateWithTheRelationFromTheBase) {
    auto* table = window.findChild<QTableWidget*>(q("memorialsTable"));
    // The son died on 29 February 2024; counting 2024 as the first year, 2026 is his third-year
    // rite (三回忌), shown on 28 February because 2026 has no 29th. The father died in 2000, so 2026
    // is his twenty-seventh (二十七回忌).
    ASSERT_EQ(table->rowCount(), 2);
    // From the top person, 一郎.
    EXPECT_EQ(tableRow(0), (QStringList{q("2月28日（土）"), q("三回忌"), q("佐藤 二郎"), q("息子"),
                                        q("2024/2/29"), QString()}));
    EXPECT_EQ(tableRow(1), (QStringList{q("3月12日（木）"), q("二十七回忌"), q("佐藤 一郎"),
                                        q("本人"), q("平成12年3月12日"), q("釈一道")}));
    saveScreenshot(&window, q("memorials_window"));
    // Relations are recomputed from the new base, so the son becomes 本人 and the father 父.
    window.setBase(family.id("A0101"));
    EXPECT_EQ(tableRow(0)[3], q("本人"));
    EXPECT_EQ(tableRow(1)[3], q("父"));
    // Another year, by the year box as a user types it.
    window.findChild<QSpinBox*>(q("memorialsYear"))->setValue(2024);
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(tableRow(0)[1], q("初七日"));
    EXPECT_EQ(tableRow(1)[1], q("四十九日"));
    window.findChild<QSpinBox*>(q("memorialsYear"))->setValue(2028);
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_FALSE(window.findChild<QPushButton*>(q("memorialsCalendar"))->isEnabled());
    EXPECT_TRUE(window.findChild<QPushButton*>(q("memorialsRegister"))->isEnabled());
}

TEST_F(MemorialsWindowTest, TheCalendarFileIsWrittenWhereTheUserChoseOrNotAtAll) {
    QString offered;
    QString chosen = dir.filePath(q("法要.ics"));
    // The hook stands in for the save dialog: it records the suggested path and returns chosen,
    // where an empty string counts as a cancel.
    MemorialsWindow::chooseCalendarFile = [&](QWidget*, const QString& suggested) {
        offered = suggested;
        return chosen;
    };
    click("memorialsCalendar");
    EXPECT_TRUE(offered.endsWith(q("/佐藤家_法要_2026.ics"))) << offered.toStdString();
    QFile written(chosen);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray calendar = written.readAll();
    EXPECT_TRUE(calendar.startsWith("BEGIN:VCALENDAR\r\n"));
    EXPECT_EQ(calendar.count("BEGIN:VEVENT"), 2);
    // Lines end in CRLF as iCalendar requires, and each event is an all-day date; here it is the
    // son's rite on 20260228.
    EXPECT_TRUE(calendar.contains("DTSTART;VALUE=DATE:20260228\r\n"));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].startsWith(q("2026年の法要 2 件を [ ")));

    // Cancelled: nothing written, nothing told.
    chosen.clear();
    click("memorialsCalendar");
    EXPECT_EQ(prompter.messages.size(), 1);

    // A folder that is not there: told why, nothing left behind.
    chosen = dir.filePath(q("ない/法要.ics"));
    click("memorialsCalendar");
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages[1].startsWith(q("カレンダーのファイルを書き出せませんでした。")))
        << prompter.messages[1].toStdString();
    // The failed write into a missing folder leaves no partial file. Listing hidden files as well
    // shows that no temporary file stayed beside the first export.
    EXPECT_FALSE(QFile::exists(chosen));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{q("法要.ics")});
}

TEST_F(MemorialsWindowTest, TheListAndTheDeathRegisterPrintToPdf) {
    // The fake desktop is given the path each PDF is written to, and records the name it was
    // offered.
    desktop.pdfPath = dir.filePath(q("list.pdf"));
    click("memorialsPrint");
    const QString list = pdfText(desktop.pdfPath);
    for (const char* text : {"佐藤家", "2026年の法要", "三回忌", "二十七回忌", "釈一道"}) {
        EXPECT_TRUE(list.contains(q(text))) << text;
    }
    desktop.pdfPath = dir.filePath(q("register.pdf"));
    click("memorialsRegister");
    EXPECT_TRUE(desktop.proposedPdf.endsWith(q("/佐藤家_過去帳.pdf")));
    ASSERT_TRUE(QFile::exists(desktop.pdfPath));
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(u'\n').toStdString();
    // 一郎 on the page of the 12th; 二郎 on the 29th's.
    EXPECT_TRUE(pdfText(desktop.pdfPath, 12).contains(u'釈'));
    EXPECT_FALSE(pdfText(desktop.pdfPath, 29).contains(u'釈'));
    EXPECT_TRUE(pdfText(desktop.pdfPath, 29).contains(u'二'));
    QProcess render;
    // Renders page 12 at 50 dpi into one PNG with no page-number suffix, next to the other
    // screenshots.
    render.start(q("pdftoppm"),
                 {q("-png"), q("-r"), q("50"), q("-f"), q("12"), q("-l"), q("12"), q("-singlefile"),
                  desktop.pdfPath, QStringLiteral(KEIFUNA_SCREENSHOT_DIR "/death_register_day12")});
    ASSERT_TRUE(render.waitForFinished(60000));
    EXPECT_EQ(render.exitCode(), 0);
}

} // namespace

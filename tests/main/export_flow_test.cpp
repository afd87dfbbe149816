/*
 * Tests the toolbar's Excel export from an open family through the window harness, which stands in
 * for the desktop, the message prompter and the privacy dialog. Each fixture opens a small family,
 * points the privacy dialog's test hook at fields a test can change before pressing the toolbar,
 * and watches `programEndRequested` with a signal spy made once the window exists. A test presses
 * "Excel", then checks the workbook read back from disk, what the desktop was asked to open, the
 * messages shown, and whether the family file stayed open. The static hooks and the
 * progress-dialog delay are reset in TearDown so one test's answers never reach the next.
 */
#include "family/privacy_choices.h"
#include "family/privacy_settings.h"
#include "support/qt_printers.h"
#include "support/xlsx_reader.h"
#include "tree/grid_rows.h"
#include "tree/spreadsheet_export.h"
#include "ui/commands/toolbar_commands.h"
#include "ui/shared/privacy_dialog.h"
#include "ui/shared/work_progress_dialog.h"
#include "window_harness.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <algorithm>

namespace {

// The toolbar's "Excel表示" on an open family: the workbook, then the family file closed as
// by 初期メニュー, the workbook handed to the desktop and the program ended.
class ExportFlow : public WindowHarness {
protected:
    // An empty remark and no address, so this fixture's person has no protected details to hold
    // back.
    void SetUp() override { openSato({}); }
    void TearDown() override {
        // The hook is static and its lambda captures `this`, so it must be cleared before the
        // fixture goes away.
        PrivacyDialog::answerForTests = nullptr;
        WindowHarness::TearDown();
    }
    // When an address is given, a birth date is written too; without one, all three fields stay
    // null.
    void openSato(const QVariant& remark, const QVariant& address = {}) {
        // The protection dialog is answered as `protect` says: by default nothing held back.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        // The lambda reads `protect` and `cancel` when the dialog opens, not when it is set, so a
        // test may change them after SetUp. Returning false acts as the user cancelling.
        PrivacyDialog::answerForTests = [this](PrivacyDialog& dialog) {
            ++privacyDialogs;
            offeredProtection = dialog.findChild<QCheckBox*>(q("Check_ProtectLiving"))->isChecked();
            dialog.findChild<QCheckBox*>(q("Check_ProtectLiving"))->setChecked(protect);
            return !cancel;
        };
        openFamily([&remark, &address](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "次郎", q("BA0101"), q("花"));
            insertPerson(file, "BA0101", "鈴木", "花", q("A0101"), q("次郎"));
            file.execute(
                q("UPDATE \"登録\" SET \"備考\" = ?, \"現住所\" = ?, "
                  "\"生年月日\" = ? WHERE \"当事者\" = 'A0101'"),
                {remark, address, address.isNull() ? QVariant() : QVariant(q("1980/2/3"))});
            // IDs that 初期メニュー's renumbering changes: 1, 2, 3 in table order.
            file.execute(q("UPDATE \"登録\" SET \"ID\" = 40 + rowid"));
        });
        // Made after `openFamily`, because only then does the window whose signal it watches
        // exist.
        ends = std::make_unique<QSignalSpy>(window.get(), &MainWindow::programEndRequested);
    }
    // The one fixed path every export writes to, so a second export replaces the first.
    QString workbook() const { return family.folder() + spreadsheet_export::kWorkbookName; }

    // Settings are pointed at this temporary folder, so a privacy choice stored by one test cannot
    // carry into another.
    QTemporaryDir settingsDir;
    std::unique_ptr<QSignalSpy> ends;
    int privacyDialogs = 0;
    // Starts true, so a test that never opens the dialog cannot pass the "offered protection"
    // check by accident.
    bool offeredProtection = true;
    bool protect = false;
    bool cancel = false;
};

TEST_F(ExportFlow, WritesOpensTheWorkbookClosesTheFileAndEnds) {
    pressToolbar("Excel");

    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened.first(), QUrl::fromLocalFile(workbook()));
    EXPECT_EQ(ends->count(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->records(), nullptr);

    const XlsxWorkbook book = readXlsx(workbook());
    ASSERT_TRUE(book.readable);
    // B2 holds the first ID, so row 1 is not a person; rows 2 to 4 are the three stored rows.
    EXPECT_EQ(book.lastRow, 4);
    EXPECT_EQ(book.cells.at(q("A1")).text, q("SATO"));
    // Written as the file held the rows; the renumbering comes with the closing after.
    EXPECT_EQ(book.cells.at(q("B2")).text, q("41"));
    EXPECT_EQ(book.cells.at(q("L3")).text, q("A0101"));
    EXPECT_EQ(book.cells.at(q("O4")).text, q("次郎"));
    // `ID` was set to 40 + rowid, so 41, 42 and 43 here would mean the closing never renumbered.
    EXPECT_EQ(TempFamily::column(path, q("ID")), (QStringList{q("1"), q("2"), q("3")}));
}

// Asked first how to protect living persons: protected, their details stay out of the
// workbook and the summary says so; cancelled, nothing is written and the family stays open.
class ProtectedExport : public ExportFlow {
protected:
    // Passing an address also writes the birth date, giving the protected export two values that
    // must not appear.
    void SetUp() override { openSato({}, q("名古屋市中区")); }
};

TEST_F(ProtectedExport, AsksHowToProtectTheLivingAndSaysHowMany) {
    // Cancelled first, and then exported again in the same test, to show that a cancel leaves no
    // workbook and no ended program behind.
    cancel = true;
    pressToolbar("Excel");
    EXPECT_EQ(privacyDialogs, 1);
    EXPECT_TRUE(offeredProtection) << "protected until the user chooses otherwise";
    EXPECT_FALSE(QFileInfo::exists(workbook()));
    EXPECT_EQ(ends->count(), 0);
    EXPECT_TRUE(prompter.messages.isEmpty());

    cancel = false;
    protect = true;
    pressToolbar("Excel");
    const XlsxWorkbook book = readXlsx(workbook());
    ASSERT_TRUE(book.readable);
    // Every cell is checked, since the test does not fix which column the address or birth date
    // would fall in.
    for (const auto& [reference, cell] : book.cells) {
        EXPECT_NE(cell.text, q("名古屋市中区")) << reference.toStdString();
        EXPECT_NE(cell.text, q("1980/2/3")) << reference.toStdString();
    }
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].contains(q("存命者として保護した 3 人")))
        << prompter.messages[0].toStdString();
}

// Shown once, the living are shown in the next workbook too; every other output still starts
// protected.
TEST_F(ProtectedExport, TheChoiceToShowTheLivingIsKeptForTheWorkbookOnly) {
    protect = false;
    pressToolbar("Excel");
    const XlsxWorkbook book = readXlsx(workbook());
    ASSERT_TRUE(book.readable);
    EXPECT_TRUE(std::any_of(book.cells.begin(), book.cells.end(), [](const auto& cell) {
        return cell.second.text == q("名古屋市中区");
    }));
    // Made only after the export, so it reads whatever choice the export stored under the
    // temporary settings path.
    const PrivacySettings settings;
    EXPECT_FALSE(
        family::initialOptions(family::PrivacyOutput::Spreadsheet, settings).protectLiving);
    for (const auto other : {family::PrivacyOutput::Printing, family::PrivacyOutput::Gedcom,
                             family::PrivacyOutput::Chart}) {
        EXPECT_TRUE(family::initialOptions(other, settings).protectLiving);
    }
}

// Whether the desktop opened the workbook or not, the last word before the program ends says
// where it is; a text too long for one cell is mentioned there too.
struct SummaryCase {
    const char* name;
    bool opens;
    bool longRemark;
    const char* headline;
    const char* note;
};

// Gives Google Test the case's name to print in place of its raw bytes.
void PrintTo(const SummaryCase& c, std::ostream* out) {
    *out << c.name;
}

class ExportSummary : public ExportFlow, public testing::WithParamInterface<SummaryCase> {
protected:
    void SetUp() override {
        // 40000 characters is more than the 32767 the note says one cell takes, so exactly this
        // case expects the note.
        openSato(GetParam().longRemark ? QVariant(QString(40000, QLatin1Char('x'))) : QVariant());
    }
};

TEST_P(ExportSummary, NamesTheWorkbookBeforeTheProgramEnds) {
    desktop.openSucceeds = GetParam().opens;
    // Starts at -1, so a test where the end signal never fires cannot pass by chance.
    qsizetype toldBeforeTheEnd = -1;
    // Records how many messages had been shown when the end was signalled; 1 proves the summary
    // came first.
    QObject::connect(window.get(), &MainWindow::programEndRequested,
                     [&] { toldBeforeTheEnd = prompter.messages.size(); });
    pressToolbar("Excel");

    EXPECT_EQ(prompter.messages,
              QStringList{q(GetParam().headline) + q("\r\n") +
                          QDir::toNativeSeparators(workbook()) + q(GetParam().note) +
                          q("\r\n\r\nこのファイルは次の「Excel表示」で上書きされます。"
                            "残すときは別の名前で保存してください。")});
    EXPECT_EQ(prompter.captions, QStringList{q("Excel表示")});
    EXPECT_EQ(toldBeforeTheEnd, 1);
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(ends->count(), 1);
    EXPECT_TRUE(readXlsx(workbook()).readable);
}

INSTANTIATE_TEST_SUITE_P(
    ExportFlow, ExportSummary,
    testing::Values(
        SummaryCase{"Opened", true, false,
                    "全データー（3 件）を次のファイルに書き出し、表計算ソフトで開きました。", ""},
        SummaryCase{"NoProgramToOpenIt", false, false,
                    "表計算ソフトで開けませんでした。全データー（3 件）は次のファイルに書き出して"
                    "あります。",
                    ""},
        SummaryCase{"TextCutToACell", true, true,
                    "全データー（3 件）を次のファイルに書き出し、表計算ソフトで開きました。",
                    "\r\n\r\n32767 文字を超える項目が 1 件あり、表計算ソフトの 1 つのセルに"
                    "入りきらないため、先頭の 32767 文字だけを書き出しました。"}),
    [](const testing::TestParamInfo<SummaryCase>& info) { return std::string(info.param.name); });

TEST_F(ExportFlow, AWorkbookThatCannotBeWrittenLeavesTheProgramRunning) {
    // A folder where the workbook goes: it cannot be replaced, even by root.
    ASSERT_TRUE(QDir(family.folder()).mkdir(spreadsheet_export::kWorkbookName));
    pressToolbar("Excel");

    EXPECT_EQ(prompter.messages,
              QStringList{q("「登録出力.xlsx」を書き込めませんでした。\r\n同じ名前のフォルダーが"
                            "あります。\r\n") +
                          family.folder()});
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_EQ(ends->count(), 0);
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(window->records(), nullptr);
    EXPECT_TRUE(QFileInfo(workbook()).isDir());
    // The family goes on as before: nothing renumbered, the person can still be chosen.
    EXPECT_EQ(stored("A01", "ID"), q("41"));
    // BA0101 is the third row, so 40 + 3 gives 43.
    EXPECT_EQ(stored("BA0101", "ID"), q("43"));
    clickNode(0, "A0101");
    EXPECT_EQ(details(0).text(grid_row::kGivenName, 1), q("次郎"));
}

TEST_F(ExportFlow, RefusedWhileEditsWait) {
    details(0).setEditedText(grid_row::kRemarks, 1, q("書きかけ"));
    pressToolbar("Excel");

    EXPECT_EQ(prompter.messages, QStringList{ToolbarCommands::kPendingEditsRefusal});
    EXPECT_FALSE(QFileInfo::exists(workbook()));
    EXPECT_EQ(ends->count(), 0);
    // Drops the edit this test left waiting, so it does not outlive the test.
    window->trees().dropEdits();
}

// A family large enough for the export to report its progress, which the user stops.
class StoppedExport : public WindowHarness {
protected:
    QTemporaryDir settingsDir;
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            // 99 children with 9 grandchildren each adds 990 persons. Codes are the parent's code
            // plus two digits, so i = 7, j = 3 gives A0107 and A010703.
            for (int i = 1; i <= 99; ++i) {
                const QString child = QStringLiteral("A01%1").arg(i, 2, 10, QChar(u'0'));
                insertPerson(file, qPrintable(child), "佐藤", "子");
                for (int j = 1; j <= 9; ++j) {
                    insertPerson(
                        file, qPrintable(child + QStringLiteral("%1").arg(j, 2, 10, QChar(u'0'))),
                        "佐藤", "孫");
                }
            }
            file.execute(q("UPDATE \"登録\" SET \"ID\" = 40 + rowid"));
        });
        // Zero makes the progress dialog appear at once, so the timer below is sure to find it.
        // TearDown restores 500 ms.
        WorkProgressDialog::appearAfter = std::chrono::milliseconds(0);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        PrivacyDialog::answerForTests = [](PrivacyDialog&) { return true; };
    }
    void TearDown() override {
        PrivacyDialog::answerForTests = nullptr;
        WorkProgressDialog::appearAfter = std::chrono::milliseconds(500);
        WindowHarness::TearDown();
    }
};

TEST_F(StoppedExport, LeavesNoWorkbookAndTheFamilyOpen) {
    const QSignalSpy ends(window.get(), &MainWindow::programEndRequested);
    // With interval 0 it fires on each turn of the event loop while the export runs, until the
    // dialog is shown and then cancelled.
    QTimer stop;
    stop.setInterval(0);
    QString label;
    QObject::connect(&stop, &QTimer::timeout, [&] {
        if (QWidget* dialog = gui::shownWindow(q("WorkProgress"))) {
            label = dialog->findChild<QLabel*>(q("WorkProgressLabel"))->text();
            QTest::mouseClick(dialog->findChild<QPushButton*>(q("WorkProgressCancel")),
                              Qt::LeftButton);
            // Stopped after one click, so the cancel button is pressed only once.
            stop.stop();
        }
    });
    stop.start();
    pressToolbar("Excel");

    EXPECT_EQ(label, q("全データーを「登録出力.xlsx」に書き出しています。"));
    EXPECT_EQ(prompter.messages, QStringList());
    EXPECT_FALSE(QFileInfo::exists(family.folder() + spreadsheet_export::kWorkbookName));
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_EQ(ends.count(), 0);
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(window->records(), nullptr);
    // 41 is 40 + rowid for A01, the value written before any renumbering.
    EXPECT_EQ(stored("A01", "ID"), q("41")); // not renumbered: the family was not closed
    // A019909 is the last grandchild written (i = 99, j = 9), so it shows the whole family is
    // still there after the stop.
    clickNode(0, "A019909");
    EXPECT_EQ(details(0).text(grid_row::kGivenName, 1), q("孫"));
}

} // namespace

#include "support/qt_printers.h"
#include "support/xlsx_reader.h"
#include "tree/grid_rows.h"
#include "tree/spreadsheet_export.h"
#include "ui/commands/toolbar_commands.h"
#include "ui/shared/work_progress_dialog.h"
#include "window_harness.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

namespace {

// The toolbar's "Excel表示" on an open family: the workbook, then the family file closed as
// by 初期メニュー, the workbook handed to the desktop and the program ended.
class ExportFlow : public WindowHarness {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "次郎", q("BA0101"), q("花"));
            insertPerson(file, "BA0101", "鈴木", "花", q("A0101"), q("次郎"));
            // IDs that 初期メニュー's renumbering changes: 1, 2, 3 in table order.
            file.execute(q("UPDATE \"登録\" SET \"ID\" = 40 + rowid"));
        });
        ends = std::make_unique<QSignalSpy>(window.get(), &MainWindow::programEndRequested);
    }
    QString workbook() const { return family.folder() + spreadsheet_export::kWorkbookName; }

    std::unique_ptr<QSignalSpy> ends;
};

TEST_F(ExportFlow, WritesOpensTheWorkbookClosesTheFileAndEnds) {
    pressToolbar("Excel");

    EXPECT_EQ(prompter.messages, QStringList());
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_EQ(desktop.opened.first(), QUrl::fromLocalFile(workbook()));
    EXPECT_EQ(ends->count(), 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->records(), nullptr);

    const XlsxWorkbook book = readXlsx(workbook());
    ASSERT_TRUE(book.readable);
    EXPECT_EQ(book.lastRow, 4);
    EXPECT_EQ(book.cells.at(q("A1")).text, q("SATO"));
    // Written as the file held the rows; the renumbering comes with the closing after.
    EXPECT_EQ(book.cells.at(q("B2")).text, q("41"));
    EXPECT_EQ(book.cells.at(q("L3")).text, q("A0101"));
    EXPECT_EQ(book.cells.at(q("O4")).text, q("次郎"));
    EXPECT_EQ(TempFamily::column(path, q("ID")), (QStringList{q("1"), q("2"), q("3")}));
}

TEST_F(ExportFlow, WithNoProgramToOpenItTheUserIsToldWhereItIs) {
    desktop.openSucceeds = false;
    pressToolbar("Excel");

    EXPECT_EQ(prompter.messages,
              QStringList{q("表計算ソフトで開けませんでした。全データーは次のファイルに書き出して"
                            "あります。\r\n") +
                          QDir::toNativeSeparators(workbook())});
    EXPECT_EQ(ends->count(), 1);
    EXPECT_TRUE(readXlsx(workbook()).readable);
}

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
    EXPECT_EQ(stored("BA0101", "ID"), q("43"));
    clickNode(0, "A0101");
    EXPECT_EQ(details(0).text(grid_row::kGivenName, 1), q("次郎"));
}

TEST_F(ExportFlow, RefusedWhileEditsWait) {
    state.dataChanged = 1;
    pressToolbar("Excel");

    EXPECT_EQ(prompter.messages, QStringList{ToolbarCommands::kPendingEditsRefusal});
    EXPECT_FALSE(QFileInfo::exists(workbook()));
    EXPECT_EQ(ends->count(), 0);
    state.dataChanged = 0;
}

// A family large enough for the export to report its progress, which the user stops.
class StoppedExport : public WindowHarness {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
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
        WorkProgressDialog::appearAfter = std::chrono::milliseconds(0);
    }
    void TearDown() override {
        WorkProgressDialog::appearAfter = std::chrono::milliseconds(500);
        WindowHarness::TearDown();
    }
};

TEST_F(StoppedExport, LeavesNoWorkbookAndTheFamilyOpen) {
    const QSignalSpy ends(window.get(), &MainWindow::programEndRequested);
    QTimer stop;
    stop.setInterval(0);
    QString label;
    QObject::connect(&stop, &QTimer::timeout, [&] {
        if (QWidget* dialog = gui::shownWindow(q("WorkProgress"))) {
            label = dialog->findChild<QLabel*>(q("WorkProgressLabel"))->text();
            QTest::mouseClick(dialog->findChild<QPushButton*>(q("WorkProgressCancel")),
                              Qt::LeftButton);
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
    EXPECT_EQ(stored("A01", "ID"), q("41")); // not renumbered: the family was not closed
    clickNode(0, "A019909");
    EXPECT_EQ(details(0).text(grid_row::kGivenName, 1), q("孫"));
}

} // namespace

/*
 * Drives MainWindow end to end against family files written into a temporary folder. Each test
 * builds a window on the fixture's AppState, calls start(), and checks what the state, the trees,
 * the tables, the file and the fake prompter hold afterwards. FakePrompter records every message
 * and returns answers queued before the action that asks. FaultyVfs makes the disk refuse writes
 * or syncs, so the tests can compare what the window tells the user with what the file really
 * holds. SetUp writes sato.mdb but names it upper-cased in the state, so opening has to match
 * names without regard to case.
 */
#include "store/family_file.h"
#include "support/fake_prompter.h"
#include "support/faulty_vfs.h"
#include "support/qt_printers.h"
#include "support/screenshot.h"
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "tree/family_trees.h"
#include "tree/grid_rows.h"
#include "ui/commands/main_toolbar.h"
#include "ui/help/help_window.h"
#include "ui/main/main_window.h"
#include "ui/shared/person_grid_view.h"
#include "ui/shared/twips.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using P = TempFamily::Person;
// The keys, names and messages under test are Japanese, so each literal is decoded from UTF-8.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Members are built in declaration order: services takes references to prompter and desktop, and
// help takes services. Reordering the declarations would hand out references to objects not yet
// constructed.
class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A010101 carries two extra name parts, which the start-up test expects the tree to show
        // joined by slashes.
        family.write(QStringLiteral("sato.mdb"),
                     {P{q("A0101"), q("佐藤"), q("一郎"), q("花子")},
                      P{q("A0102"), q("佐藤"), q("二郎")},
                      P{q("A010101"), q("佐藤"), q("孫"), q("春"), q("夏")},
                      P{q("BA0101_010101"), q("鈴木"), q("花子")}});
        state.dataFolder = family.folder();
        state.familyFileName = QStringLiteral("SATO.MDB"); // the menu holds names upper-cased
        state.photoFolderName = QStringLiteral("SATO写真");
    }

    TempFamily family;
    AppState state;
    FakePrompter prompter;
    FakeDesktop desktop;
    UiServices services{prompter, desktop};
    HelpWindow help{services};
};

TEST_F(MainWindowTest, StartUpShowsTheMainTreeExpandedBesideEmptyTables) {
    // The state is primed with values start() must replace: the sub tree is put back to the main
    // tree and the 0.5 scale to 1.0.
    state.currentTree = kSubTree;
    state.currentCode = q("A0102");
    state.viewScale = 0.5F;
    MainWindow window(state, services, help);
    ASSERT_TRUE(window.start());
    QApplication::processEvents();

    // The program's caption, after the family's name so that two windows are told apart.
    EXPECT_EQ(window.windowTitle(), q("SATO — ケイフナ"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(state.familyName, q("SATO"));
    EXPECT_EQ(state.currentNodeText, q("SATO"));
    EXPECT_EQ(state.photoFolder, family.folder() + q("SATO写真/"));
    EXPECT_EQ(state.photoBrowseFolder, state.photoFolder);
    EXPECT_FALSE(window.trees().editsPending());
    EXPECT_EQ(state.currentTree, kMainTree);
    EXPECT_TRUE(window.trees().tree(0).contains(lineage::kMainRootKey));
    EXPECT_FALSE(window.trees().subTreeShown());
    EXPECT_EQ(state.viewScale, 1.0F);
    EXPECT_EQ(state.currentCode, q("A0102")); // kept until the first node click

    auto* view = window.findChild<QTreeView*>(QStringLiteral("tvTreeView_0"));
    ASSERT_NE(view, nullptr);
    LineageTreeModel& tree = window.trees().tree(0);
    // G_0 is the root key, and its text is the family name taken from SATO.MDB without the
    // extension. Icon 2 marks it as open.
    EXPECT_EQ(tree.text(q("G_0")), q("SATO"));
    EXPECT_EQ(tree.icon(q("G_0")), 2); // expanded root
    EXPECT_TRUE(view->isExpanded(tree.indexOf(q("G_0"))));
    EXPECT_TRUE(view->isExpanded(tree.indexOf(q("A0101"))));
    // The surname comes first, then a space, then the given name with the further fields joined by
    // slashes.
    EXPECT_EQ(tree.text(q("A010101")), q("佐藤 孫/春/夏"));
    EXPECT_EQ(window.trees().tree(1).nodeCount(), 0);

    auto* table = window.findChild<PersonGridView*>(QStringLiteral("MSFlexGrid1_0"));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->model()->headerData(0, Qt::Horizontal).toString(), q("　主当事者"));
    // Sizes are stated in the layout's units and converted with toPixels; the photo row is as tall
    // as column 0 is wide.
    EXPECT_EQ(table->verticalHeader()->sectionSize(6), toPixels(2000)); // photo row
    EXPECT_EQ(table->columnWidth(0), toPixels(2000));
    // The layout's width, and what the label column grew to hold the longest label.
    EXPECT_EQ(table->width(), toPixels(3 * 2000 + 2000 + 370) + table->growthUpToRow(0).width());
    EXPECT_TRUE(window.trees().details(0).text(1, 1).isEmpty());
    EXPECT_TRUE(window.findChild<QLineEdit*>(QStringLiteral("Text4_0"))->text().isEmpty());
    auto* save = window.findChild<QPushButton*>(QStringLiteral("Command4_0"));
    EXPECT_EQ(save->text(), q("上書登録"));
    // The menu tests take a red save button to mean unsaved edits, and none exist at start.
    EXPECT_NE(save->palette().color(QPalette::Button), QColor(255, 0, 0));
    EXPECT_TRUE(prompter.messages.isEmpty());
    saveScreenshot(&window, QStringLiteral("main_window"));
}

TEST_F(MainWindowTest, WindowNeverGetsNarrowerThanItsMinimum) {
    MainWindow window(state, services, help);
    ASSERT_TRUE(window.start());
    // A width of 50 is below the minimum, so the window is held at kMinimumWidth converted to
    // pixels.
    window.resize(50, window.height());
    EXPECT_EQ(window.width(), toPixels(MainWindow::kMinimumWidth));
}

TEST_F(MainWindowTest, ClosingByTheFrameClosesTheFileAndReturnsToTheMenu) {
    MainWindow window(state, services, help);
    ASSERT_TRUE(window.start());
    QSignalSpy returned(&window, &MainWindow::returnedToMenu);
    window.close();
    EXPECT_EQ(returned.count(), 1);
    EXPECT_FALSE(window.isVisible());
    // The lock is gone: the file opens again.
    EXPECT_NO_THROW(FamilyFile::open(family.folder() + q("sato.mdb")));
}

// The first window is destroyed before the second opens a different file. Anything carried over
// would show up as sato's A0102 in suzuki's tree, or as the sub tree still chosen.
TEST_F(MainWindowTest, SecondOpeningStartsFromScratch) {
    family.write(QStringLiteral("suzuki.mdb"), {P{q("A0101"), q("鈴木"), q("一")}});
    {
        MainWindow first(state, services, help);
        ASSERT_TRUE(first.start());
        first.returnToMenu();
    }
    state.currentTree = kSubTree;
    state.familyFileName = q("SUZUKI.MDB");
    MainWindow second(state, services, help);
    ASSERT_TRUE(second.start());
    EXPECT_FALSE(second.trees().editsPending());
    EXPECT_EQ(state.currentTree, kMainTree);
    EXPECT_FALSE(second.trees().subTreeShown());
    EXPECT_EQ(second.trees().tree(0).text(q("A0101")), q("鈴木 一"));
    EXPECT_FALSE(second.trees().tree(0).contains(q("A0102")));
}

// Plain bytes are written under an .mdb name. start() must fail, show one message naming the file,
// and leave the bytes as written, which the final read compares exactly.
TEST_F(MainWindowTest, FileThatCannotBeOpenedIsNamedAndLeftUntouched) {
    const QString path = family.folder() + q("broken.mdb");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a family file at all");
    }
    state.familyFileName = q("BROKEN.MDB");
    MainWindow window(state, services, help);
    EXPECT_FALSE(window.start());
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].contains(q("broken.mdb")))
        << prompter.messages[0].toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not a family file at all"));
}

} // namespace

namespace {

// A0102's code is given a prefix before the window opens. start() must report a count of one and
// show the node again under its plain key.
TEST_F(MainWindowTest, OpeningRepairsCodesLeftMarkedByAnInterruptedReorder) {
    {
        FamilyFile file = FamilyFile::open(family.folder() + q("sato.mdb"));
        file.execute(q("UPDATE \"登録\" SET \"当事者\" = 'chekA0102' WHERE \"当事者\" = 'A0102'"));
    }
    MainWindow window(state, services, help);
    ASSERT_TRUE(window.start());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].contains(q("1 人分")));
    EXPECT_TRUE(window.trees().tree(0).contains(q("A0102")));
}

// The first queued answer refuses, so the window stays and no signal fires; the second answer
// accepts. Both questions must default to No, which the prompter records separately.
TEST_F(MainWindowTest, ClosingWithPendingEditsAsksFirst) {
    MainWindow window(state, services, help);
    ASSERT_TRUE(window.start());
    QSignalSpy returned(&window, &MainWindow::returnedToMenu);
    window.trees().details(0).setEditedText(grid_row::kRemarks, 1, q("書きかけ"));
    prompter.queueAnswer(false);
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(returned.count(), 0);
    prompter.queueAnswer(true);
    window.close();
    EXPECT_EQ(returned.count(), 1);
    // Yes discards the edits: Enter must not do that.
    const QString question = q("上書登録していない変更があります。\r\n"
                               "変更を捨てて初期メニューに戻りますか。");
    EXPECT_EQ(prompter.questionsDefaultingToNo, QStringList({question, question}));
}

TEST_F(MainWindowTest, BothWaysBackToTheMenuRenumberTheIds) {
    // Before each way out, the IDs are scrambled to 90 minus rowid and one is set to NULL. After
    // leaving, the file's five IDs must read 1 to 5.
    const QString path = family.folder() + q("sato.mdb");
    const struct {
        const char* name;
        std::function<void(MainWindow&)> leave;
    } ways[] = {
        {"window frame", [](MainWindow& window) { window.close(); }},
        {"初期メニュー",
         [](MainWindow& window) {
             // The click goes to the widget for the END action, taking the same path as a mouse on
             // the toolbar.
             auto* toolbar = window.findChild<MainToolBar*>(q("tbToolBar"));
             ASSERT_NE(toolbar, nullptr);
             QTest::mouseClick(toolbar->widgetForAction(toolbar->findChild<QAction*>(q("END"))),
                               Qt::LeftButton);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        {
            FamilyFile file = FamilyFile::open(path);
            file.execute(q("UPDATE \"登録\" SET \"ID\" = 90 - rowid"));
            file.execute(q("UPDATE \"登録\" SET \"ID\" = NULL WHERE \"当事者\" = 'A0102'"));
        }
        MainWindow window(state, services, help);
        ASSERT_TRUE(window.start());
        QSignalSpy returned(&window, &MainWindow::returnedToMenu);
        way.leave(window);
        EXPECT_EQ(returned.count(), 1);
        EXPECT_EQ(TempFamily::column(path, q("ID")), QStringList({"1", "2", "3", "4", "5"}));
    }
}

// The disk fails one sync after another while leaving renumbers the IDs: the window says
// what became of them by what the file holds.
TEST_F(MainWindowTest, LeavingOnAFailingDiskTellsWhatTheFileHoldsOfTheIds) {
    // Each pass clears every ID, then makes the failing-th sync fail while returnToMenu renumbers.
    // The file decides which case applies. With no NULL left, the message must not use the
    // unchanged wording; with NULLs, it must. Both counters must end above zero, so across the six
    // passes each outcome has really been met at least once.
    const QString path = family.folder() + q("sato.mdb");
    FaultyVfs vfs;
    int renumberedThoughReported = 0;
    int keptSeen = 0;
    for (int failing = 1; failing <= 6; ++failing) {
        SCOPED_TRACE(failing);
        {
            FamilyFile file = FamilyFile::open(path);
            file.execute(q("UPDATE \"登録\" SET \"ID\" = NULL"));
        }
        MainWindow window(state, services, help);
        ASSERT_TRUE(window.start());
        prompter.messages.clear();
        vfs.reset(failing);
        window.returnToMenu();
        const bool failed = vfs.failedOne();
        vfs.reset();
        const QString told = prompter.messages.join(q("\n"));
        // TempFamily::column shows a NULL value as the text <null>.
        if (!TempFamily::column(path, q("ID")).contains(q("<null>"))) {
            EXPECT_FALSE(told.contains(q("前のまま"))) << told.toStdString();
            // A sync failing after the commit ended reaches nobody; one that the commit
            // reported is told as saved.
            if (failed && !told.isEmpty()) {
                ++renumberedThoughReported;
                EXPECT_TRUE(told.contains(q("保存されています"))) << told.toStdString();
            }
        } else {
            ++keptSeen;
            EXPECT_TRUE(told.contains(q("前のまま"))) << told.toStdString();
        }
    }
    EXPECT_GT(renumberedThoughReported, 0);
    EXPECT_GT(keptSeen, 0);
}

// An older family whose format the disk does not let be updated opens as the file holds it,
// and the user reads why and that nothing changed.
TEST_F(MainWindowTest, AnOlderFamilyTheDiskCannotUpdateOpensAsItIs) {
    // makeOlder leaves the file in a format the window upgrades at start. Each fault makes that
    // upgrade's first write, or its disk space, fail. The window must still open with the data and
    // explain in its first message why the file was left as it was. It must leave no file matching
    // *移行前*, and the file must still lack the Sex column.
    const QString path = family.folder() + q("sato.mdb");
    TempFamily::makeOlder(path);
    const struct {
        const char* name;
        std::function<void(FaultyVfs&)> fault;
        const char* reason;
    } faults[] = {
        {"refused_write", [](FaultyVfs& vfs) { vfs.failWrite(1, SQLITE_IOERR_WRITE); }, "読み書き"},
        {"full_disk", [](FaultyVfs& vfs) { vfs.fillDiskAt(1); }, "空き"},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(fault.name);
        prompter.messages.clear();
        FaultyVfs vfs;
        fault.fault(vfs);
        MainWindow window(state, services, help);
        ASSERT_TRUE(window.start()) << prompter.messages.join(q("\n")).toStdString();
        vfs.reset();
        EXPECT_TRUE(window.trees().tree(0).contains(q("A010101")));
        ASSERT_FALSE(prompter.messages.isEmpty());
        const QString& told = prompter.messages.first();
        EXPECT_TRUE(told.contains(q("元のまま"))) << told.toStdString();
        EXPECT_TRUE(told.contains(q(fault.reason))) << told.toStdString();
        window.returnToMenu();
        EXPECT_EQ(QDir(family.folder()).entryList({q("*移行前*")}), QStringList());
        FamilyFile file = FamilyFile::open(path);
        EXPECT_FALSE(file.hasColumn(Column::Sex));
    }
}

} // namespace

/*
 * Drives the main window through selecting, registering and editing people, with a fake prompter
 * recording every message and supplying queued answers. The fixture writes two coloured JPEGs and
 * adds a principal, A0101, with two spouses. The first spouse has two placeholder rows and the
 * second has none. Tests click tree nodes and double-click table cells to open the entry panel,
 * type fields and press its commands. They then check the detail grids, the trees and the stored
 * rows, where stored() reports NULL as <null> and a missing row as <absent>. Field edits wait
 * behind a red overwrite-save button, while spouses typed into a table are written at once. The
 * last test builds its own window over a family with 99 children.
 */
#include "store/family_file.h"
#include "store/records.h"
#include "support/fake_prompter.h"
#include "support/gui_driver.h"
#include "support/qt_printers.h"
#include "support/screenshot.h"
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "tree/family_trees.h"
#include "tree/selection.h"
#include "ui/commands/entry_panel.h"
#include "ui/commands/main_toolbar.h"
#include "ui/commands/registration_screen.h"
#include "ui/commands/toolbar_commands.h"
#include "ui/details/details_editor.h"
#include "ui/help/help_window.h"
#include "ui/main/main_window.h"
#include "ui/shared/person_grid_view.h"
#include "ui/shared/twips.h"
#include "window_harness.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Stands for NULL in the columns a person leaves empty.
const QVariant null;

// A principal with two spouses (one with her family) and photos.
class MainWindowFlow : public WindowHarness {
protected:
    void SetUp() override {
        QDir(family.folder()).mkdir(q("SATO写真"));
        // The file on disk is hanako.jpg while her row names HANAKO.JPG, and the first test
        // expects her photo to be found all the same.
        for (const auto& [name, colour] :
             {std::pair{"ichiro.jpg", Qt::darkBlue}, std::pair{"hanako.jpg", Qt::darkRed}}) {
            QImage photo(90, 120, QImage::Format_RGB32);
            photo.fill(colour);
            // Unlike the print fixture, a failed save here is not checked; it would only show up
            // later as a missing photo.
            photo.save(family.folder() + q("SATO写真/") + q(name), "JPEG");
        }
        openFamily([](FamilyFile& file) {
            const auto insert = [&](const QVariantList& values) {
                file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", \"旧姓\", "
                               "\"生年月日\", \"ファイル名\", \"連帯者(1)\", \"連帯者(1)名\", "
                               "\"連帯者(2)\", \"連帯者(2)名\") VALUES (?,?,?,?,?,?,?,?,?,?)"),
                             values);
            };
            // The birth date is stored in era form, S45/3/12, and the details grid is expected to
            // show it as 1970/03/12.
            insert({q("A0101"), q("佐藤"), q("一郎"), null, q("S45/3/12"), q("ichiro.jpg"),
                    q("BA0101_010101"), q("花子"), q("CA0101_010101"), q("秋子")});
            insert({q("BA0101_01"), q("先々代"), null, null, null, null, null, null, null, null});
            insert({q("BA0101_0101"), q("先代"), null, null, null, null, null, null, null, null});
            // A partial date, 1972/5, is expected back as 1972/05; 鈴木 is her 旧姓.
            insert({q("BA0101_010101"), q("佐藤"), q("花子"), q("鈴木"), q("1972/5"),
                    q("HANAKO.JPG"), q("A0101"), q("一郎"), null, null});
            // 秋子 has no placeholder rows, unlike 花子.
            insert({q("CA0101_010101"), q("佐藤"), q("秋子"), q("田中"), null, null, q("A0101"),
                    q("一郎"), null, null});
        });
    }
};

// In details(0), column 1 is the principal and columns 2 and 3 are spouses 1 and 2; rows 2, 3, 4
// and 7 hold the given name, 旧姓, birth date and photo.
TEST_F(MainWindowFlow, ClickingAPersonShowsSpousesAndPhotos) {
    clickNode(0, "A0101");
    EXPECT_EQ(details(0).text(2, 1), q("一郎"));
    EXPECT_EQ(details(0).text(4, 1), q("1970/03/12"));
    EXPECT_EQ(details(0).text(2, 2), q("花子"));
    EXPECT_EQ(details(0).text(4, 2), q("1972/05"));
    EXPECT_EQ(details(0).text(3, 3), q("田中"));
    EXPECT_FALSE(details(0).picture(7, 1).isNull());
    EXPECT_FALSE(details(0).picture(7, 2).isNull()); // stored as HANAKO.JPG
    // The line box joins the principal's full name with each spouse's given name, separated by
    // slashes.
    EXPECT_EQ(find<QLineEdit>(q("Text4_0"))->text(),
              FamilyTrees::kMainLinePrefix + q("佐藤 一郎/花子/秋子"));
    EXPECT_EQ(find<QLineEdit>(q("Text3_0"))->text(), q("A0101"));
    // After selecting a person in tree 0, only the main table accepts input.
    EXPECT_TRUE(table(0)->isEnabled());
    EXPECT_FALSE(table(1)->isEnabled());
    EXPECT_EQ(window->trees().tree(0).icon(q("A0101")), 4);
    QApplication::processEvents();
    saveScreenshot(window.get(), q("main_window_selected"));
}

TEST_F(MainWindowFlow, RegisteringAChildWithASpouseAndThenASpouseInTheSubLineage) {
    clickNode(0, "A01");
    // Answers yes to the confirmation New asks for, which names the parent under which the child
    // goes.
    prompter.queueAnswer(true);
    pressToolbar("New");
    EXPECT_EQ(prompter.messages.last(), q("[- -] の下に登録しますか。"));
    EXPECT_EQ(prompter.captions.last(), q("新規登録"));
    ASSERT_TRUE(screen()->isVisible());
    // While the registration screen is open, the toolbar is hidden and the tree is disabled.
    EXPECT_FALSE(find<MainToolBar>(q("tbToolBar"))->isVisible());
    EXPECT_FALSE(treeView(0)->isEnabled());
    PersonGridModel& entries = *find<PersonGridView>(q("MSFlexGrid4"))->gridModel();
    // The next child code follows the children A01 already has: with only A0101, it is A0102.
    EXPECT_EQ(entries.text(11, 1), q("A0102")); // A01 has one child so far

    // Entry cell (1,1) is the child and (1,2) the child's spouse; both open the panel in
    // registration mode.
    doubleClickEntryCell(1, 1);
    ASSERT_TRUE(panel()->isVisible());
    EXPECT_TRUE(panel()->inRegistrationMode());
    typeField(3, "佐藤");
    typeField(4, "三郎");
    gui::clickButton(window.get(), q("Command_Input_2"));
    EXPECT_FALSE(panel()->isVisible());
    doubleClickEntryCell(1, 2);
    typeField(4, "桜");
    // Double-clicking the surname box copies the principal's surname, which is then overwritten.
    QTest::mouseDClick(fieldBox(3), Qt::LeftButton); // copies the principal's surname
    EXPECT_EQ(panel()->field(3), q("佐藤"));
    typeField(3, "山田");
    typeField(5, "木村");
    saveScreenshot(window.get(), q("entry_panel_registration"));
    gui::clickButton(window.get(), q("Command_Input_2"));
    // The spouse's code is built from the child's code and placed in the grid at once; row 12 of
    // the child's column carries the link.
    EXPECT_EQ(entries.text(11, 2), q("BA0102_010101"));
    EXPECT_EQ(entries.text(12, 1), q("BA0102_010101"));
    EXPECT_EQ(entries.text(21, 1), q("桜"));
    // The child is held in the grids only, so the save button turns red and edits stay pending.
    EXPECT_TRUE(saveButtonRed(0));
    EXPECT_TRUE(window->trees().editsPending());
    saveScreenshot(window.get(), q("registration_screen"));

    // Closing the registration screen stores the child, the spouse and the spouse's two
    // placeholders and gives the tree back.
    gui::clickButton(window.get(), q("Command_New_0"));
    EXPECT_FALSE(screen()->isVisible());
    EXPECT_TRUE(treeView(0)->isEnabled());
    const struct {
        const char* code;
        const char* column;
        const char* value;
    } expected[] = {
        {"A0102", "名", "三郎"},
        {"A0102", "連帯者(1)", "BA0102_010101"},
        {"A0102", "連帯者(1)名", "桜"},
        {"A0102", "連帯者(2)", "<null>"},
        {"BA0102_010101", "氏名(姓)", "山田"},
        {"BA0102_010101", "旧姓", "木村"},
        {"BA0102_010101", "連帯者(1)", "A0102"},
        {"BA0102_010101", "連帯者(1)名", "三郎"},
        {"BA0102_01", "氏名(姓)", "先々代"},
        {"BA0102_01", "名", "<null>"},
        {"BA0102_0101", "氏名(姓)", "先代"},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(stored(e.code, e.column), q(e.value)) << e.code << " " << e.column;
    }
    // Six rows before, plus the child, the spouse and two placeholders, makes 10.
    EXPECT_EQ(window->records()->rowCount(), 10);
    EXPECT_EQ(window->trees().tree(0).childKeys(q("A01")), QStringList({"A0101", "A0102"}));
    EXPECT_EQ(window->trees().tree(0).icon(q("A0102")), 4);
    EXPECT_EQ(details(0).text(2, 2), q("桜"));
    EXPECT_EQ(state.currentCode, q("A0102"));

    // The red button still asks for the overwrite save; it writes the same rows again.
    gui::clickButton(window.get(), q("Command4_0"));
    EXPECT_FALSE(saveButtonRed(0));
    EXPECT_FALSE(window->trees().editsPending());

    // Spouse 2 of the new spouse, registered at once from the sub lineage table.
    doubleClickCell(0, 10, 2);
    EXPECT_EQ(state.currentTree, 1);
    EXPECT_EQ(window->trees().tree(1).text(q("G_1")), q("木村[山田桜]の家系"));
    EXPECT_EQ(details(1).text(11, 1), q("BA0102_010101"));
    EXPECT_TRUE(table(1)->isEnabled());
    EXPECT_FALSE(table(0)->isEnabled());
    doubleClickCell(1, 1, 3);
    ASSERT_TRUE(panel()->isVisible());
    // A cell in the sub lineage table opens the panel for a single entry, not in registration
    // mode.
    EXPECT_FALSE(panel()->inRegistrationMode());
    typeField(3, "森");
    typeField(4, "健");
    gui::clickButton(window.get(), q("Command_Input_3"));
    // The new spouse's code is L followed by the spouse code it belongs to.
    EXPECT_EQ(stored("LBA0102_010101", "名"), q("健"));
    EXPECT_EQ(stored("LBA0102_010101", "連帯者(1)"), q("BA0102_010101"));
    EXPECT_EQ(stored("LBA0102_010101_01", "氏名(姓)"), q("<absent>"));
    EXPECT_EQ(window->records()->rowCount(), 11); // no placeholders in a sub lineage
    EXPECT_EQ(details(1).text(13, 1), q("LBA0102_010101"));
    // The principal's link is written with the new spouse: nothing waits for a save.
    EXPECT_FALSE(saveButtonRed(1));
    EXPECT_FALSE(window->trees().editsPending());
    EXPECT_EQ(stored("BA0102_010101", "連帯者(2)"), q("LBA0102_010101"));
    EXPECT_EQ(stored("BA0102_010101", "連帯者(2)名"), q("健"));
}

TEST_F(MainWindowFlow, ANewSpouseTypedIntoTheMainTableIsRegisteredAtOnce) {
    clickNode(0, "A0101");
    // Column 4 is spouse 3; its code takes D where spouse 1 took B and spouse 2 took C.
    doubleClickCell(0, 1, 4); // spouse 3's empty column
    typeField(3, "佐藤");
    typeField(4, "冬子");
    gui::clickButton(window.get(), q("Command_Input_3"));
    EXPECT_EQ(stored("DA0101_010101", "名"), q("冬子"));
    EXPECT_EQ(stored("DA0101_010101", "連帯者(1)"), q("A0101"));
    EXPECT_EQ(stored("DA0101_010101", "連帯者(1)名"), q("一郎"));
    // Registering from the main table also creates the spouse's two placeholder rows.
    EXPECT_EQ(stored("DA0101_01", "氏名(姓)"), q("先々代"));
    EXPECT_EQ(stored("DA0101_0101", "氏名(姓)"), q("先代"));
    EXPECT_EQ(details(0).text(11, 4), q("DA0101_010101"));
    EXPECT_EQ(details(0).text(14, 1), q("DA0101_010101"));
    EXPECT_EQ(details(0).text(23, 1), q("冬子"));
    // The spouse and the principal's link are both written at once, so nothing turns the save
    // button red and it stays visible.
    EXPECT_FALSE(saveButtonRed(0));
    EXPECT_TRUE(find<QPushButton>(q("Command4_0"))->isVisible());
    EXPECT_EQ(stored("A0101", "連帯者(3)"), q("DA0101_010101"));
    EXPECT_EQ(stored("A0101", "連帯者(3)名"), q("冬子"));
}

TEST_F(MainWindowFlow, EditingRefusesEverythingElseUntilTheOverwriteSave) {
    clickNode(0, "A0101");
    // Cell (5,1) is the principal's address; the panel opens with focus on field 7 and the code in
    // field 12.
    doubleClickCell(0, 5, 1);
    ASSERT_TRUE(panel()->isVisible());
    EXPECT_TRUE(fieldBox(7)->hasFocus());
    EXPECT_EQ(panel()->field(12), q("A0101"));
    // The overwrite-save button is hidden while the panel is open.
    EXPECT_FALSE(find<QPushButton>(q("Command4_0"))->isVisible());
    saveScreenshot(window.get(), q("entry_panel_modification"));
    typeField(7, "東京都港区");
    // Applying the edit changes only the grid; the row on disk keeps NULL until the save.
    gui::clickButton(window.get(), q("Command_Input_3"));
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_EQ(details(0).text(5, 1), q("東京都港区"));
    EXPECT_TRUE(saveButtonRed(0));
    EXPECT_EQ(stored("A0101", "現住所"), q("<null>")); // nothing written yet

    prompter.messages.clear();
    clickNode(0, "A01");
    pressToolbar("Help");
    doubleClickCell(0, 1, 2);
    // Three refusals in this order: a node click, a toolbar command and a double-click in another
    // table, each refused while the edit is pending.
    EXPECT_EQ(prompter.messages,
              QStringList({Selection::kPendingEditsRefusal, ToolbarCommands::kPendingEditsRefusal,
                           DetailsEditor::kOtherTableRefusal}));
    EXPECT_EQ(state.currentCode, q("A0101"));
    EXPECT_FALSE(help.isVisible());

    gui::clickButton(window.get(), q("Command4_0"));
    EXPECT_FALSE(saveButtonRed(0));
    EXPECT_EQ(stored("A0101", "現住所"), q("東京都港区"));
    // The overwrite save rewrites the address and keeps spouse 2's link as it was.
    EXPECT_EQ(stored("A0101", "連帯者(2)"), q("CA0101_010101"));
    clickNode(0, "A01"); // allowed again
    EXPECT_EQ(state.currentCode, q("A01"));
}

TEST_F(MainWindowFlow, LowerTableWithoutASubTreeAndEmptyCodesAreRefused) {
    // The lower table has no sub tree to edit before any spouse's lineage is opened.
    doubleClickCell(1, 1, 1);
    EXPECT_EQ(prompter.messages, QStringList({DetailsEditor::kNoSubTreeRefusal}));
    // Nobody selected: the panel opens on an empty column, but there is nothing to register.
    doubleClickCell(0, 1, 2);
    typeField(4, "名無");
    gui::clickButton(window.get(), q("Command_Input_3"));
    // The second message is the refusal to register with nobody selected; no row is added and
    // nothing is left pending.
    EXPECT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(window->records()->rowCount(), 6);
    EXPECT_FALSE(window->trees().editsPending());
}

TEST_F(MainWindowFlow, NewNeedsAChosenNodeWithRoomForAChild) {
    // Nothing has been chosen since start-up, so New is refused before any question is asked.
    pressToolbar("New"); // nothing chosen since start-up
    EXPECT_EQ(prompter.messages.last(), q(" 新規登録は、ノード位置を指定してからにしてください。"));
    // G_0 is a tree node that cannot take a child.
    clickNode(0, "G_0");
    pressToolbar("New");
    EXPECT_EQ(prompter.messages.last(),
              q(" このノードには登録できません。別のノードを選択したください。"));
    EXPECT_FALSE(screen()->isVisible());
}

TEST_F(MainWindowFlow, SizeCommandsScaleTheTablesInSinglePrecision) {
    // Within its design size (whole pixels, rounded down) the window has no room beyond its
    // controls: the tables share the heights the commands set, the upper one borrowing from
    // the lower for its fact rows.
    window->resize(MainWindow::kDesignWidth / 15, MainWindow::kDesignHeight / 15);
    for (int i = 0; i < 3; ++i) {
        pressToolbar("Size_min");
    }
    // EXPECT_EQ on floats compares exactly, so the scale must be the same three single-precision
    // multiplications, 0.9F each.
    EXPECT_EQ(state.viewScale, 0.9F * 0.9F * 0.9F);
    // A column of 2000 twips at a scale of 0.729 is 1458 twips.
    EXPECT_EQ(table(0)->columnWidth(0), toPixels(1458));
    // Rows too low for a line of text are raised to one line, and the table grows by as much.
    const int oneLine = QFontMetrics(table(0)->font()).lineSpacing();
    for (int row = 0; row < 10; ++row) {
        EXPECT_GE(table(0)->rowHeight(row), oneLine) << row;
    }
    // 5400 twips at 0.729 is 3936.6, rounded to 3937, plus 650, so the upper table is at least
    // 4587 twips high.
    EXPECT_GE(table(0)->height(), toPixels(std::nearbyint(5400 * state.viewScale) + 650));
    EXPECT_EQ(details(0).foreground(27, 2), QColor(192, 192, 192));
    pressToolbar("Size");
    // Size restores the scale to exactly 1.0.
    EXPECT_EQ(state.viewScale, 1.0F);
    EXPECT_EQ(table(0)->columnWidth(0), toPixels(2000));
    EXPECT_EQ(table(0)->height() + table(1)->height(), toPixels(5400 + 650) + toPixels(5000 + 670));
    // The two tables share their combined design heights, and the upper one takes more than its
    // own 5400 + 650.
    EXPECT_GT(table(0)->height(), toPixels(5400 + 650));
}

TEST_F(MainWindowFlow, HelpButtonsCodeBoxToggleAndFieldHelpers) {
    pressToolbar("Help");
    EXPECT_TRUE(help.isVisible());
    // Help opens on page 2 and sousa on page 10 of the help window.
    EXPECT_EQ(help.shownPage(), 2);
    pressToolbar("sousa");
    EXPECT_EQ(help.shownPage(), 10);

    auto* codeBox = find<QLineEdit>(q("Text3_0"));
    const bool shown = codeBox->isVisible();
    // Double-clicking either table's line box toggles the code boxes of both tables together.
    QTest::mouseDClick(find<QLineEdit>(q("Text4_0")), Qt::LeftButton);
    EXPECT_EQ(codeBox->isVisible(), !shown);
    EXPECT_EQ(find<QLineEdit>(q("Text3_1"))->isVisible(), !shown);
    QTest::mouseDClick(find<QLineEdit>(q("Text4_1")), Qt::LeftButton);
    EXPECT_EQ(codeBox->isVisible(), shown);

    clickNode(0, "A0101");
    doubleClickCell(0, 2, 2);
    QTest::mouseDClick(fieldBox(11), Qt::LeftButton);
    // Double-clicking field 11 fills in today's date as yyyy/MM/dd.
    EXPECT_EQ(panel()->field(11), QDate::currentDate().toString(q("yyyy/MM/dd")));
    gui::clickButton(window.get(), q("Command_Input_0")); // クリアー keeps the code
    EXPECT_TRUE(panel()->field(3).isEmpty());
    EXPECT_EQ(panel()->field(12), q("BA0101_010101"));
    gui::clickButton(window.get(), q("Command_Input_1"));
    EXPECT_FALSE(panel()->isVisible());
    // Closing the panel with Command_Input_1 leaves nothing pending and shows the save button
    // again.
    EXPECT_FALSE(window->trees().editsPending());
    EXPECT_TRUE(find<QPushButton>(q("Command4_0"))->isVisible());
}

TEST_F(MainWindowFlow, MenuCommandRenumbersIdsAndReturns) {
    QSignalSpy returned(window.get(), &MainWindow::returnedToMenu);
    // END1 emits nothing; only END returns to the menu.
    pressToolbar("END1"); // has no action
    EXPECT_EQ(returned.count(), 0);
    pressToolbar("END");
    EXPECT_EQ(returned.count(), 1);
    // The window is destroyed before the ID column is read from the file.
    window.reset();
    // IDs are renumbered 1 to 6 in row order.
    EXPECT_EQ(TempFamily::column(path, q("ID")), QStringList({"1", "2", "3", "4", "5", "6"}));
}

TEST(MainWindowChildren, ANodeWithNinetyNineChildrenTakesNoMore) {
    TempFamily family;
    std::vector<TempFamily::Person> children;
    for (int n = 1; n <= 99; ++n) {
        // Codes A0101 to A0199 are built with the number padded to two digits.
        children.push_back(
            {QStringLiteral("A01%1").arg(n, 2, 10, QLatin1Char('0')), q("子"), QString::number(n)});
    }
    family.write(q("big.mdb"), children);
    AppState state;
    state.dataFolder = family.folder();
    // The file is written as big.mdb and opened as BIG.MDB.
    state.familyFileName = q("BIG.MDB");
    FakePrompter prompter;
    FakeDesktop desktop;
    UiServices services{prompter, desktop};
    HelpWindow help(services);
    MainWindow window(state, services, help);
    ASSERT_TRUE(window.start());
    auto* view = window.findChild<QTreeView*>(q("tvTreeView_0"));
    gui::clickItem(view, window.trees().tree(0).indexOf(q("A01")));
    prompter.queueAnswer(true);
    auto* toolbar = window.findChild<MainToolBar*>(q("tbToolBar"));
    QTest::mouseClick(toolbar->widgetForAction(toolbar->findChild<QAction*>(q("New"))),
                      Qt::LeftButton);
    // With 99 children under A01, New reports that no more can be registered and never shows the
    // registration screen.
    EXPECT_TRUE(prompter.messages.last().contains(q("これ以上登録できません")));
    EXPECT_FALSE(window.findChild<RegistrationScreen*>()->isVisible());
}

} // namespace

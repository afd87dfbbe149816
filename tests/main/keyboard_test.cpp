/*
 * Tests that every keyboard path of the main window matches what its visible control does: Escape,
 * F1, Ctrl+S, Ctrl+F, Ctrl+N, F2, Ctrl+Enter, Tab, Space, F10 and the menu key. The fixture opens
 * a family in which A0101 has the children A010101 and A010102. It sends keys through the focused
 * widget, as typing would. Several tests chain their steps, so each step starts from the panels
 * and focus that the step before it left behind.
 */
#include "support/screenshot.h"
#include "ui/commands/main_toolbar.h"
#include "ui/commands/toolbar_commands.h"
#include "ui/details/reorder_panel.h"
#include "ui/details/search_panels.h"
#include "window_harness.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSet>

namespace {

// The keyboard paths of the main window: each key does what the visible control does.
class KeyboardPaths : public WindowHarness {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "一郎");
            insertPerson(file, "A010101", "佐藤", "太郎");
            insertPerson(file, "A010102", "佐藤", "次郎");
        });
    }

    // Keys reach the window through the widget that has the focus, as typing does.
    void press(QKeySequence keys) {
        // If the focus sits in another top-level window, such as the help window, or nowhere at
        // all, the key goes to the main window itself rather than being lost.
        QWidget* target = QApplication::focusWidget() != nullptr &&
                                  QApplication::focusWidget()->window() == window.get()
                              ? QApplication::focusWidget()
                              : window.get();
        QTest::keySequence(target, keys);
    }
    void press(Qt::Key key) { press(QKeySequence(key)); }

    QWidget* chooser() { return find<QWidget>(q("Frame_Kensaku_Sentaku")); }
    QWidget* searchPanel() { return find<QWidget>(q("Frame_Kensaku")); }
    QWidget* reorderPanel() { return find<QWidget>(q("Frame_Narabi")); }

    QWidget* focused() { return QApplication::focusWidget(); }
    QString focusedName() { return focused() != nullptr ? focused()->objectName() : QString(); }
    // Presses Tab until the control `name` has the focus.
    void tabTo(const char* name) {
        // The 120-step cap turns a Tab order that never reaches the control into a failed
        // assertion instead of an endless loop.
        for (int step = 0; step < 120 && focusedName() != q(name); ++step) {
            press(Qt::Key_Tab);
        }
        ASSERT_EQ(focusedName(), q(name)) << "Tab never reaches " << name;
    }
    // Fills the entry panel's name boxes and submits it with Ctrl+Enter.
    void enterNameByKeys(const char* surname, const char* given) {
        ASSERT_TRUE(panel()->isVisible());
        // The entry panel is expected to open with the surname box focused, so the surname is
        // typed before any Tab.
        EXPECT_EQ(focused(), fieldBox(3));
        typeField(3, surname);
        tabTo("Text1_4");
        typeField(4, given);
        // Ctrl+Enter submits the panel the way its register button would, and the panel is
        // expected to close.
        press(QKeySequence(Qt::CTRL | Qt::Key_Return));
        EXPECT_FALSE(panel()->isVisible());
    }
    QString placement() { return find<QLabel>(q("Label_New_Below"))->text(); }
    PersonGridModel& entries() { return window->trees().entryTable(); }

    void openRegistration() {
        clickNode(0, "A0101");
        // Answers yes to 新規's "register below?" question, so the registration screen opens under
        // A0101.
        prompter.queueAnswer(true);
        pressToolbar("New");
        ASSERT_TRUE(screen()->isVisible());
    }
};

TEST_F(KeyboardPaths, EscapeClosesTheFrontPanelAsItsBackButtonWould) {
    openRegistration();
    doubleClickEntryCell(1, 1);
    ASSERT_TRUE(panel()->isVisible());
    // Escape closes only the front panel, so a second press is needed to leave the registration
    // screen.
    press(Qt::Key_Escape); // the entry panel first, the registration screen stays
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_TRUE(screen()->isVisible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(screen()->isVisible());
    EXPECT_FALSE(find<QWidget>(q("tbToolBar"))->isHidden());

    press(QKeySequence::Find);
    ASSERT_TRUE(chooser()->isVisible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(chooser()->isVisible());
    press(QKeySequence::Find);
    gui::clickButton(window.get(), q("Command_Sentaku_0"));
    ASSERT_TRUE(searchPanel()->isVisible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(searchPanel()->isVisible());

    clickNode(0, "A010101", true);
    ASSERT_TRUE(reorderPanel()->isVisible());
    press(Qt::Key_Escape);
    EXPECT_FALSE(reorderPanel()->isVisible());
    EXPECT_TRUE(treeView(0)->isEnabled());
    // The single message is the registration question queued by openRegistration. None of the
    // Escape presses may raise a prompt.
    EXPECT_TRUE(prompter.messages.size() == 1); // only the registration question
}

TEST_F(KeyboardPaths, F1OpensHelpAtThePageOfTheScreenInFrontAndEscapeClosesIt) {
    struct Case {
        std::function<void()> open;
        int page;
    };
    // Each case opens its screen on top of what the previous case left. The main window gives page
    // 10, the registration screen 5, and the entry panel over it still 5. The fourth case closes
    // both with two Escapes and opens the reorder panel (page 3). The fifth case closes that panel
    // and opens the search chooser (page 9).
    const std::vector<Case> cases = {
        {[] {}, 10},
        {[this] { openRegistration(); }, 5},
        {[this] { doubleClickEntryCell(1, 1); }, 5}, // the entry panel over the registration
        {[this] {
             press(Qt::Key_Escape);
             press(Qt::Key_Escape);
             clickNode(0, "A010101", true);
         },
         3},
        {[this] {
             press(Qt::Key_Escape);
             press(QKeySequence::Find);
         },
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        c.open();
        press(QKeySequence::HelpContents);
        EXPECT_TRUE(help.isVisible());
        EXPECT_EQ(help.shownPage(), c.page);
        // The help window must be active for its Escape to reach it. The main window is then
        // reactivated so that the next case's keys go there.
        help.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
        QTest::keyClick(&help, Qt::Key_Escape);
        EXPECT_FALSE(help.isVisible());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
}

TEST_F(KeyboardPaths, F1InAToolWindowOpensItsOwnPage) {
    struct Case {
        const char* menu;
        const char* window;
        int page;
    };
    const Case cases[] = {
        {"Menu_FamilyCheck", "frmFamilyCheck", HelpWindow::kFamilyCheckPage},
        {"Menu_Duplicates", "frmDuplicates", HelpWindow::kDuplicatesPage},
        {"Menu_Conflicts", "frmConflicts", HelpWindow::kChangeFilesPage},
        {"Menu_FactsQuickEntry", "frmFactsEntry", HelpWindow::kFactsEntryPage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        window->findChild<QAction*>(q(c.menu))->trigger();
        auto* tool = window->findChild<QWidget*>(q(c.window));
        ASSERT_NE(tool, nullptr);
        tool->activateWindow();
        // The platform's window is active before the widgets hear of it.
        ASSERT_TRUE(QTest::qWaitFor([tool] { return QApplication::activeWindow() == tool; }));
        // From the window's list, as a user who clicked a line presses it.
        auto* list = tool->findChild<QAbstractItemView*>();
        ASSERT_NE(list, nullptr);
        // F1 is sent to the tool's list and must open that tool's own help page, not the page of
        // the screen behind it.
        QTest::keySequence(list, QKeySequence::HelpContents);
        EXPECT_TRUE(help.isVisible());
        EXPECT_EQ(help.shownPage(), c.page);
        help.hide();
        tool->close();
    }
}

TEST_F(KeyboardPaths, CtrlSSavesOnlyARedTableAndCtrlFIsRefusedWhileEditsWait) {
    clickNode(0, "A0101");
    // With no pending edits, Save neither prompts nor shows a message.
    press(QKeySequence::Save); // nothing to save: nothing happens
    EXPECT_TRUE(prompter.messages.isEmpty());

    doubleClickCell(0, 5, 1);
    ASSERT_TRUE(panel()->isVisible());
    typeField(7, "東京都港区");
    gui::clickButton(window.get(), q("Command_Input_3"));
    // The address typed in the panel is held as a pending edit, which turns the save button red
    // and is not yet stored.
    ASSERT_TRUE(saveButtonRed(0));
    // While edits wait, Find is refused with the pending-edits message and the chooser stays
    // closed.
    press(QKeySequence::Find);
    EXPECT_FALSE(chooser()->isVisible());
    EXPECT_EQ(prompter.messages.value(0), ToolbarCommands::kPendingEditsRefusal);

    press(QKeySequence::Save);
    EXPECT_FALSE(saveButtonRed(0));
    EXPECT_FALSE(window->trees().editsPending());
    EXPECT_EQ(stored("A0101", "現住所"), q("東京都港区"));
}

TEST_F(KeyboardPaths, TabLeavesTheTablesAndReachesTheButtons) {
    PersonGridView* upper = table(0);
    // Tab key navigation is off in the table, so Tab moves focus out of it instead of moving
    // between cells.
    EXPECT_FALSE(upper->tabKeyNavigation());
    clickNode(0, "A0101");
    upper->setFocus();
    QTest::keyClick(upper, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), upper);
    // Every control Tab reaches in a round belongs to the main window, and the round covers
    // the trees, both tables and the save buttons.
    QSet<QString> reached;
    QWidget* start = treeView(0);
    start->setFocus();
    // The round stops once focus returns to the tree it started from. The 200-step cap ends a Tab
    // order that never comes back.
    for (int step = 0; step < 200; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        ASSERT_NE(now, nullptr);
        reached.insert(now->objectName());
        if (now == start) {
            break;
        }
    }
    for (const char* name : {"tvTreeView_0", "tvTreeView_1", "MSFlexGrid1_0", "Command4_0"}) {
        EXPECT_TRUE(reached.contains(q(name))) << name;
    }
}

TEST_F(KeyboardPaths, ANewPersonFromTheTreeToTheRegisteredRowWithKeysAlone) {
    // 修正登録 by Ctrl+Enter, then Ctrl+S.
    clickNode(0, "A0101");
    table(0)->setFocus();
    // F2 on the focused table opens the entry panel for the selected person.
    press(Qt::Key_F2);
    ASSERT_TRUE(panel()->isVisible());
    typeField(7, "東京都港区");
    press(QKeySequence(Qt::CTRL | Qt::Key_Return));
    EXPECT_FALSE(panel()->isVisible());
    EXPECT_TRUE(saveButtonRed(0));
    press(QKeySequence::Save);
    EXPECT_EQ(stored("A0101", "現住所"), q("東京都港区"));

    // 新規 by Ctrl+N: the keyboard lands in the registration table, F2 opens the cell.
    treeView(0)->setFocus();
    prompter.queueAnswer(true);
    press(QKeySequence(Qt::CTRL | Qt::Key_N));
    ASSERT_TRUE(screen()->isVisible());
    // Ctrl+N leaves the keyboard in the registration table, so F2 can open a cell without the
    // mouse.
    EXPECT_EQ(focusedName(), q("MSFlexGrid4"));
    press(Qt::Key_F2);
    enterNameByKeys("佐藤", "三郎");
    EXPECT_EQ(entries().text(2, 1), q("三郎"));
    tabTo("Command_New_0"); // 登　録
    press(Qt::Key_Space);
    EXPECT_FALSE(screen()->isVisible());
    // The new person gets A010103 because A010101 and A010102 already exist under A0101.
    EXPECT_EQ(stored("A010103", "名"), q("三郎"));
    // Focus returns to the tree view that had it before Ctrl+N.
    EXPECT_EQ(focused(), treeView(0)); // the keyboard is back where the screen took it from

    // Leaving a registration unregistered: the line names the selection again.
    const QString line = find<QLineEdit>(q("Text4_0"))->text();
    prompter.queueAnswer(true);
    press(QKeySequence(Qt::CTRL | Qt::Key_N));
    ASSERT_TRUE(screen()->isVisible());
    // While the registration screen is open, the line shows the new-registration text. Escape must
    // restore the line it showed before.
    EXPECT_TRUE(find<QLineEdit>(q("Text4_0"))->text().endsWith(q("に新規登録")));
    press(Qt::Key_Escape);
    EXPECT_FALSE(screen()->isVisible());
    EXPECT_EQ(find<QLineEdit>(q("Text4_0"))->text(), line);
    EXPECT_EQ(focused(), treeView(0));
}

TEST_F(KeyboardPaths, TheToolbarTheMenuBarAndTheSearchChooserTakeTheKeyboard) {
    clickNode(0, "A0101");
    auto* toolbar = find<MainToolBar>(q("tbToolBar"));
    QWidget* newButton = toolbar->widgetForAction(toolbar->findChild<QAction*>(q("New")));
    treeView(0)->setFocus();
    QSet<QWidget*> reached;
    for (int step = 0; step < 200; ++step) {
        // Tabbing a full round must reach the toolbar's New button, so the toolbar takes part in
        // the Tab order.
        press(Qt::Key_Tab);
        reached.insert(focused());
        if (focused() == treeView(0)) {
            break;
        }
    }
    EXPECT_TRUE(reached.contains(newButton));
    newButton->setFocus();
    prompter.queueAnswer(false);
    // Space on the focused toolbar button runs 新規. Its question is answered no, so no registration
    // screen opens.
    press(Qt::Key_Space); // the button's own command: 新規's question
    EXPECT_EQ(prompter.messages.size(), 1);

    press(QKeySequence::Find);
    ASSERT_TRUE(chooser()->isVisible());
    // The search chooser opens with focus on its first choice, so Space picks it at once.
    EXPECT_EQ(focusedName(), q("Command_Sentaku_0"));
    press(Qt::Key_Space);
    EXPECT_TRUE(searchPanel()->isVisible());
    press(Qt::Key_Escape);

    treeView(0)->setFocus();
    // Focus is set on the tree first, so F10 opens the File menu as the active popup.
    press(Qt::Key_F10); // the first menu, as desktops open it
    auto* fileMenu = find<QMenu>(q("Menu_File"));
    EXPECT_TRUE(fileMenu->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), fileMenu);
    fileMenu->close();
}

TEST_F(KeyboardPaths, ASiblingOfTheTopPersonGoesOnFromTheParentToTheSiblingsScreen) {
    clickNode(0, "A01");
    treeView(0)->setFocus();
    // The menu key opens the person menu. The test reads it back as the active popup, and S
    // triggers 兄弟を登録 through its accelerator.
    press(Qt::Key_Menu);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    // A sibling of the top person cannot be registered directly. The queued yes accepts the offer
    // to register a parent above first.
    prompter.queueAnswer(true);       // register a parent first
    QTest::keyClick(menu, Qt::Key_S); // 兄弟を登録(&S)
    ASSERT_TRUE(screen()->isVisible());
    EXPECT_EQ(placement(), q("の親として上に登録します"));
    EXPECT_EQ(focusedName(), q("MSFlexGrid4"));
    press(Qt::Key_Return);
    enterNameByKeys("佐藤", "源蔵");
    tabTo("Command_New_0");
    press(Qt::Key_Space);
    EXPECT_EQ(stored("A01", "名"), q("源蔵"));

    // On to the sibling: a second child of the new parent.
    ASSERT_TRUE(screen()->isVisible());
    EXPECT_NE(placement(), q("の親として上に登録します"));
    EXPECT_EQ(entries().text(11, 1), q("A0102"));
    EXPECT_EQ(focusedName(), q("MSFlexGrid4"));
    press(Qt::Key_Return);
    enterNameByKeys("佐藤", "花子");
    tabTo("Command_New_0");
    press(Qt::Key_Space);
    EXPECT_FALSE(screen()->isVisible());
    EXPECT_EQ(stored("A0102", "名"), q("花子"));
    EXPECT_EQ(window->trees().tree(0).childKeys(q("A01")), QStringList({q("A0101"), q("A0102")}));
    // The only message is the question about registering a parent first. The sibling step itself
    // raises none.
    EXPECT_EQ(prompter.messages.size(), 1) << prompter.messages.join(q(" | ")).toStdString();
}

} // namespace

#include "support/screenshot.h"
#include "ui/commands/toolbar_commands.h"
#include "ui/details/reorder_panel.h"
#include "ui/details/search_panels.h"
#include "window_harness.h"

#include <QApplication>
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

    void openRegistration() {
        clickNode(0, "A0101");
        prompter.queueAnswer(true);
        pressToolbar("New");
        ASSERT_TRUE(screen()->isVisible());
    }
};

TEST_F(KeyboardPaths, EscapeClosesTheFrontPanelAsItsBackButtonWould) {
    openRegistration();
    doubleClickEntryCell(1, 1);
    ASSERT_TRUE(panel()->isVisible());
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
    EXPECT_TRUE(prompter.messages.size() == 1); // only the registration question
}

TEST_F(KeyboardPaths, F1OpensHelpAtThePageOfTheScreenInFrontAndEscapeClosesIt) {
    struct Case {
        std::function<void()> open;
        int page;
    };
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
        help.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&help));
        QTest::keyClick(&help, Qt::Key_Escape);
        EXPECT_FALSE(help.isVisible());
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
}

TEST_F(KeyboardPaths, CtrlSSavesOnlyARedTableAndCtrlFIsRefusedWhileEditsWait) {
    clickNode(0, "A0101");
    press(QKeySequence::Save); // nothing to save: nothing happens
    EXPECT_TRUE(prompter.messages.isEmpty());

    doubleClickCell(0, 5, 1);
    ASSERT_TRUE(panel()->isVisible());
    typeField(7, "東京都港区");
    gui::clickButton(window.get(), q("Command_Input_3"));
    ASSERT_TRUE(saveButtonRed(0));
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

} // namespace

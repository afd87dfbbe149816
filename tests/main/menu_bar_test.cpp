/*
 * Checks the main window's menu bar, shortcuts and context menu by keys alone, on a four-person
 * family that WindowHarness writes. Keys are sent to the focused widget so they pass through the
 * same shortcut handling as typing. The helpers move the tree's highlight with arrow keys and make
 * an unsaved edit through the entry panel. The tests check the menu titles, that each visible
 * toolbar command has a menu entry with its expected keys and no key is bound twice, and that
 * shortcuts keep the toolbar's refusals. They also check that Ctrl+Q asks about pending edits, and
 * that the menu key, Enter and F2 reach the same actions as the mouse.
 */
#include "ui/commands/toolbar_commands.h"
#include "ui/details/reorder_panel.h"
#include "window_harness.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>

namespace {

// The menu bar and the keyboard's ways into the commands, driven by keys alone.
class MenuBarPaths : public WindowHarness {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            // A0101 refers to A0101_01, which the context-menu test later finds listed in the
            // spouse submenu as 佐藤 花子.
            insertPerson(file, "A0101", "佐藤", "一郎", q("A0101_01"), q("花子"));
            insertPerson(file, "A0101_01", "佐藤", "花子");
            insertPerson(file, "A010101", "佐藤", "太郎");
            insertPerson(file, "A010102", "佐藤", "次郎");
        });
    }

    // Keys reach the window through the widget that has the focus, as typing does.
    void press(QKeySequence keys) {
        // The window is used when the focus is absent or in another top-level window, since a
        // widget there would fire that window's shortcuts instead.
        QWidget* focus = QApplication::focusWidget();
        QTest::keySequence(
            focus != nullptr && focus->window() == window.get() ? focus : window.get(), keys);
    }
    QAction* menuEntry(const char* command) {
        return window->findChild<QAction*>(q("Menu_") + q(command));
    }
    // Moves the tree's highlight to `key` with the arrow keys, from the top.
    void keyToNode(int tree, const char* key) {
        // The loop presses Home, then at most 20 Down keys; the assertion fails the test if the
        // key is still not reached.
        QTreeView* view = treeView(tree);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Home);
        for (int step = 0;
             step < 20 && window->trees().tree(tree).keyAt(view->currentIndex()) != q(key);
             ++step) {
            QTest::keyClick(view, Qt::Key_Down);
        }
        ASSERT_EQ(window->trees().tree(tree).keyAt(view->currentIndex()), q(key));
    }
    // The helper double-clicks row 5, column 1 of the upper table to open the entry panel, types
    // into field 7 and confirms. The quit test later reads that typed value back from the file,
    // and the red save button proves the edit is unsaved.
    void makePendingEdit() {
        keyToNode(0, "A0101");
        doubleClickCell(0, 5, 1);
        ASSERT_TRUE(panel()->isVisible());
        typeField(7, "東京都港区");
        gui::clickButton(window.get(), q("Command_Input_3"));
        ASSERT_TRUE(saveButtonRed(0));
    }
};

TEST_F(MenuBarPaths, EveryShownToolbarCommandHasAMenuEntryWithMnemonicAndItsKeys) {
    auto* bar = find<QMenuBar>(q("MainMenuBar"));
    ASSERT_NE(bar, nullptr);
    QStringList titles;
    for (QAction* menu : bar->actions()) {
        titles.append(menu->text());
    }
    EXPECT_EQ(titles, QStringList({q("ファイル(&F)"), q("編集(&E)"), q("表示(&V)"), q("人物(&P)"),
                                   q("ツール(&T)"), q("共有(&R)"), q("ヘルプ(&H)")}));

    auto* toolbar = find<QToolBar>(q("tbToolBar"));
    // Separators and hidden toolbar actions are skipped. Each remaining action must have an entry
    // named Menu_ plus its own object name, with a (& mnemonic in its text.
    for (QAction* button : toolbar->actions()) {
        if (button->isSeparator() || !button->isVisible()) {
            continue;
        }
        SCOPED_TRACE(button->objectName().toStdString());
        QAction* entry = menuEntry(button->objectName().toUtf8().constData());
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->text().contains(q("(&"))) << entry->text().toStdString();
    }

    // These are the exact shortcut lists per command, in order, and an empty list means the entry
    // has no key.
    const std::vector<std::pair<const char*, QList<QKeySequence>>> keys = {
        {"New", {QKeySequence(Qt::CTRL | Qt::Key_N), QKeySequence(Qt::Key_Insert)}},
        {"Dele", {QKeySequence(Qt::Key_Delete)}},
        {"Key_Save", {QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {"Undo", {QKeySequence(Qt::CTRL | Qt::Key_Z)}},
        {"Redo",
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}},
        {"Search", {QKeySequence(Qt::CTRL | Qt::Key_F)}},
        {"print", {QKeySequence(Qt::CTRL | Qt::Key_P)}},
        {"END", {QKeySequence(Qt::CTRL | Qt::Key_W)}},
        {"Quit", {QKeySequence(Qt::CTRL | Qt::Key_Q)}},
        {"Size", {QKeySequence(Qt::CTRL | Qt::Key_0)}},
        {"Size_min", {QKeySequence(Qt::CTRL | Qt::Key_Minus)}},
        {"Key_Help", {QKeySequence(Qt::Key_F1)}},
        {"EditPerson", {QKeySequence(Qt::Key_F2)}},
        {"About", {}},
        {"Excel", {}},
        {"SyncNow", {QKeySequence(Qt::Key_F5)}},
        {"ShareFamily", {}},
    };
    for (const auto& [command, expected] : keys) {
        SCOPED_TRACE(command);
        QAction* entry = menuEntry(command);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->shortcuts(), expected);
    }
    // No key is claimed twice in the window, which would leave both claims dead.
    QList<QKeySequence> seen;
    // Every QAction in the window counts, whether it lives in a menu or on the toolbar.
    for (QAction* action : window->findChildren<QAction*>()) {
        for (const QKeySequence& key : action->shortcuts()) {
            EXPECT_FALSE(seen.contains(key)) << key.toString().toStdString();
            seen.append(key);
        }
    }
}

TEST_F(MenuBarPaths, ShortcutsRunTheToolbarCommandsWithTheirGuards) {
    // Insert on A010101 must ask the same question as 新規, and answering No leaves the entry screen
    // hidden. Each Ctrl+Minus then multiplies the scale by 0.9F, and Ctrl+0 restores 1.
    keyToNode(0, "A010101");
    prompter.queueAnswer(false);
    press(QKeySequence(Qt::Key_Insert)); // asks, as 新規 does
    EXPECT_EQ(prompter.messages.value(0), q("[佐藤 太郎] の下に登録しますか。"));
    EXPECT_FALSE(screen()->isVisible());

    const float before = state.viewScale;
    press(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    const float shrunk = state.viewScale;
    EXPECT_FLOAT_EQ(shrunk, before * 0.9F);
    press(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    EXPECT_FLOAT_EQ(state.viewScale, shrunk * 0.9F);
    press(QKeySequence(Qt::CTRL | Qt::Key_0));
    EXPECT_EQ(state.viewScale, 1.0F);

    // With edits waiting every toolbar command is refused, by key as by button.
    makePendingEdit();
    prompter.messages.clear();
    for (const QKeySequence& key :
         {QKeySequence(Qt::CTRL | Qt::Key_N), QKeySequence(Qt::CTRL | Qt::Key_P),
          QKeySequence(Qt::CTRL | Qt::Key_0), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        SCOPED_TRACE(key.toString().toStdString());
        window->activateWindow();
        press(key);
        EXPECT_EQ(prompter.messages.value(0), ToolbarCommands::kPendingEditsRefusal);
        prompter.messages.clear();
    }
    EXPECT_TRUE(window->isVisible());

    // While a panel hides the toolbar, its commands' keys do nothing at all.
    press(QKeySequence(Qt::CTRL | Qt::Key_S));
    ASSERT_FALSE(saveButtonRed(0));
    keyToNode(0, "A0101");
    prompter.queueAnswer(true);
    press(QKeySequence(Qt::CTRL | Qt::Key_N));
    ASSERT_TRUE(screen()->isVisible());
    prompter.messages.clear();
    press(QKeySequence(Qt::CTRL | Qt::Key_F));
    press(QKeySequence(Qt::Key_Delete));
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_FALSE(find<QWidget>(q("Frame_Kensaku_Sentaku"))->isVisible());
}

TEST_F(MenuBarPaths, QuitAsksAboutPendingEditsAndSavesDiscardsOrStays) {
    // Cancel keeps the program running with the edit unsaved. Discard ends it without storing, and
    // Save ends it with the address stored.
    struct Case {
        Prompter::PendingEdits answer;
        bool ends;
        const char* storedAddress;
    };
    const Case cases[] = {
        {Prompter::PendingEdits::Cancel, false, "<null>"},
        {Prompter::PendingEdits::Discard, true, "<null>"},
        {Prompter::PendingEdits::Save, true, "東京都港区"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        // Once a case has ended the program, the window is dropped before the file is deleted, and
        // SetUp writes a fresh family for the next case.
        if (!window->isVisible()) { // the program ended: the next case on a fresh family
            window.reset();
            ASSERT_TRUE(QFile::remove(path));
            SetUp();
        }
        makePendingEdit();
        QSignalSpy ends(window.get(), &MainWindow::programEndRequested);
        prompter.queuePendingEditsAnswer(c.answer);
        press(QKeySequence(Qt::CTRL | Qt::Key_Q));
        EXPECT_EQ(ends.size(), c.ends ? 1 : 0);
        // An ended program has let go of the file; a running one still holds it.
        const QString address = c.ends ? [&] {
            FamilyFile file = FamilyFile::open(path);
            FamilyFile::Statement read(
                file, q("SELECT \"現住所\" FROM \"登録\" WHERE \"当事者\" = 'A0101'"));
            EXPECT_TRUE(read.step());
            const QVariant value = read.column(0);
            return value.isNull() ? q("<null>") : value.toString();
        }()
                                       : stored("A0101", "現住所");
        EXPECT_EQ(address, q(c.storedAddress));
        // The spy still counts from this case, so a single end signal shows that only the second
        // Ctrl+Q ended the program.
        if (!c.ends) {
            EXPECT_TRUE(saveButtonRed(0));
            // Saved by hand, the next Ctrl+Q asks nothing.
            press(QKeySequence(Qt::CTRL | Qt::Key_S));
            press(QKeySequence(Qt::CTRL | Qt::Key_Q));
            EXPECT_EQ(ends.size(), 1);
        }
    }
}

TEST_F(MenuBarPaths, TheMenuKeyOnANodeOffersItsCommandsAndEnterOrF2OpenTheEntryPanel) {
    keyToNode(0, "A0101");
    QMenu* shown = nullptr;
    // The menu key and Shift+F10 must both open the node's popup. Captions are compared with the
    // (& mnemonic cut off.
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        QTest::keySequence(treeView(0), key);
        shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(shown, nullptr) << key.toString().toStdString();
        QStringList captions;
        for (QAction* action : shown->actions()) {
            if (action->isVisible() && !action->isSeparator()) {
                captions.append(action->text().section(QLatin1Char('('), 0, 0));
            }
        }
        EXPECT_EQ(captions, QStringList({q("新規"), q("兄弟を登録"), q("上に親を登録"), q("変更"),
                                         q("削除"), q("並び換え"), q("配偶者の系図"),
                                         q("この人から見た続柄"), q("この人の戸籍")}));
        shown->close();
    }
    // The spouse's family, by keys in the menu.
    QTest::keyClick(treeView(0), Qt::Key_Menu);
    shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr);
    QMenu* spouses = shown->findChild<QMenu*>(q("Menu_SpouseFamily"));
    ASSERT_NE(spouses, nullptr);
    // aboutToShow is emitted by hand because the submenu's entries appear only then, and the
    // submenu is never opened on screen here.
    Q_EMIT spouses->aboutToShow();
    ASSERT_EQ(spouses->actions().size(), 1);
    EXPECT_TRUE(spouses->actions().first()->text().contains(q("佐藤 花子")));
    shown->close();

    // 並び換え from the menu opens the reorder panel for the node, as a right click does.
    menuEntry("Reorder")->trigger();
    EXPECT_TRUE(find<QWidget>(q("Frame_Narabi"))->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(find<QWidget>(q("Frame_Narabi"))->isVisible());

    // Enter on a cell of the table does what a double-click does; so does F2.
    PersonGridView* upper = table(0);
    // Enter and F2 on cell (5,1) must each open the entry panel without producing any message.
    upper->setFocus();
    upper->setCurrentIndex(details(0).indexAt(5, 1));
    QTest::keyClick(upper, Qt::Key_Return);
    ASSERT_TRUE(panel()->isVisible());
    press(QKeySequence(Qt::Key_Escape));
    EXPECT_FALSE(panel()->isVisible());
    upper->setFocus();
    press(QKeySequence(Qt::Key_F2));
    EXPECT_TRUE(panel()->isVisible());
    EXPECT_TRUE(prompter.messages.isEmpty());
}

} // namespace

#include "app/app_controller.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/fake_prompter.h"
#include "support/gui_driver.h"
#include "support/screenshot.h"
#include "tree/app_state.h"
#include "tree/family_trees.h"
#include "ui/main/main_window.h"
#include "ui/menu/menu_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Counts the mouse presses any widget receives, to show that a flow needed none.
class MouseWatch : public QObject {
public:
    MouseWatch() { QApplication::instance()->installEventFilter(this); }
    int presses = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick) {
            ++presses;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The whole program from the menu screen on, with the keyboard alone: no mouse event is sent.
class KeyboardOnly : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir(startDir.path()).mkpath(q("DataBase")));
        const QString path = startDir.path() + q("/DataBase/佐藤家.mdb");
        FamilyFile::writeTemplate(path);
        FamilyFile file = FamilyFile::open(path);
        file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\") VALUES "
                       "('A0101', '佐藤', '一郎'), ('A0102', '佐藤', '二郎')"));
        state.dataFolder = startDir.path();
        ASSERT_TRUE(app.start());
    }

    // The widget with the keyboard focus in the active window; keys go to it, as typing does.
    static QWidget* focus() {
        QWidget* widget = QApplication::focusWidget();
        return widget != nullptr ? widget : QApplication::activeWindow();
    }
    static void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(focus(), static_cast<Qt::Key>(k), modifiers);
    }
    static void keys(const QKeySequence& sequence) { QTest::keySequence(focus(), sequence); }

    // Presses Tab until the control `name` has the focus; fails when a round never reaches it.
    static void tabTo(const char* name) {
        for (int step = 0; step < 120; ++step) {
            if (focus() != nullptr && focus()->objectName() == q(name)) {
                return;
            }
            key(Qt::Key_Tab);
        }
        FAIL() << "Tab never reaches " << name;
    }

    MainWindow& window() { return *app.mainWindow(); }
    QString selectedKey(int tree) {
        auto* view = window().findChild<QTreeView*>(QStringLiteral("tvTreeView_%1").arg(tree));
        return window().trees().tree(tree).keyAt(view->currentIndex());
    }
    // With the focus on the tree, arrows down from the top to the node `code`.
    void arrowToNode(const char* code) {
        tabTo("tvTreeView_0");
        key(Qt::Key_Home);
        for (int step = 0; step < 30 && selectedKey(0) != q(code); ++step) {
            key(Qt::Key_Down);
        }
        ASSERT_EQ(selectedKey(0), q(code));
        ASSERT_EQ(state.currentCode, q(code));
    }
    void typeInto(const char* box, const char* text) {
        tabTo(box);
        key(Qt::Key_A, Qt::ControlModifier);
        gui::type(focus(), q(text)); // what an input method commits
    }
    QString stored(const char* code, const char* column) {
        Records& records = *window().records();
        if (!records.locateCode(q(code))) {
            return q("<absent>");
        }
        return records.field(q(column)).toString();
    }

    MouseWatch mouse;
    QTemporaryDir startDir;
    AppState state;
    FakePrompter prompter;
    FakeDesktop desktop;
    AppController app{state, UiServices{prompter, desktop}};
};

TEST_F(KeyboardOnly, OpenEditRegisterDeleteUndoSearchPrintAndReturn) {
    // The menu screen: the family list, Enter on the family.
    app.menu().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app.menu()));
    tabTo("File1");
    auto* list = app.menu().findChild<QListWidget*>(q("File1"));
    key(Qt::Key_Home);
    for (int step = 0; step < 10 && list->currentItem()->text() != q("佐藤家.mdb"); ++step) {
        key(Qt::Key_Down);
    }
    ASSERT_EQ(list->currentItem()->text(), q("佐藤家.mdb"));
    key(Qt::Key_Return);
    ASSERT_NE(app.mainWindow(), nullptr) << prompter.messages.join(q(" | ")).toStdString();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));

    // A person chosen with the arrows; the address edited from the table and saved.
    arrowToNode("A0101");
    tabTo("MSFlexGrid1_0");
    key(Qt::Key_Home, Qt::ControlModifier);
    for (int row = 1; row < 5; ++row) {
        key(Qt::Key_Down);
    }
    key(Qt::Key_Return);
    typeInto("Text1_7", "東京都港区");
    tabTo("Command_Input_3"); // 修正登録
    key(Qt::Key_Space);
    keys(QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_FALSE(window().trees().editsPending());
    EXPECT_EQ(stored("A0101", "現住所"), q("東京都港区"));

    // A child registered below him.
    arrowToNode("A0101");
    prompter.queueAnswer(true);
    key(Qt::Key_Insert);
    tabTo("MSFlexGrid4");
    key(Qt::Key_Home, Qt::ControlModifier);
    key(Qt::Key_Return);
    typeInto("Text1_3", "佐藤");
    typeInto("Text1_4", "太郎");
    tabTo("Command_Input_2"); // 新規登録
    key(Qt::Key_Space);
    tabTo("Command_New_0"); // 登　録
    key(Qt::Key_Space);
    EXPECT_EQ(stored("A010101", "名"), q("太郎"));
    saveScreenshot(&window(), q("keyboard_only_registered"));

    // Deleted, and the deletion taken back.
    arrowToNode("A010101");
    prompter.queueAnswer(true);
    key(Qt::Key_Delete);
    EXPECT_EQ(stored("A010101", "名"), q("<absent>"));
    keys(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(stored("A010101", "名"), q("太郎"));

    // Searched for by name; Enter on the hit shows him.
    keys(QKeySequence(Qt::CTRL | Qt::Key_F));
    tabTo("Command_Sentaku_0"); // 文字列から検索
    key(Qt::Key_Space);
    typeInto("Text_Kensaku", "二郎");
    tabTo("Command_Kensaku_0"); // 検索
    key(Qt::Key_Space);
    tabTo("List_Kensaku");
    key(Qt::Key_Home);
    key(Qt::Key_Return);
    EXPECT_EQ(state.currentCode, q("A0102"));
    key(Qt::Key_Escape);

    // The tree printed to a PDF, then back to the tree.
    desktop.pdfPath = startDir.path() + q("/tree.pdf");
    keys(QKeySequence(Qt::CTRL | Qt::Key_P));
    tabTo("Command_TreePanel_0");
    key(Qt::Key_Space);
    EXPECT_TRUE(QFile::exists(desktop.pdfPath));
    tabTo("Command_TreePanel_1");
    key(Qt::Key_Space);

    // And back to the menu screen.
    keys(QKeySequence(Qt::CTRL | Qt::Key_W));
    EXPECT_TRUE(app.menu().isVisible());
    EXPECT_EQ(prompter.messages.size(), 2) << prompter.messages.join(q(" | ")).toStdString();

    // Another folder, chosen in the desktop's folder dialog, lists its families.
    QTemporaryDir usb;
    FamilyFile::writeTemplate(usb.filePath(q("鈴木家.mdb")));
    desktop.chosenFolder = usb.path();
    app.menu().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app.menu()));
    tabTo("Command_OtherFolder");
    key(Qt::Key_Space);
    EXPECT_TRUE(list->findItems(q("鈴木家.mdb"), Qt::MatchExactly).size() == 1);
    EXPECT_EQ(state.dataFolderBare, QDir::cleanPath(usb.path()));
    EXPECT_EQ(mouse.presses, 0);
}

} // namespace

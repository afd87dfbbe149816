/*
 * Drives the main toolbar inside a real, shown main window, with its buttons wired through
 * ToolbarCommands to a recording surface over an app state and trees built from a temporary family
 * file. The six request signals of the commands are logged into the same list as the surface
 * calls. Tests press buttons by object name, then compare that ordered log and the prompter's
 * messages with what each key should do. They cover the entries' order and texts, one command per
 * button, refusal while edits are pending, float scaling steps, the New question and the
 * view-style group. A test outside the fixture checks icon outlines under a light and a dark
 * palette.
 */
#include "ui/commands/main_toolbar.h"

#include "store/family_file.h"
#include "store/records.h"
#include "support/fake_prompter.h"
#include "support/qt_printers.h"
#include "support/screenshot.h"
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "tree/family_session.h"
#include "tree/family_trees.h"
#include "tree/grid_rows.h"
#include "ui/commands/toolbar_commands.h"
#include "ui/commands/toolbar_icons.h"
#include "ui/commands/workspace_surface.h"

#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One toolbar entry as expected, matched against the action's text, objectName and toolTip; the
// tooltip is compared only when the key is not empty.
struct ExpectedEntry {
    const char* caption;
    const char* key; // empty for a separator
    const char* tooltip;
};

// The toolbar from left to right; an entry without a key is a separator with no texts.
const ExpectedEntry kExpected[] = {
    {"新規", "New", "新規登録する"},
    {"削除", "Dele", "データーを削除する"},
    {"系図印刷", "print", "印刷する"},
    {"家系チェック", "FamilyCheck", "家系図の誤りや矛盾を調べて一覧にする"},
    {"", "", ""},
    {"", "", ""},
    {"検索", "Search", "登録データーを検索する"},
    {"", "", ""},
    {"", "", ""}, // styled as a separator although it once carried the print texts
    {"", "", ""},
    {"画面サイズ", "Size", "画面を最大表示する"},
    {"画面縮小", "Size_min", "画面を縮小表示する"},
    {"", "", ""},
    {"Excel表示", "Excel", "保存全データーをExcelで表示、終了します"},
    {"", "END1", "データーを保存して終了する"},
    {"初期メニュー", "END", "データーを保存して終了する"},
    {"", "sousa", "家系図画面上での操作について"},
    {"ヘルプ", "Help", "ヘルプを表示する"},
    {"", "ViewLarge", "大きいｱｲｺﾝ表示"},
    {"", "ViewSmall", "小さいｱｲｺﾝ表示"},
    {"", "ViewList", "一覧表示"},
    {"", "ViewDetails", "詳細表示"},
};

// The keys of the exclusive view-style group; the group test checks that the group holds exactly
// this many actions.
const char* const kViewStyleKeys[] = {"ViewLarge", "ViewSmall", "ViewList", "ViewDetails"};

// Reads the literal as UTF-8, so the Japanese captions and keys in this file compare correctly
// with Qt strings.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The window around the commands: records what they ask of it, in order.
class FakeSurface final : public WorkspaceSurface {
public:
    explicit FakeSurface(QWidget* window) : window_(window) {}
    QWidget* dialogParent() override { return window_; }
    FamilySession& session() override { return session_; }
    void setToolbarVisible(bool visible) override { log(q("toolbar %1").arg(visible)); }
    void setTreesAndTablesEnabled(bool enabled) override { log(q("enabled %1").arg(enabled)); }
    void enableOnlyTable(int table) override { log(q("only table %1").arg(table)); }
    void setSaveButtonsVisible(bool visible) override { log(q("save buttons %1").arg(visible)); }
    void markTableChanged(int table) override { log(q("changed %1").arg(table)); }
    void markTableSaved(int table) override { log(q("saved %1").arg(table)); }
    // Always reports no change; the pending-edits test sets its unsaved edit on a detail grid of
    // the trees instead.
    bool tableMarkedChanged(int) const override { return false; }
    void setSelectedNodeText(const QString& text) override { log(q("node text ") + text); }
    void showTreeNode(int tree, const QString& key) override {
        log(q("show node %1 ").arg(tree) + key);
    }
    void openHelp(int page) override { log(q("help %1").arg(page)); }
    void applyViewScale(bool fullSize) override {
        log(fullSize ? q("layout full") : q("layout smaller"));
    }
    void setListViewStyle(int style) override { log(q("list view %1").arg(style)); }
    void returnToMenu() override { log(q("menu")); }
    void reopenFamily() override { log(q("reopen")); }
    void closeFamilyFile() override { log(q("close file")); }
    void endProgram() override { log(q("end")); }

    // Every override appends here, so one list records surface calls and, through SetUp's
    // connections, command signals in the order they happened.
    void log(const QString& entry) { calls.append(entry); }
    QStringList calls;

private:
    QWidget* window_;
    FamilySession session_;
};

// A shown main window holding the toolbar, wide enough for every button to sit on the bar
// rather than in its overflow menu; its buttons wired to the real commands on a family of
// two persons.
class ToolBarTest : public ::testing::Test {
protected:
    // Order matters here: the records must be open before the trees read them, and the window must
    // be shown and exposed before tests read button visibility, which stays false for a window
    // never shown.
    void SetUp() override {
        path_ = family_.write(q("sato.mdb"), {{q("A0101"), q("佐藤"), q("一郎")}});
        file_ = std::make_unique<FamilyFile>(FamilyFile::open(path_));
        records_ = std::make_unique<Records>(*file_);
        records_->openRecords(Records::kTableSource);
        trees_.setRecords(records_.get());
        trees_.setUpDetailsTables();
        trees_.buildMainTree();

        window_ = std::make_unique<QMainWindow>();
        // Parented to the window, which owns and deletes it; toolbar_ only borrows the pointer.
        toolbar_ = new MainToolBar(window_.get());
        window_->addToolBar(Qt::TopToolBarArea, toolbar_);
        window_->resize(900, 200);
        surface_ = std::make_unique<FakeSurface>(window_.get());
        commands_ = std::make_unique<ToolbarCommands>(state_, services_, trees_, *surface_);
        commands_->attach(*toolbar_);
        // These request signals make no surface call of their own, so each is logged under a plain
        // name such as "print" that tests can expect beside surface calls.
        for (const auto& [signal, name] :
             {std::pair{&ToolbarCommands::registrationRequested, "registration"},
              std::pair{&ToolbarCommands::deletionRequested, "deletion"},
              std::pair{&ToolbarCommands::printRequested, "print"},
              std::pair{&ToolbarCommands::familyCheckRequested, "family check"},
              std::pair{&ToolbarCommands::searchRequested, "search"},
              std::pair{&ToolbarCommands::exportRequested, "export"}}) {
            // Passing commands_ as the context object disconnects each lambda when the commands
            // are destroyed.
            QObject::connect(commands_.get(), signal, commands_.get(),
                             [this, name = q(name)] { surface_->log(name); });
        }
        QCursor::setPos(window_->mapToGlobal(QPoint(450, 150))); // below the toolbar
        window_->show();
        // A fatal failure in SetUp keeps the test body from running on a window that never
        // appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    // Searches only the toolbar's direct children by objectName, which is case-sensitive; null
    // when no action has that key.
    QAction* action(const QString& key) {
        return toolbar_->findChild<QAction*>(key, Qt::FindDirectChildrenOnly);
    }
    QToolButton* buttonFor(const QString& key) {
        QAction* found = action(key);
        if (found == nullptr) {
            return nullptr;
        }
        // Null for a separator or for an action whose widget is not a QToolButton.
        return qobject_cast<QToolButton*>(toolbar_->widgetForAction(found));
    }
    void press(const QString& key) {
        QToolButton* button = buttonFor(key);
        ASSERT_NE(button, nullptr) << key.toStdString();
        // Hidden buttons (END1 and the View keys, by the layout test) cannot take a mouse click,
        // so their action is triggered instead.
        if (button->isHidden()) {
            // A key kept but not shown still dispatches when its action runs.
            action(key)->trigger();
            return;
        }
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Sets the selection that the commands read from the shared AppState, always in the main tree.
    void choose(const char* code, const char* nodeText) {
        state_.currentTree = kMainTree;
        state_.currentCode = q(code);
        state_.currentNodeText = q(nodeText);
    }

    TempFamily family_;
    QString path_;
    std::unique_ptr<FamilyFile> file_;
    std::unique_ptr<Records> records_;
    AppState state_;
    KinshipCache kinship_;
    // Members are built in declaration order, so trees_ and services_ must stay below the state,
    // cache, prompter and desktop they take by reference; destruction runs in reverse, dropping
    // commands_ before the surface and window it uses.
    FamilyTrees trees_{state_, kinship_};
    FakePrompter prompter_;
    FakeDesktop desktop_;
    UiServices services_{prompter_, desktop_};
    std::unique_ptr<QMainWindow> window_;
    MainToolBar* toolbar_ = nullptr;
    std::unique_ptr<FakeSurface> surface_;
    std::unique_ptr<ToolbarCommands> commands_;
};

// Walks the actions in order against kExpected, separators included, so an added, dropped or moved
// entry shifts every later index and fails.
TEST_F(ToolBarTest, EntriesAppearInOrderWithTheirTexts) {
    const QList<QAction*> actions = toolbar_->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(kExpected)));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i + 1);
        const ExpectedEntry& expected = kExpected[i];
        QAction* entry = actions[i];
        const QString key = QString::fromUtf8(expected.key);
        // A separator must have an empty key and an empty caption, and no keyed entry may be a
        // separator.
        EXPECT_EQ(entry->isSeparator(), key.isEmpty());
        EXPECT_EQ(entry->objectName(), key);
        EXPECT_EQ(entry->text(), QString::fromUtf8(expected.caption));
        if (key.isEmpty()) {
            continue;
        }
        EXPECT_EQ(entry->toolTip(), QString::fromUtf8(expected.tooltip));
        // Lookup by key must return this very entry, so no earlier action may share the key.
        EXPECT_EQ(action(key), entry);
        EXPECT_FALSE(entry->icon().isNull()) << "every button needs a picture";
        QToolButton* button = buttonFor(key);
        ASSERT_NE(button, nullptr);
        // Shown, and not pushed into the overflow menu, unless it has nothing to do on screen.
        const bool idle = key == q("END1") || key.startsWith(q("View"));
        EXPECT_EQ(button->isVisible(), !idle);
    }
    // Help is the only entry whose status tip is checked.
    EXPECT_EQ(action(q("Help"))->statusTip(), q("ヘルプ"));
}

// Every button reaches its own command and nothing else; "END1" has none.
TEST_F(ToolBarTest, EachButtonRunsItsOwnCommand) {
    // New is left out because it asks a question first and has its own test; each case lists the
    // whole log from one press, so an extra call fails, e.g. sousa opens help page 10 and Help
    // opens page 2.
    const std::vector<std::pair<const char*, QStringList>> cases = {
        {"Dele", {q("deletion")}},
        {"print", {q("print")}},
        {"FamilyCheck", {q("family check")}},
        {"Search", {q("search")}},
        {"Size_min", {q("layout smaller")}},
        {"Size", {q("layout full")}},
        {"Excel", {q("export")}},
        {"END1", {}},
        {"sousa", {q("help 10")}},
        {"Help", {q("help 2")}},
        {"ViewSmall", {q("list view 1")}},
        {"ViewList", {q("list view 2")}},
        {"ViewDetails", {q("list view 3")}},
        {"ViewLarge", {q("list view 0")}},
        {"END", {q("menu")}},
    };
    for (const auto& [key, expected] : cases) {
        SCOPED_TRACE(key);
        // Cleared before each press so every case sees only its own calls.
        surface_->calls.clear();
        press(q(key));
        EXPECT_EQ(surface_->calls, expected);
    }
    // None of these presses may show a message through the prompter.
    EXPECT_TRUE(prompter_.messages.isEmpty());
}

// With a node chosen and an unsaved remark in the first detail grid, every keyed button, hidden
// ones included, must show only the refusal message and reach neither the surface nor any request
// signal.
TEST_F(ToolBarTest, EveryButtonIsRefusedWhileEditsArePending) {
    choose("A0101", "佐藤 一郎");
    trees_.details(0).setEditedText(grid_row::kRemarks, 1, q("書きかけ"));
    // A scale other than 1 lets the final check catch a Size or Size_min press that changed the
    // scale before being refused.
    state_.viewScale = 0.5F;
    for (const ExpectedEntry& expected : kExpected) {
        const QString key = QString::fromUtf8(expected.key);
        if (key.isEmpty()) {
            continue;
        }
        SCOPED_TRACE(key.toStdString());
        prompter_.messages.clear();
        surface_->calls.clear();
        press(key);
        EXPECT_EQ(prompter_.messages, QStringList{ToolbarCommands::kPendingEditsRefusal});
        EXPECT_TRUE(surface_->calls.isEmpty());
    }
    EXPECT_EQ(state_.viewScale, 0.5F);
}

// Exact float equality: three Size_min presses must multiply by 0.9F in single precision, each
// step rounded to float, to equal 0.9F*0.9F*0.9F; a product kept in double and rounded once may
// differ in the last bit. Size then resets to exactly 1.0F.
TEST_F(ToolBarTest, SizeButtonsScaleInSinglePrecision) {
    for (int i = 0; i < 3; ++i) {
        press(q("Size_min"));
    }
    EXPECT_EQ(state_.viewScale, 0.9F * 0.9F * 0.9F);
    press(q("Size"));
    EXPECT_EQ(state_.viewScale, 1.0F);
}

// After Size, the first Size_min returns to the scale given to setFittedScale rather than 0.9;
// with started at 0.9^4, about 0.6561, Size gives 1.0, Size_min gives 0.6561, and a second
// Size_min gives about 0.5905.
TEST_F(ToolBarTest, AShrinkAfterFullSizeComesBackToTheSizeTheWindowStartedWith) {
    const float started = 0.9F * 0.9F * 0.9F * 0.9F; // four steps down to fit a laptop
    struct Case {
        float fitted;
        std::vector<const char*> presses;
        float expected;
    };
    const Case cases[] = {
        {started, {"Size", "Size_min"}, started},
        {started, {"Size", "Size_min", "Size_min"}, started * 0.9F},
        {started, {"Size_min"}, started * 0.9F}, // at the start size: a tenth off
        {1.0F, {"Size", "Size_min"}, 0.9F},      // a screen that fits the full size
    };
    // Each case sets both the current and the fitted scale, so no case depends on the scale the
    // previous one left.
    for (const Case& c : cases) {
        state_.viewScale = c.fitted;
        commands_->setFittedScale(c.fitted);
        for (const char* key : c.presses) {
            press(q(key));
        }
        // The press count in the failure message tells the cases apart.
        EXPECT_EQ(state_.viewScale, c.expected) << c.presses.size();
    }
}

// New asks a question naming the chosen node with No as the default; answering No logs nothing,
// and Yes emits the registration request.
TEST_F(ToolBarTest, NewAsksBeforeRegisteringAndDefaultsToNo) {
    const QString question = q("[佐藤 一郎] の下に登録しますか。");
    choose("A0101", "佐藤 一郎");
    prompter_.queueAnswer(false);
    press(q("New"));
    EXPECT_TRUE(surface_->calls.isEmpty());
    EXPECT_EQ(prompter_.questionsDefaultingToNo, QStringList{question});
    EXPECT_EQ(prompter_.captions.last(), q("新規登録"));

    prompter_.queueAnswer(true);
    press(q("New"));
    EXPECT_EQ(surface_->calls, QStringList{q("registration")});

    // No node chosen, a code this family does not hold, or a tree root: refused, nothing asked.
    const std::vector<std::pair<const char*, const char*>> refused = {
        {"", " 新規登録は、ノード位置を指定してからにしてください。"},
        {"A0199", " 新規登録は、ノード位置を指定してからにしてください。"},
        {"G_0", " このノードには登録できません。別のノードを選択したください。"},
    };
    for (const auto& [code, message] : refused) {
        SCOPED_TRACE(code);
        // An empty code is paired with empty node text, as when nothing is chosen.
        choose(code, *code == '\0' ? "" : "ノード");
        surface_->calls.clear();
        press(q("New"));
        EXPECT_EQ(prompter_.messages.last(), q(message));
        EXPECT_TRUE(surface_->calls.isEmpty());
    }
    // Still two questions: the refused cases showed a message without asking.
    EXPECT_EQ(prompter_.questionsDefaultingToNo.size(), 2);
}

// The window renumbers the IDs as it closes the file; the button only hands over.
TEST_F(ToolBarTest, MenuButtonHandsOverWithoutRenumbering) {
    // Reads the Id column of every record from first to last, moving the shared cursor of
    // records_.
    const auto ids = [this] {
        QStringList column;
        for (records_->moveFirst(); !records_->atEnd(); records_->moveNext()) {
            column.append(records_->text(Column::Id));
        }
        return column;
    };
    // The added row has no number yet; renumbering would give it 2.
    const QStringList before = ids();
    ASSERT_EQ(before, QStringList({q("1"), QString()}));
    press(q("END"));
    EXPECT_EQ(surface_->calls, QStringList{q("menu")});
    // The second row's Id still being empty shows that no renumbering ran during the press.
    EXPECT_EQ(ids(), before);
}

// The four view styles share one exclusive QActionGroup that Help is not in, and ViewLarge starts
// checked.
TEST_F(ToolBarTest, ViewStylesFormOneExclusiveGroup) {
    QActionGroup* group = action(q("ViewLarge"))->actionGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isExclusive());
    EXPECT_EQ(group->actions().size(), static_cast<qsizetype>(std::size(kViewStyleKeys)));
    EXPECT_EQ(action(q("Help"))->actionGroup(), nullptr);
    EXPECT_TRUE(action(q("ViewLarge"))->isChecked());

    // Each click checks its own style and unchecks the others; clicking the checked style
    // again keeps it checked and still sets the style.
    const char* const clicks[] = {"ViewSmall", "ViewDetails", "ViewList", "ViewList", "ViewLarge"};
    for (const char* clicked : clicks) {
        SCOPED_TRACE(clicked);
        surface_->calls.clear();
        press(q(clicked));
        // One surface call per click, even when the clicked style was already checked.
        EXPECT_EQ(surface_->calls.size(), 1);
        for (const char* key : kViewStyleKeys) {
            QAction* style = action(q(key));
            EXPECT_EQ(style->actionGroup(), group) << key;
            // After each click, exactly the clicked key is checked.
            EXPECT_EQ(style->isChecked(), qstrcmp(key, clicked) == 0) << key;
        }
    }
}

// Keys match only the exact object name: another letter case, or the caption text, finds nothing.
TEST_F(ToolBarTest, UnknownKeysHaveNoAction) {
    for (const char* key : {"new", "HELP", "Print", "系図印刷", "Unknown"}) {
        EXPECT_EQ(action(q(key)), nullptr) << key;
    }
}

// Checks that the toolbar has its fixed object name, cannot be moved or floated and shows text
// under the icons, then saves a screenshot named toolbar.
TEST_F(ToolBarTest, Screenshot) {
    EXPECT_EQ(window_->findChild<QToolBar*>(QStringLiteral("tbToolBar")), toolbar_);
    EXPECT_FALSE(toolbar_->isMovable());
    EXPECT_FALSE(toolbar_->isFloatable());
    EXPECT_EQ(toolbar_->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    saveScreenshot(window_.get(), QStringLiteral("toolbar"));
}

} // namespace

// The icons' outlines take the theme's side: light strokes on a dark toolbar, dark on a light.
TEST(ToolbarIcons, OutlinesStandOutInALightAndADarkTheme) {
    // The application palette is global and shared with every later test, so it is saved here and
    // put back after each dark measurement.
    const QPalette original = QGuiApplication::palette();
    // Opaque pixels light enough to show on a dark toolbar.
    const auto lightPixels = [](const QString& key) {
        // The icon is drawn on each call, so the counts can differ only if toolbarIcon follows the
        // palette in force at that moment.
        const QImage picture = toolbarIcon(key).pixmap(24, 24).toImage();
        int count = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor colour = picture.pixelColor(x, y);
                // Counts pixels that are both nearly opaque and light, above 200 on 0-255 scales.
                count += colour.alpha() > 200 && colour.lightness() > 200 ? 1 : 0;
            }
        }
        return count;
    };
    QPalette dark = original;
    // The dark palette changes only the Window role, so the outlines must follow that role to
    // pass.
    dark.setColor(QPalette::Window, QColor(40, 40, 45));
    for (const char* key : {"print", "Search", "sousa", "END", "Size"}) {
        SCOPED_TRACE(key);
        const int onLight = lightPixels(QString::fromLatin1(key));
        QGuiApplication::setPalette(dark);
        const int onDark = lightPixels(QString::fromLatin1(key));
        // Restored before the expectation, so a failure cannot leave the dark palette in place for
        // the next key or test.
        QGuiApplication::setPalette(original);
        // The dark palette must yield more than ten extra light pixels, not just any difference.
        EXPECT_GT(onDark, onLight + 10);
    }
}

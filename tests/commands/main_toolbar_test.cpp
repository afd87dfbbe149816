#include "ui/commands/main_toolbar.h"

#include "support/qt_printers.h"
#include "support/screenshot.h"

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

const char* const kViewStyleKeys[] = {"ViewLarge", "ViewSmall", "ViewList", "ViewDetails"};

// A shown main window holding the toolbar, wide enough for every button to sit on the bar
// rather than in its overflow menu.
class ToolBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QMainWindow>();
        toolbar_ = new MainToolBar(window_.get());
        window_->addToolBar(Qt::TopToolBarArea, toolbar_);
        window_->resize(900, 200);
        QCursor::setPos(window_->mapToGlobal(QPoint(450, 150))); // below the toolbar
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    QToolButton* buttonFor(const QString& key) {
        QAction* action = toolbar_->action(key);
        if (action == nullptr) {
            return nullptr;
        }
        return qobject_cast<QToolButton*>(toolbar_->widgetForAction(action));
    }

    std::unique_ptr<QMainWindow> window_;
    MainToolBar* toolbar_ = nullptr;
};

TEST_F(ToolBarTest, EntriesAppearInOrderWithTheirTexts) {
    const QList<QAction*> actions = toolbar_->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(kExpected)));
    for (qsizetype i = 0; i < actions.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "entry " << i + 1);
        const ExpectedEntry& expected = kExpected[i];
        QAction* action = actions[i];
        const QString key = QString::fromUtf8(expected.key);
        EXPECT_EQ(action->isSeparator(), key.isEmpty());
        EXPECT_EQ(action->objectName(), key);
        EXPECT_EQ(action->text(), QString::fromUtf8(expected.caption));
        if (key.isEmpty()) {
            continue;
        }
        EXPECT_EQ(action->toolTip(), QString::fromUtf8(expected.tooltip));
        EXPECT_EQ(toolbar_->action(key), action);
        EXPECT_FALSE(action->icon().isNull()) << "every button needs a picture";
        QToolButton* button = buttonFor(key);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible()) << "button pushed into the overflow menu";
    }
    EXPECT_EQ(toolbar_->action(QStringLiteral("Help"))->statusTip(), QStringLiteral("ヘルプ"));
}

TEST_F(ToolBarTest, ClickingEachButtonReportsExactlyItsKey) {
    QSignalSpy spy(toolbar_, &MainToolBar::buttonClicked);
    for (const ExpectedEntry& expected : kExpected) {
        const QString key = QString::fromUtf8(expected.key);
        if (key.isEmpty()) {
            continue;
        }
        SCOPED_TRACE(key.toStdString());
        QToolButton* button = buttonFor(key);
        ASSERT_NE(button, nullptr);
        spy.clear();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toString(), key);
    }
}

TEST_F(ToolBarTest, ViewStylesFormOneExclusiveGroup) {
    QActionGroup* group = toolbar_->action(QStringLiteral("ViewLarge"))->actionGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isExclusive());
    EXPECT_EQ(group->actions().size(), static_cast<qsizetype>(std::size(kViewStyleKeys)));
    EXPECT_EQ(toolbar_->action(QStringLiteral("Help"))->actionGroup(), nullptr);

    QSignalSpy spy(toolbar_, &MainToolBar::buttonClicked);
    // Each click checks its own style and unchecks the others; clicking the checked style
    // again keeps it checked and still reports the key.
    const char* const clicks[] = {"ViewSmall", "ViewDetails", "ViewList", "ViewList", "ViewLarge"};
    for (const char* clicked : clicks) {
        SCOPED_TRACE(clicked);
        spy.clear();
        QTest::mouseClick(buttonFor(QString::fromUtf8(clicked)), Qt::LeftButton);
        ASSERT_EQ(spy.count(), 1);
        EXPECT_EQ(spy.at(0).at(0).toString(), QString::fromUtf8(clicked));
        for (const char* key : kViewStyleKeys) {
            QAction* action = toolbar_->action(QString::fromUtf8(key));
            EXPECT_EQ(action->actionGroup(), group) << key;
            EXPECT_EQ(action->isChecked(), qstrcmp(key, clicked) == 0) << key;
        }
    }
}

TEST_F(ToolBarTest, UnknownKeysHaveNoAction) {
    for (const char* key : {"", "new", "HELP", "Print", "系図印刷", "Unknown"}) {
        EXPECT_EQ(toolbar_->action(QString::fromUtf8(key)), nullptr) << key;
    }
}

TEST_F(ToolBarTest, Screenshot) {
    EXPECT_EQ(window_->findChild<QToolBar*>(QStringLiteral("tbToolBar")), toolbar_);
    EXPECT_FALSE(toolbar_->isMovable());
    EXPECT_FALSE(toolbar_->isFloatable());
    EXPECT_EQ(toolbar_->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    saveScreenshot(window_.get(), QStringLiteral("toolbar"));
}

} // namespace

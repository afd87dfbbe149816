#include "ui/commands/main_toolbar.h"

#include "ui/commands/toolbar_icons.h"
#include "ui/shared/fonts.h"

#include <QAction>
#include <QActionEvent>
#include <QActionGroup>
#include <QToolButton>

namespace {

enum class Style { Button, Separator, ViewStyle };

using Signal = void (MainToolBar::*)();

struct Entry {
    const char* caption;
    const char* key;
    const char* tooltip;
    Style style;
    Signal signal = nullptr; // a button's own signal
    int viewStyle = -1;      // a view-style button's list view style
};

// The buttons from left to right. The eighth entry once carried the print caption and tooltip
// but is styled as a separator, so it is shown as a plain separator.
const Entry kEntries[] = {
    {"新規", "New", "新規登録する", Style::Button, &MainToolBar::newRequested},
    {"削除", "Dele", "データーを削除する", Style::Button, &MainToolBar::deleteRequested},
    {"系図印刷", "print", "印刷する", Style::Button, &MainToolBar::printRequested},
    {"家系チェック", "FamilyCheck", "家系図の誤りや矛盾を調べて一覧にする", Style::Button,
     &MainToolBar::familyCheckRequested},
    {"", "", "", Style::Separator},
    {"", "", "", Style::Separator},
    {"検索", "Search", "登録データーを検索する", Style::Button, &MainToolBar::searchRequested},
    {"", "", "", Style::Separator},
    {"", "", "", Style::Separator},
    {"", "", "", Style::Separator},
    {"画面サイズ", "Size", "画面を最大表示する", Style::Button, &MainToolBar::fullSizeRequested},
    {"画面縮小", "Size_min", "画面を縮小表示する", Style::Button, &MainToolBar::shrinkRequested},
    {"", "", "", Style::Separator},
    {"Excel表示", "Excel", "保存全データーをExcelで表示、終了します", Style::Button,
     &MainToolBar::excelRequested},
    {"", "END1", "データーを保存して終了する", Style::Button, &MainToolBar::idleButtonClicked},
    {"初期メニュー", "END", "データーを保存して終了する", Style::Button,
     &MainToolBar::menuRequested},
    {"", "sousa", "家系図画面上での操作について", Style::Button,
     &MainToolBar::operationHelpRequested},
    {"ヘルプ", "Help", "ヘルプを表示する", Style::Button, &MainToolBar::helpRequested},
    {"", "ViewLarge", "大きいｱｲｺﾝ表示", Style::ViewStyle, nullptr, 0},
    {"", "ViewSmall", "小さいｱｲｺﾝ表示", Style::ViewStyle, nullptr, 1},
    {"", "ViewList", "一覧表示", Style::ViewStyle, nullptr, 2},
    {"", "ViewDetails", "詳細表示", Style::ViewStyle, nullptr, 3},
};

const char* const kHelpDescription = "ヘルプ";

} // namespace

MainToolBar::MainToolBar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("tbToolBar"));
    setMovable(false);
    setFloatable(false);
    setFont(gothicFont());
    setIconSize(QSize(24, 24));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

    auto* viewStyles = new QActionGroup(this);
    viewStyles->setExclusive(true);

    for (const Entry& entry : kEntries) {
        if (entry.style == Style::Separator) {
            addSeparator();
            continue;
        }
        const QString key = QString::fromUtf8(entry.key);
        QAction* action = addAction(toolbarIcon(key), QString::fromUtf8(entry.caption));
        action->setObjectName(key);
        action->setToolTip(QString::fromUtf8(entry.tooltip));
        if (entry.signal == &MainToolBar::helpRequested) {
            action->setStatusTip(QString::fromUtf8(kHelpDescription));
            action->setWhatsThis(QString::fromUtf8(kHelpDescription));
        }
        if (entry.style == Style::ViewStyle) {
            action->setCheckable(true);
            viewStyles->addAction(action);
            // The list view starts in its first style, large icons.
            action->setChecked(entry.viewStyle == 0);
            const int style = entry.viewStyle;
            connect(action, &QAction::triggered, this,
                    [this, style] { Q_EMIT listViewStyleRequested(style); });
        } else {
            connect(action, &QAction::triggered, this, entry.signal);
        }

        // "END1" does nothing and the view styles switch a list that holds no family data:
        // they keep their keys but are not shown, so no button on screen is idle.
        if (entry.signal == &MainToolBar::idleButtonClicked || entry.style == Style::ViewStyle) {
            action->setVisible(false);
        }
        if (entry.caption[0] == '\0') {
            // No caption: the button is its picture alone.
            if (auto* button = qobject_cast<QToolButton*>(widgetForAction(action))) {
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
                // A screen reader says what the picture shows to the eye.
                button->setAccessibleName(action->toolTip());
                button->setAccessibleDescription(action->toolTip());
            }
        }
    }
}

void MainToolBar::actionEvent(QActionEvent* event) {
    QToolBar::actionEvent(event);
    if (event->type() == QEvent::ActionAdded) {
        if (auto* button = qobject_cast<QToolButton*>(widgetForAction(event->action()))) {
            // A toolbar's buttons take no focus by default, which leaves a keyboard user
            // without them.
            button->setFocusPolicy(Qt::TabFocus);
        }
    }
}

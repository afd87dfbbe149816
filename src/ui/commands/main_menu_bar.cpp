/*
 * Builds the main window's menu bar from two tables: kMenus gives the menus in bar order, and
 * kEntries gives their entries. build resolves each entry's name through handlerFor in a fixed
 * order: commands handed in by addCommand, then a toolbar action of that object name, then an
 * action anywhere under the parent widget. An entry that finds none of these is dropped. Names
 * registered by addItemsMenu become submenus that are refilled each time they open. Each menu's
 * open and close signals drive refresh, which disables unavailable entries while the menu shows.
 * Each shortcut rechecks the window, busy_ and availability when it fires. addCommand,
 * addItemsMenu and setBusy must come before build.
 */
#include "ui/commands/main_menu_bar.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QToolBar>

namespace {

// Cast to int, each value keys the QHash that build uses to find an entry's menu.
enum class Menu { File, Edit, View, Person, Tools, Share, Help };

struct MenuTitle {
    Menu menu;
    const char* title;
    const char* objectName;
};

// addMenu appends, so this order is the order of the menus on the bar.
const MenuTitle kMenus[] = {
    {Menu::File, "ファイル(&F)", "Menu_File"}, {Menu::Edit, "編集(&E)", "Menu_Edit"},
    {Menu::View, "表示(&V)", "Menu_View"},     {Menu::Person, "人物(&P)", "Menu_Person"},
    {Menu::Tools, "ツール(&T)", "Menu_Tools"}, {Menu::Share, "共有(&R)", "Menu_Share"},
    {Menu::Help, "ヘルプ(&H)", "Menu_Help"},
};

struct Entry {
    Menu menu;
    const char* caption; // with its mnemonic
    // A toolbar action's object name, or the name of a command the window hands in;
    // empty for a separator.
    const char* command;
    // An entry without keys gets an empty shortcut list from keySequences.
    const char* keys = ""; // portable key texts, ";" between alternatives
};

// Every entry of the menu bar, in menu order. Toolbar buttons keep their captions.
const Entry kEntries[] = {
    {Menu::File, "上書登録(&S)", "Key_Save", "Ctrl+S"},
    {Menu::File, "系図印刷(&P)", "print", "Ctrl+P"},
    {Menu::File, "表の印刷(&T)", "TablePrint"},
    {Menu::File, "", ""},
    {Menu::File, "変更を書き出す…", "ExportChanges"},
    {Menu::File, "変更を取り込む…", "ApplyChanges"},
    {Menu::File, "変更の作成者名…", "AuthorName"},
    {Menu::File, "", ""},
    {Menu::File, "初期メニュー(&M)", "END", "Ctrl+W"},
    {Menu::File, "終了(&X)", "Quit", "Ctrl+Q"},

    {Menu::Edit, "元に戻す(&U)", "Undo", "Ctrl+Z"},
    {Menu::Edit, "やり直し(&R)", "Redo", "Ctrl+Shift+Z;Ctrl+Y"},
    {Menu::Edit, "", ""},
    {Menu::Edit, "検索(&F)", "Search", "Ctrl+F"},

    {Menu::View, "画面サイズ(&S)", "Size", "Ctrl+0"},
    {Menu::View, "画面縮小(&M)", "Size_min", "Ctrl+-"},

    {Menu::Person, "新規(&N)", "New", "Ctrl+N;Ins"},
    {Menu::Person, "兄弟を登録(&S)", "AddSibling"},
    {Menu::Person, "上に親を登録(&U)", "AddParent"},
    {Menu::Person, "変更(&E)", "EditPerson", "F2"},
    {Menu::Person, "削除(&D)", "Dele", "Del"},
    {Menu::Person, "並び換え(&O)", "Reorder"},
    {Menu::Person, "配偶者の系図(&F)", "SpouseFamily"},
    {Menu::Person, "この人から見た続柄(&B)", "RelationshipBase"},
    {Menu::Person, "この人の戸籍(&G)", "PersonKoseki"},

    {Menu::Tools, "家系図(&C)", "Chart"},
    {Menu::Tools, "家系チェック(&K)", "FamilyCheck"},
    {Menu::Tools, "重複の候補(&D)", "Duplicates"},
    {Menu::Tools, "食い違い(&Q)", "Conflicts"},
    {Menu::Tools, "性別・よみの一括入力(&Y)", "FactsQuickEntry"},
    {Menu::Tools, "続柄(&R)", "Relationship"},
    {Menu::Tools, "今年の法要(&H)", "Memorials"},
    {Menu::Tools, "戸籍の入力(&G)", "KosekiEntry"},
    {Menu::Tools, "Excel表示(&X)", "Excel"},

    {Menu::Share, "この家族を共有する(&S)…", "ShareFamily"},
    {Menu::Share, "招待状を作る(&I)…", "MakeInvitation"},
    {Menu::Share, "招待状から参加する(&J)…", "JoinFamily"},
    {Menu::Share, "", ""},
    {Menu::Share, "同期(&Y)", "SyncNow", "F5"},

    {Menu::Help, "ヘルプ(&H)", "Key_Help", "F1"},
    {Menu::Help, "ボタンの内容(&B)", "Help"},
    {Menu::Help, "家系図画面の操作(&O)", "sousa"},
    {Menu::Help, "", ""},
    {Menu::Help, "バージョン情報(&A)", "About"},
};

// Splits on ";" and drops empty pieces, so "Ctrl+Shift+Z;Ctrl+Y" gives two sequences and "" gives
// none. PortableText reads each piece in Qt's platform-neutral key names.
QList<QKeySequence> keySequences(const char* keys) {
    QList<QKeySequence> sequences;
    for (const QString& key : QString::fromUtf8(keys).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        sequences.append(QKeySequence::fromString(key, QKeySequence::PortableText));
    }
    return sequences;
}

// The caption without its mnemonic, as a screen reader should say it.
QString spoken(const QString& caption) {
    QString text = caption;
    const qsizetype mark = text.indexOf(QStringLiteral("(&"));
    // Everything from "(&" on is cut: "ファイル(&F)" gives "ファイル", and "この家族を共有する(&S)…" also loses its
    // trailing "…". Without "(&", only the "&" marks are removed.
    return mark >= 0 ? text.left(mark) : text.remove(QLatin1Char('&'));
}

} // namespace

MainMenuBar::MainMenuBar(QToolBar& toolbar, QWidget* parent) : QMenuBar(parent), toolbar_(toolbar) {
    setObjectName(QStringLiteral("MainMenuBar"));
    setAccessibleName(QStringLiteral("メニューバー"));
    // Inside the window, also where the desktop offers a global menu: the window lays it out.
    setNativeMenuBar(false);
}

// A second call with the same name replaces the first handler.
void MainMenuBar::addCommand(const QString& name, Command run, Availability available) {
    commands_.insert(name, Handler{std::move(run), std::move(available)});
}

void MainMenuBar::addItemsMenu(const QString& name, Items items) {
    itemMenus_.insert(name, std::move(items));
}

// Commands handed in win over a toolbar button of the same name, so the window can override what a
// button would do.
MainMenuBar::Handler MainMenuBar::handlerFor(const QString& name) const {
    if (commands_.contains(name)) {
        return commands_.value(name);
    }
    // findChild searches recursively by object name, which the toolbar sets from each entry's key.
    auto* button = toolbar_.findChild<QAction*>(name);
    if (button == nullptr) {
        // A command of the window that has no toolbar button, such as a tree's own action.
        QAction* action =
            parentWidget() != nullptr ? parentWidget()->findChild<QAction*>(name) : nullptr;
        if (action == nullptr) {
            return {};
        }
        // This action's entry is available exactly while the action itself is enabled.
        return Handler{[action] { action->trigger(); }, [action] { return action->isEnabled(); }};
    }
    // The toolbar's button, pressed only when a mouse user could press it.
    const auto pressable = [this, button] {
        return !toolbar_.isHidden() && toolbar_.isEnabled() && button->isVisible() &&
               button->isEnabled();
    };
    return Handler{[button] { button->trigger(); }, pressable};
}

void MainMenuBar::build() {
    // Keyed by the Menu value as int, filled in kMenus order before any entry is placed.
    QHash<int, QMenu*> menus;
    for (const MenuTitle& title : kMenus) {
        QMenu* menu = addMenu(QString::fromUtf8(title.title));
        menu->setObjectName(QLatin1String(title.objectName));
        menu->setAccessibleName(spoken(menu->title()));
        menus.insert(static_cast<int>(title.menu), menu);
        // Shown as they stand when the menu opens; a shortcut checks again when pressed.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { refresh(menu, false); });
        connect(menu, &QMenu::aboutToHide, this, [this, menu] { refresh(menu, true); });
    }
    // Nothing else keeps the Person menu's pointer: personMenu returns this one.
    personMenu_ = menus.value(static_cast<int>(Menu::Person));

    for (const Entry& entry : kEntries) {
        QMenu* menu = menus.value(static_cast<int>(entry.menu));
        const QString name = QString::fromUtf8(entry.command);
        // An empty command makes a separator, and the entry's caption is ignored.
        if (name.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        const QString caption = QString::fromUtf8(entry.caption);
        // Item menus are checked before handlerFor, so a name given to addItemsMenu never becomes
        // a plain entry.
        if (itemMenus_.contains(name)) {
            QMenu* items = menu->addMenu(caption);
            items->setObjectName(QStringLiteral("Menu_") + name);
            items->setAccessibleName(spoken(caption));
            // The list function is copied into the lambda, so later calls to addItemsMenu do not
            // change a menu already built.
            const Items list = itemMenus_.value(name);
            connect(items, &QMenu::aboutToShow, this, [this, items, list] {
                // The items are rebuilt on every opening, so the list always reflects the current
                // selection.
                items->clear();
                for (const auto& entry : list()) {
                    QAction* item = items->addAction(entry.first);
                    // Each item's command is captured by value and still passes the busy_ guard
                    // when chosen.
                    connect(item, &QAction::triggered, items, [this, run = entry.second] {
                        if (!busy_ || !busy_()) {
                            run();
                        }
                    });
                }
                // An empty list gets one disabled placeholder, so the submenu never opens blank.
                if (items->isEmpty()) {
                    items->addAction(QStringLiteral("（配偶者はいません）"))->setEnabled(false);
                }
            });
            continue;
        }
        const Handler handler = handlerFor(name);
        if (!handler.run) {
            continue; // a command this build of the window does not have
        }
        QAction* action = menu->addAction(caption);
        action->setObjectName(QStringLiteral("Menu_") + name);
        // WindowShortcut lets the keys work anywhere in the window, not only while the menu is
        // open.
        action->setShortcuts(keySequences(entry.keys));
        action->setShortcutContext(Qt::WindowShortcut);
        // refresh finds an action's availability check through this map. Separators and submenus
        // are not in it and are left alone.
        handlers_.insert(action, handler);
        // Shortcuts reach this lambda even while their action shows disabled, so every guard is
        // checked again here.
        connect(action, &QAction::triggered, this, [this, handler] {
            // A window waiting for another one takes no keys.
            if (window()->isEnabled() && (!busy_ || !busy_()) &&
                (!handler.available || handler.available())) {
                handler.run();
            }
        });
    }
}

// When a menu opens, an entry is enabled only if it has no availability check or the check says
// yes. When the menu closes, all entries are enabled again, so their keys fire and the triggered
// lambda decides.
void MainMenuBar::refresh(QMenu* menu, bool closing) {
    for (QAction* action : menu->actions()) {
        const auto found = handlers_.constFind(action);
        if (found != handlers_.constEnd()) {
            // Closed, every entry takes its key again; the key's own check decides then.
            action->setEnabled(closing || !found->available || found->available());
        }
    }
}

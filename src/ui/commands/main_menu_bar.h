#pragma once

#include <QHash>
#include <QMenuBar>
#include <functional>

class QToolBar;

// The main window's menu bar: every command of the toolbar and of the panels, each with its
// mnemonic and the desktop's usual shortcut. An entry presses the toolbar's own button, or
// runs a command the window hands in, so the guards a mouse user meets (edits waiting to be
// saved, a panel in front, a button that is hidden) hold for the menu and its keys too.
//
// The entries are listed in one table in main_menu_bar.cpp; an entry whose command is
// neither a toolbar action of that object name nor a command handed in is left out.
class MainMenuBar : public QMenuBar {
    Q_OBJECT
public:
    using Command = std::function<void()>;
    using Availability = std::function<bool()>;
    // The items of a menu filled when it opens: a caption and what it does.
    using Items = std::function<QList<QPair<QString, Command>>()>;

    MainMenuBar(QToolBar& toolbar, QWidget* parent);

    // A command of the window's own under the entry table's name; shown disabled while
    // `available` says no.
    void addCommand(const QString& name, Command run, Availability available = {});
    // A submenu under the entry table's name whose items are listed each time it opens.
    void addItemsMenu(const QString& name, Items items);
    // While `busy` says yes (a question is open in front), no entry runs.
    void setBusy(Availability busy) { busy_ = std::move(busy); }
    // Builds the menus from the entry table: after the commands are handed in and every
    // toolbar action exists.
    void build();

    // The menu of the person selected in a tree, also shown on a tree node by the keyboard.
    QMenu* personMenu() const { return personMenu_; }

private:
    struct Handler {
        Command run;
        Availability available;
    };
    // What the entry `name` runs, or an empty handler when nothing of that name exists.
    Handler handlerFor(const QString& name) const;
    // Disables what cannot run now while `menu` is open; enables everything as it closes.
    void refresh(QMenu* menu, bool closing);

    QToolBar& toolbar_;
    QHash<QString, Handler> commands_;
    QHash<QString, Items> itemMenus_;
    QHash<QAction*, Handler> handlers_;
    QMenu* personMenu_ = nullptr;
    Availability busy_;
};

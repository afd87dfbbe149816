#pragma once

#include <QString>
#include <QWidget>

class FamilySession;
class QWidget;

// What the commands may do to the main window around them, without knowing its class.
class WorkspaceSurface {
public:
    virtual ~WorkspaceSurface() = default;

    virtual QWidget* dialogParent() = 0;
    // The open family, which announces what each command changed.
    virtual FamilySession& session() = 0;
    virtual void setToolbarVisible(bool visible) = 0;
    // Both trees and both details tables accept input or not.
    virtual void setTreesAndTablesEnabled(bool enabled) = 0;
    // Only the details table `table` accepts clicks; the other one is disabled.
    virtual void enableOnlyTable(int table) = 0;
    // The "上書登録" buttons (and the table print buttons beside them).
    virtual void setSaveButtonsVisible(bool visible) = 0;
    // Turns the "上書登録" button of `table` red: the table holds unsaved edits.
    virtual void markTableChanged(int table) = 0;
    virtual void markTableSaved(int table) = 0;
    virtual bool tableMarkedChanged(int table) const = 0;
    // The selected-node box of tree 0.
    virtual void setSelectedNodeText(const QString& text) = 0;
    // Highlights node `key` in tree view `tree` and brings it into view.
    virtual void showTreeNode(int tree, const QString& key) = 0;
    // Gives the keyboard to the tree of the selection, after a screen that held it closed;
    // a surface without trees keeps its focus where it is.
    virtual void focusSelectedTree() {}
    // Opens the help window at page `page`.
    virtual void openHelp(int page) = 0;
    // Lays the details tables out again for state.viewScale; `fullSize` is the layout of
    // "画面サイズ", otherwise that of "画面縮小".
    virtual void applyViewScale(bool fullSize) = 0;
    // Display style of the window's list view: 0 large icons, 1 small, 2 list, 3 details.
    virtual void setListViewStyle(int style) = 0;
    // Closes the family file and shows the menu screen.
    virtual void returnToMenu() = 0;
    // Renumbers the IDs and closes the family file as returnToMenu() does, but stays on
    // screen: the program is about to end.
    virtual void closeFamilyFile() = 0;
    // Hides the window and ends the program.
    virtual void endProgram() = 0;
    // Closes the family file and opens it again from scratch: after a failed write whose
    // outcome could not be read back, the rows in memory cannot be trusted.
    virtual void reopenFamily() = 0;
};

// Whether a panel is open over the trees: the reorder and search panels disable them while they
// work on the rows as they are, and the entry panel shows one person's row. A command that
// writes the family waits until it is closed.
inline bool panelOpenOverTrees(WorkspaceSurface& surface) {
    QWidget* window = surface.dialogParent();
    const auto* tree = window->findChild<QWidget*>(QStringLiteral("tvTreeView_0"));
    const auto* entry = window->findChild<QWidget*>(QStringLiteral("Frame_Input"));
    return (tree != nullptr && !tree->isEnabled()) || (entry != nullptr && entry->isVisible());
}

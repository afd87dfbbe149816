#pragma once

#include "ui/commands/command_runner.h"
#include "ui/facts/facts_entry_model.h"
#include "ui/shared/ui_services.h"

#include <QObject>
#include <optional>

class FactsEntryWindow;
class FamilySession;
class FamilyTrees;
class QAction;
class WorkspaceSurface;

// 「性別・よみの一括入力」 over the main window: opened by its action (objectName
// "FactsQuickEntry", in the menu bar), filled again once for each change the family's session
// announces (a command, an undo, a save of the details table) with the user's unsaved entries
// kept, and saved as one undo step.
class FactsEntryController : public QObject {
    Q_OBJECT
public:
    FactsEntryController(UiServices services, FamilySession& session, FamilyTrees& trees,
                         WorkspaceSurface& surface, QObject* parent = nullptr);

    // Lists the open family and shows the window.
    void open();
    FactsEntryWindow& window() const { return *window_; }

Q_SIGNALS:
    // The list was filled again from the rows.
    void shownAgain();

private:
    // The session announced a change: an open window lists the family again.
    void follow();
    void refresh();
    // Writes the window's entries; true when nothing is left unsaved.
    bool save();
    // Tells the user why the entries cannot be written now; false when they can.
    bool refusedNow();
    // The family `closing` is being let go (back to the menu, the program ending): offers to
    // write the entries not yet saved before they go with it, as a command of its own.
    void saveBeforeClosing(Records& closing);

    UiServices services_;
    FamilySession& session_;
    FamilyTrees& trees_;
    WorkspaceSurface& surface_;
    CommandRunner runner_{services_.prompter, surface_};
    FactsEntryModel model_;
    FactsEntryWindow* window_;
    QAction* action_;
    // Whether the list may be older than the rows: it is filled again before it is shown or
    // saved.
    bool stale_ = true;
};

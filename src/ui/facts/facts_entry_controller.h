#pragma once

#include "ui/commands/command_runner.h"
#include "ui/facts/facts_entry_model.h"
#include "ui/shared/coalesced_call.h"
#include "ui/shared/ui_services.h"

#include <QObject>
#include <optional>

class FactsEntryWindow;
class FamilyTrees;
class QAction;
class Selection;
class WorkspaceSurface;

// 「性別・よみの一括入力」 over the main window: opened by its action (objectName
// "FactsQuickEntry", in the menu bar), filled again whenever the rows changed (a command, an
// undo, an edit in the details table) with the user's unsaved entries kept, and saved as one
// undo step.
class FactsEntryController : public QObject {
    Q_OBJECT
public:
    FactsEntryController(UiServices services, FamilyTrees& trees, Selection& selection,
                         WorkspaceSurface& surface, QObject* parent = nullptr);

    // Lists the open family and shows the window.
    void open();
    FactsEntryWindow& window() const { return *window_; }

private:
    void refreshSoon();
    void refresh();
    // Writes the window's entries; true when nothing is left unsaved.
    bool save();
    // Tells the user why the entries cannot be written now; false when they can.
    bool refusedNow();
    // The family `closing` is being let go (back to the menu, the program ending): offers to
    // write the entries not yet saved before they go with it. No undo step: the history ends
    // with the file.
    void saveBeforeClosing(Records& closing);

    UiServices services_;
    FamilyTrees& trees_;
    Selection& selection_;
    WorkspaceSurface& surface_;
    CommandRunner runner_{services_.prompter, surface_};
    FactsEntryModel model_;
    FactsEntryWindow* window_;
    QAction* action_;
    // The family the list is of; none while no family is open.
    Records* records_ = nullptr;
    // The revision of the rows the list shows; none before it is first filled.
    std::optional<quint64> shownRevision_;
    // One command rebuilds both trees: the list is filled once, after it.
    CoalescedCall refreshCall_{this, [this] { refresh(); }};
};

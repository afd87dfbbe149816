#pragma once

#include "family/family_graph.h"
#include "ui/check/family_check_window.h"
#include "ui/commands/command_runner.h"
#include "ui/shared/ui_services.h"

#include <QObject>
#include <optional>

struct AppState;
class FamilySession;
class FamilyTrees;
class SessionWindow;
class WorkspaceSurface;

// The toolbar's "家系チェック": the check window over the main window, filled again once for
// each change the family's session announces (a command, an undo, a repair), the jump to a listed
// person, and the repairs, each asked first and run as one undo step.
class FamilyCheckController : public QObject {
    Q_OBJECT
public:
    FamilyCheckController(AppState& state, UiServices services, FamilySession& session,
                          FamilyTrees& trees, WorkspaceSurface& surface, QObject* parent = nullptr);

    // Checks the open family and shows the window.
    void open();

Q_SIGNALS:
    // Show this person in the trees and tables, as a search result is shown.
    void personChosen(const QString& code);
    // The findings were listed again from the rows.
    void shownAgain();

private:
    void refresh();
    void choose(FamilyGraph::PersonId person, const QString& code);
    void repair(FamilyCheckWindow::Repair repair);
    // Tells the user why the window's rows cannot be acted on now; false when they can.
    bool refusedNow();

    AppState& state_;
    UiServices services_;
    FamilySession& session_;
    FamilyTrees& trees_;
    WorkspaceSurface& surface_;
    CommandRunner runner_{services_.prompter, surface_};
    FamilyCheckWindow* window_;
    SessionWindow* shown_;
};

#pragma once

#include "family/family_graph.h"
#include "ui/commands/command_runner.h"
#include "ui/shared/ui_services.h"

#include <QObject>

struct AppState;
class DuplicatesWindow;
class FamilySession;
class FamilyTrees;
class SessionWindow;
class WorkspaceSurface;

// ツール「重複の候補」: the window over the main window, listed again for each change the
// family's session announces; a merge asked first (いいえ by default) and a pair marked 別人
// (remembered in the family file) each run as one undo step.
class DuplicatesController : public QObject {
    Q_OBJECT
public:
    DuplicatesController(AppState& state, UiServices services, FamilySession& session,
                         FamilyTrees& trees, WorkspaceSurface& surface, QObject* parent = nullptr);

    // Looks for the pairs in the open family and shows the window.
    void open();

Q_SIGNALS:
    // The window listed the pairs again from the family.
    void shownAgain();

private:
    void refresh();
    void merge(FamilyGraph::PersonId kept, FamilyGraph::PersonId merged);
    void markDistinct(FamilyGraph::PersonId first, FamilyGraph::PersonId second);
    // Tells the user why the rows cannot be changed now; false when they can.
    bool refusedNow();

    AppState& state_;
    UiServices services_;
    FamilySession& session_;
    FamilyTrees& trees_;
    WorkspaceSurface& surface_;
    CommandRunner runner_{services_.prompter, surface_};
    DuplicatesWindow* window_;
    SessionWindow* shown_;
};

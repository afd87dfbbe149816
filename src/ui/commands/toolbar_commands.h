#pragma once

#include "ui/shared/ui_services.h"

#include <QObject>

struct AppState;
class FamilyTrees;
class MainToolBar;
class WorkspaceSurface;

// What the toolbar's buttons do. Every button is refused while the tables hold unsaved
// edits; the commands whose work lives elsewhere are handed on as signals.
class ToolbarCommands : public QObject {
    Q_OBJECT
public:
    ToolbarCommands(AppState& state, UiServices services, FamilyTrees& trees,
                    WorkspaceSurface& surface, QObject* parent = nullptr);

    // Connects each button of the toolbar to its command.
    void attach(MainToolBar& toolbar);

    static const QString kPendingEditsRefusal;

    // The view scale the window chose to fit its screen at start-up: "画面縮小" after
    // "画面サイズ" comes back to it in one press.
    void setFittedScale(float scale) { fittedScale_ = scale; }

Q_SIGNALS:
    // "新規" on a node that can take a child, confirmed by the user.
    void registrationRequested();
    // "新規" on the top person, declined below and accepted above: a parent above it.
    void parentRegistrationRequested();
    void deletionRequested();
    void printRequested();
    void familyCheckRequested();
    void searchRequested();
    void exportRequested();

private:
    // Returns true while a box waits for an answer, and (telling the user) while edits wait
    // to be saved.
    bool refusedWhileEditing();
    // A handler for a button that runs `command` only when neither is the case.
    template <typename Command> auto guarded(Command command);

    void startRegistration();
    void resize(bool fullSize);

    AppState& state_;
    UiServices services_;
    FamilyTrees& trees_;
    WorkspaceSurface& surface_;
    float fittedScale_ = 1.0F;
};

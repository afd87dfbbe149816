#pragma once

#include "family/family_graph.h"
#include "ui/commands/command_runner.h"
#include "ui/shared/ui_services.h"

#include <QObject>

struct AppState;
class EntryPanel;
class FamilyTrees;
class RegistrationController;
class WorkspaceSurface;

// Deleting persons: the toolbar's "削除" (the selected person with everything below) and
// the panel's "データー削除" (one spouse of the principal of a details table). Both ask,
// hand the work to the data core, and show the trees and tables again from the file.
class DeletionController : public QObject {
    Q_OBJECT
public:
    DeletionController(AppState& state, UiServices services, FamilyTrees& trees,
                       WorkspaceSurface& surface, RegistrationController& registration,
                       EntryPanel& panel, QObject* parent = nullptr);

    void deleteSelectedSubtree();
    void deleteSpouse();

private:
    QString spouseRefusal(const FamilyGraph& graph, int table, int column,
                          const QString& code) const;
    // Whether `person` is the spouse whose family the sub tree shows, or a placeholder above her.
    bool isShownSpouseOrAboveHer(const FamilyGraph& graph, FamilyGraph::PersonId person) const;
    void showSelection();

    AppState& state_;
    UiServices services_;
    FamilyTrees& trees_;
    WorkspaceSurface& surface_;
    CommandRunner runner_{services_.prompter, surface_};
    RegistrationController& registration_;
    EntryPanel& panel_;
};

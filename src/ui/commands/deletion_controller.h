#pragma once

#include "ui/shared/ui_services.h"

#include <QObject>

struct AppState;
class EntryPanel;
class FamilyTrees;
class RegistrationController;
class WorkspaceSurface;

// Deleting persons: the toolbar's "削除" (the selected person with everything below) and
// the panel's "データー削除" (one spouse of the principal of a details table).
class DeletionController : public QObject {
    Q_OBJECT
public:
    DeletionController(AppState& state, UiServices services, FamilyTrees& trees,
                       WorkspaceSurface& surface, RegistrationController& registration,
                       EntryPanel& panel, QObject* parent = nullptr);

    void deleteSelectedSubtree();
    void deleteSpouse();

private:
    QString spouseRefusal(int table, int column, const QString& code) const;
    void forgetSubTree();

    AppState& state_;
    UiServices services_;
    FamilyTrees& trees_;
    WorkspaceSurface& surface_;
    RegistrationController& registration_;
    EntryPanel& panel_;
};

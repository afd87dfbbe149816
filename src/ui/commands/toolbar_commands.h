#pragma once

#include "ui/shared/ui_services.h"

#include <QObject>

struct AppState;
class FamilyTrees;
class RegistrationController;
class WorkspaceSurface;

// What the toolbar's buttons do, by key.
class ToolbarCommands : public QObject {
    Q_OBJECT
public:
    ToolbarCommands(AppState& state, UiServices services, FamilyTrees& trees,
                    WorkspaceSurface& surface, RegistrationController& registration,
                    QObject* parent = nullptr);

    void dispatch(const QString& key);

    static const QString kPendingEditsRefusal;

private:
    void startRegistration();
    void resize(bool fullSize);
    void returnToMenu();

    AppState& state_;
    UiServices services_;
    FamilyTrees& trees_;
    WorkspaceSurface& surface_;
    RegistrationController& registration_;
};

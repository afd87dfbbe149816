#pragma once

#include "ui/shared/ui_services.h"

#include <QHash>
#include <QObject>
#include <functional>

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

    // The command of a key whose work lives elsewhere ("Dele", "Search", …).
    void setHandoff(const QString& key, std::function<void()> command);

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
    QHash<QString, std::function<void()>> handoffs_;
};

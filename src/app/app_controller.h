#pragma once

#include "ui/main/main_window.h"
#include "ui/shared/ui_services.h"

#include <QObject>
#include <QPointer>
#include <memory>

struct AppState;
class BackdropWindow;
class HelpWindow;
class MenuWindow;

// Runs the program's windows: the backdrop and the menu screen at start, one main window per
// opened family, the help window shared by all.
class AppController : public QObject {
    Q_OBJECT
public:
    AppController(AppState& state, UiServices services, QObject* parent = nullptr);
    ~AppController() override;

    // Shows the backdrop and the menu screen; false when the data folder is unusable. With
    // `familyFile` (a path in the data folder) that family is opened at once, and the
    // folder is left as it is: no template is written into it.
    bool start(const QString& familyFile = {});

    MenuWindow& menu() { return *menu_; }
    HelpWindow& help() { return *help_; }
    BackdropWindow& backdrop() { return *backdrop_; }
    // The open main window, if any.
    MainWindow* mainWindow() const { return mainWindow_; }

Q_SIGNALS:
    void quitRequested();

private:
    void openFamily();
    void openGivenFamily(const QString& path);
    void showMenuAgain();

    AppState& state_;
    UiServices services_;
    std::unique_ptr<BackdropWindow> backdrop_;
    std::unique_ptr<HelpWindow> help_;
    std::unique_ptr<MenuWindow> menu_;
    QPointer<MainWindow> mainWindow_;
};

#include "app/app_controller.h"

#include "store/app_state.h"
#include "ui/help/help_window.h"
#include "ui/main/main_window.h"
#include "ui/menu/menu_window.h"

AppController::AppController(AppState& state, UiServices services, QObject* parent)
    : QObject(parent), state_(state), services_(services),
      backdrop_(std::make_unique<BackdropWindow>()),
      help_(std::make_unique<HelpWindow>(state, services)),
      menu_(std::make_unique<MenuWindow>(state, services, *help_)) {
    connect(menu_.get(), &MenuWindow::openFamilyRequested, this, &AppController::openFamily);
    connect(menu_.get(), &MenuWindow::quitRequested, this, &AppController::quitRequested);
}

AppController::~AppController() {
    delete mainWindow_.data();
}

bool AppController::start() {
    backdrop_->show();
    return menu_->start();
}

void AppController::openFamily() {
    auto* window = new MainWindow(state_, services_, *help_);
    connect(window, &MainWindow::returnedToMenu, this, &AppController::showMenuAgain);
    connect(window, &MainWindow::programEndRequested, this, &AppController::quitRequested);
    mainWindow_ = window;
    if (!window->start()) {
        delete window;
        menu_->show();
    }
}

void AppController::showMenuAgain() {
    if (mainWindow_) {
        mainWindow_->deleteLater();
    }
    menu_->refreshFileList();
    menu_->show();
}

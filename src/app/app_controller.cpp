/*
 * Runs the program's windows from start to finish. The constructor builds the backdrop, help
 * window and menu, with the menu made a dialog of the backdrop. start shows them and may open a
 * family named on the command line. openGivenFamily checks such a path, records it in the shared
 * AppState as a menu choice would, and hands over to openFamily. openFamily builds a MainWindow
 * from that state and wires its signals back here. If the window fails to start, or is closed back
 * to the menu, control returns to the menu.
 */
#include "app/app_controller.h"

#include "store/data_folder.h"
#include "tree/app_state.h"
#include "ui/help/help_window.h"
#include "ui/main/main_window.h"
#include "ui/menu/menu_window.h"
#include "ui/shared/prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>

AppController::AppController(AppState& state, UiServices services, QObject* parent)
    : QObject(parent), state_(state), services_(services),
      backdrop_(std::make_unique<BackdropWindow>()), help_(std::make_unique<HelpWindow>(services)),
      menu_(std::make_unique<MenuWindow>(state, services, *help_, backdrop_.get())) {
    // The menu screen belongs to the backdrop: it stays in front of it, and the two make one
    // entry in the task bar.
    menu_->setWindowFlags(Qt::Dialog);
    connect(menu_.get(), &MenuWindow::openFamilyRequested, this, &AppController::openFamily);
    connect(menu_.get(), &MenuWindow::quitRequested, this, &AppController::quitRequested);
}

AppController::~AppController() {
    delete mainWindow_.data();
}

bool AppController::start(const QString& familyFile) {
    backdrop_->show();
    // The menu is told whether a file was given. If it fails to start, no family is opened and
    // start reports false.
    if (!menu_->start(familyFile.isEmpty())) {
        return false;
    }
    if (!familyFile.isEmpty()) {
        openGivenFamily(familyFile);
    }
    return true;
}

void AppController::openGivenFamily(const QString& path) {
    const QFileInfo file(path);
    const QString shown = QDir::toNativeSeparators(path);
    // The name must end with the extension, in any case, and be longer than it, so a file named
    // only by the extension is rejected.
    if (!file.fileName().endsWith(data_folder::kFamilyExtension, Qt::CaseInsensitive) ||
        file.fileName().size() <= data_folder::kFamilyExtension.size()) {
        services_.prompter.inform(
            menu_.get(),
            QStringLiteral("[ %1 ] は家系図ファイル（.mdb）ではありません。").arg(shown));
        return;
    }
    if (!file.isFile()) {
        services_.prompter.inform(
            menu_.get(), QStringLiteral("家系図ファイル [ %1 ] が見つかりません。").arg(shown));
        return;
    }
    // As if chosen in the menu's list.
    state_.familyFileOnDisk = file.fileName();
    state_.familyFileName = file.fileName().toUpper();
    // The photo folder name is the upper-cased file name without its extension, plus the suffix.
    // For tree.mdb, this gives TREE plus the suffix.
    state_.photoFolderName = state_.familyFileName.left(state_.familyFileName.size() -
                                                        data_folder::kFamilyExtension.size()) +
                             data_folder::kPhotoFolderSuffix;
    menu_->hide();
    openFamily();
}

void AppController::openFamily() {
    // Opening a large family takes a moment: the pointer says so at once.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor on every way out, including a failed start.
    const auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    auto* window = new MainWindow(state_, services_, *help_);
    connect(window, &MainWindow::returnedToMenu, this, &AppController::showMenuAgain);
    connect(window, &MainWindow::programEndRequested, this, &AppController::quitRequested);
    // A family chosen from inside the window goes through the same checks as one from the command
    // line.
    connect(window, &MainWindow::familyChosen, this, &AppController::openGivenFamily);
    mainWindow_ = window;
    if (!window->start()) {
        // A window that failed to start is discarded, and the menu comes back.
        delete window;
        menu_->show();
    }
}

void AppController::showMenuAgain() {
    if (mainWindow_) {
        // This slot runs from the window's own signal, so the window is deleted later rather than
        // while it is still emitting.
        mainWindow_->deleteLater();
    }
    // The list is refreshed so that files added or removed while the family was open show
    // correctly.
    menu_->refreshFileList();
    menu_->show();
}

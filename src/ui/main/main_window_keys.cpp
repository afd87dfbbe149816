// The main window's keyboard paths: Escape, F1, Ctrl+F and Ctrl+S, each doing what the
// control a mouse user would press does, and only when that control is there to press.
#include "store/app_state.h"
#include "ui/commands/entry_panel.h"
#include "ui/commands/main_toolbar.h"
#include "ui/commands/registration_screen.h"
#include "ui/details/reorder_panel.h"
#include "ui/details/search_panels.h"
#include "ui/main/main_window.h"
#include "ui/shared/window_shortcut.h"

#include <QAction>
#include <QPushButton>
#include <functional>

namespace {

// The help pages of the panels, as their "?" icons open them; the tree screen's own page
// when no panel is open.
constexpr int kTreeScreenPage = 10;
constexpr int kRegistrationPage = 5;
constexpr int kTableDataPage = 4;
constexpr int kReorderPage = 3;
constexpr int kSearchPage = 9;

QPushButton* pressable(QWidget* panel, const char* buttonName) {
    auto* button = panel->findChild<QPushButton*>(QLatin1String(buttonName));
    if (button == nullptr || button->isHidden() || !button->isEnabled()) {
        return nullptr;
    }
    return button;
}

} // namespace

QList<MainWindow::FrontPanel> MainWindow::panelsFrontFirst() const {
    // The entry panel opens over the registration screen, the others over the trees.
    return {{entryPanel_, "Command_Input_1", kTableDataPage},
            {reorderPanel_, "Command_Narabi_1", kReorderPage},
            {searchChooser_, "Command_Sentaku_2", kSearchPage},
            {searchPanel_, "Command_Kensaku_1", kSearchPage},
            {registrationScreen_, "Command_New_1", kRegistrationPage}};
}

void MainWindow::installShortcuts() {
    addWindowShortcut(this, QKeySequence(Qt::Key_Escape), "Key_Escape", [this] {
        for (const FrontPanel& panel : panelsFrontFirst()) {
            if (!panel.panel->isHidden()) {
                if (QPushButton* back = pressable(panel.panel, panel.backButton)) {
                    back->click();
                }
                return;
            }
        }
    });
    addWindowShortcut(this, QKeySequence::HelpContents, "Key_Help", [this] {
        int page = kTreeScreenPage;
        for (const FrontPanel& panel : panelsFrontFirst()) {
            if (!panel.panel->isHidden()) {
                page = panel.panel == entryPanel_ && !registrationScreen_->isHidden()
                           ? kRegistrationPage
                           : panel.helpPage;
                break;
            }
        }
        openHelp(page);
    });
    addWindowShortcut(this, QKeySequence::Find, "Key_Find", [this] {
        auto* search = toolbar_->findChild<QAction*>(QStringLiteral("Search"));
        if (!toolbar_->isHidden() && toolbar_->isEnabled() && search != nullptr &&
            search->isEnabled()) {
            search->trigger();
        }
    });
    addWindowShortcut(this, QKeySequence::Save, "Key_Save", [this] {
        // The table the user works in first, should both be red.
        const int first = state_.currentTree == 1 ? 1 : 0;
        for (const int table : {first, 1 - first}) {
            QPushButton* save = saveButtons_[static_cast<size_t>(table)];
            if (tableMarkedChanged(table) && !save->isHidden() && save->isEnabled()) {
                save->click();
                return;
            }
        }
    });
}

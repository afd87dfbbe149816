// The main window's keyboard paths: the menu bar with its shortcuts, Escape, and the node
// menu of the trees, each doing what the control a mouse user would press does, and only
// when that control is there to press.
#include "tree/app_state.h"
#include "tree/family_session.h"
#include "tree/family_trees.h"
#include "tree/grid_rows.h"
#include "ui/commands/entry_panel.h"
#include "ui/commands/main_menu_bar.h"
#include "ui/commands/main_toolbar.h"
#include "ui/commands/registration_controller.h"
#include "ui/commands/registration_screen.h"
#include "ui/commands/toolbar_commands.h"
#include "ui/details/details_editor.h"
#include "ui/details/reorder_panel.h"
#include "ui/details/search_panels.h"
#include "ui/duplicates/duplicates_controller.h"
#include "ui/help/about_dialog.h"
#include "ui/help/help_window.h"
#include "ui/main/lineage_tree_view.h"
#include "ui/main/main_window.h"
#include "ui/server/server_controller.h"
#include "ui/shared/person_grid_view.h"
#include "ui/shared/prompter.h"
#include "ui/shared/window_shortcut.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <algorithm>
#include <functional>

namespace {

// The help pages of the panels, as their "?" icons open them; the tree screen's own page
// when no panel is open.
constexpr int kTreeScreenPage = 10;

// The help pages of the windows that open beside the main window.
const struct {
    const char* window;
    int page;
} kToolPages[] = {{"ChartWindow", HelpWindow::kChartPage},
                  {"frmFamilyCheck", HelpWindow::kFamilyCheckPage},
                  {"frmFactsEntry", HelpWindow::kFactsEntryPage},
                  {"frmKoseki", HelpWindow::kKosekiPage},
                  {"frmDuplicates", HelpWindow::kDuplicatesPage},
                  {"frmConflicts", HelpWindow::kChangeFilesPage}};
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
    // F10 opens the menu bar's first menu, as on other desktops.
    addWindowShortcut(this, QKeySequence(Qt::Key_F10), "Key_F10", [this] {
        if (!services_.prompter.boxOpen() && !menuBar_->actions().isEmpty()) {
            menuBar_->setActiveAction(menuBar_->actions().constFirst());
        }
    });
    for (int i = 0; i < 2; ++i) {
        const size_t k = static_cast<size_t>(i);
        // Enter on a cell does what a double-click does.
        connect(tables_[k], &PersonGridView::cellKeyed, this, [this, i](const QModelIndex& index) {
            detailsEditor_->cellDoubleClicked(i, PersonGridModel::gridRow(index),
                                              PersonGridModel::gridColumn(index));
        });
        connect(treeViews_[k], &LineageTreeView::nodeMenuKeyed, this,
                [this, i](const QModelIndex& index) { showNodeMenu(i, index); });
    }
    createMenuBar();
    // F1 in a window of its own opens its page. The menu bar's F1 reaches the tool windows
    // that float over this one (a second F1 there would make the key ambiguous and dead), so
    // they are looked up when it is pressed; the others take the key themselves.
    for (const auto& [name, page] : kToolPages) {
        auto* tool = findChild<QWidget*>(QLatin1String(name));
        if (tool != nullptr && tool->windowType() != Qt::Tool) {
            addWindowShortcut(tool, QKeySequence::HelpContents, "Key_Help",
                              [this, helpPage = page] { openHelp(helpPage); });
        }
    }
}

void MainWindow::createMenuBar() {
    menuBar_ = new MainMenuBar(*toolbar_, this);
    menuBar_->setBusy([this] { return services_.prompter.boxOpen(); });
    menuBar_->addCommand(
        QStringLiteral("Key_Save"), [this] { saveChangedTable(); },
        [this] { return changedTableSavable(); });
    menuBar_->addCommand(
        QStringLiteral("TablePrint"),
        [this] { printButtons_[state_.currentTree == 1 ? 1 : 0]->click(); },
        [this] {
            const QPushButton* print = printButtons_[state_.currentTree == 1 ? 1 : 0];
            return !print->isHidden() && print->isEnabled() && print->isEnabledTo(this);
        });
    menuBar_->addCommand(QStringLiteral("Quit"), [this] { quitProgram(); });
    menuBar_->addCommand(
        QStringLiteral("Duplicates"), [this] { duplicates_->open(); },
        [this] { return session_->records() != nullptr; });
    menuBar_->addCommand(QStringLiteral("Key_Help"), [this] { openContextHelp(); });
    menuBar_->addCommand(QStringLiteral("About"), [this] { showAbout(); });
    menuBar_->addCommand(
        QStringLiteral("EditPerson"), [this] { editShownPerson(); },
        [this] { return shownPersonEditable(); });
    menuBar_->addCommand(
        QStringLiteral("Reorder"), [this] { reorderSelectedNode(); },
        [this] { return selectedNodeReorderable(); });
    menuBar_->addItemsMenu(QStringLiteral("SpouseFamily"), [this] { return spouseFamilies(); });
    menuBar_->addCommand(
        QStringLiteral("AddSibling"), [this] { registration_->openSiblingScreen(); },
        [this] { return treeViews_[0]->isEnabled() && registration_->siblingRegistrable(); });
    menuBar_->addCommand(
        QStringLiteral("AddParent"), [this] { registration_->openParentScreen(); },
        [this] { return treeViews_[0]->isEnabled() && registration_->parentRegistrable(); });
    // 新規 on the top person offers the same.
    connect(toolbarCommands_, &ToolbarCommands::parentRegistrationRequested, registration_,
            &RegistrationController::openParentScreen);
    menuBar_->build();
    menuBar_->setCornerWidget(server_->statusLabel(), Qt::TopRightCorner);
    menuBar_->setGeometry(0, 0, width(), menuBarHeight()); // the layout keeps it there
}

int MainWindow::menuBarHeight() const {
    return menuBar_ == nullptr ? 0 : menuBar_->sizeHint().height();
}

bool MainWindow::changedTableSavable() const {
    for (const int table : {0, 1}) {
        const QPushButton* save = saveButtons_[static_cast<size_t>(table)];
        if (tableMarkedChanged(table) && !save->isHidden() && save->isEnabled()) {
            return true;
        }
    }
    return false;
}

void MainWindow::saveChangedTable() {
    // The table the user works in first, should both be red.
    const int first = state_.currentTree == 1 ? 1 : 0;
    for (const int table : {first, 1 - first}) {
        QPushButton* save = saveButtons_[static_cast<size_t>(table)];
        if (tableMarkedChanged(table) && !save->isHidden() && save->isEnabled()) {
            save->click();
            return;
        }
    }
}

void MainWindow::openContextHelp() {
    if (const QWidget* active = QApplication::activeWindow(); active != nullptr && active != this) {
        for (const auto& [name, toolPage] : kToolPages) {
            if (active->objectName() == QLatin1String(name)) {
                openHelp(toolPage);
                return;
            }
        }
    }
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
}

void MainWindow::quitProgram() {
    if (trees_->editsPending()) {
        switch (services_.prompter.askAboutPendingEdits(
            this, QStringLiteral("上書登録していない変更があります。"), QStringLiteral("終了"))) {
        case Prompter::PendingEdits::Cancel:
            return;
        case Prompter::PendingEdits::Save:
            saveChangedTable();
            if (trees_->editsPending()) {
                return; // not saved: the user has been told why, and stays
            }
            break;
        case Prompter::PendingEdits::Discard:
            trees_->dropEdits();
            break;
        }
    }
    endProgram();
}

void MainWindow::showAbout() {
    auto* about = new AboutDialog(
        AboutFacts{QApplication::applicationVersion(), QDir::cleanPath(state_.dataFolder)}, this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->open();
}

bool MainWindow::shownPersonEditable() const {
    if (!registrationScreen_->isHidden()) {
        // The registration table is the one being filled, while its panel is not open.
        return entryPanel_->isHidden();
    }
    const PersonGridView* table = tables_[state_.currentTree == 1 ? 1 : 0];
    return !table->isHidden() && table->isEnabled() &&
           !trees_->details(state_.currentTree == 1 ? 1 : 0).text(grid_row::kCode, 1).isEmpty();
}

void MainWindow::editShownPerson() {
    if (!registrationScreen_->isHidden()) {
        // As a double-click on the registration table's current cell; a header cell stands
        // for the name of the person it heads.
        const QModelIndex current = registrationScreen_->table()->currentIndex();
        const int row = current.isValid() ? PersonGridModel::gridRow(current) : grid_row::kSurname;
        const int column = current.isValid() ? PersonGridModel::gridColumn(current) : 1;
        Q_EMIT registrationScreen_->cellDoubleClicked(std::max(row, grid_row::kSurname),
                                                      std::max(column, 1));
        return;
    }
    const int t = state_.currentTree == 1 ? 1 : 0;
    const QModelIndex current = tables_[static_cast<size_t>(t)]->currentIndex();
    int row = current.isValid() ? PersonGridModel::gridRow(current) : grid_row::kSurname;
    int column = current.isValid() ? PersonGridModel::gridColumn(current) : 1;
    // A header cell stands for the field or the person it heads.
    row = std::clamp(row, grid_row::kFirstField, grid_row::kFamilyCell);
    column = std::max(column, 1);
    detailsEditor_->cellDoubleClicked(t, row, column);
}

bool MainWindow::selectedNodeReorderable() const {
    const int t = state_.currentTree == 1 ? 1 : 0;
    return treeViews_[static_cast<size_t>(t)]->isEnabled() && !state_.currentCode.isEmpty() &&
           trees_->tree(t).contains(state_.currentCode);
}

void MainWindow::reorderSelectedNode() {
    const int t = state_.currentTree == 1 ? 1 : 0;
    const QModelIndex index = trees_->tree(t).indexOf(state_.currentCode);
    if (!index.isValid()) {
        return;
    }
    // What a right click on the node does.
    trees_->treeMouseDown(t, 2);
    trees_->treeClicked(treeSideOf(t));
    treeNodeChosen(t, index, true);
}

QList<QPair<QString, std::function<void()>>> MainWindow::spouseFamilies() const {
    QList<QPair<QString, std::function<void()>>> families;
    const PersonGridModel& upper = trees_->details(0);
    if (state_.currentTree != 0 || !tables_[0]->isEnabled()) {
        return families;
    }
    for (int column = 2; column < PersonGridModel::kColumns; ++column) {
        if (upper.text(grid_row::kCode, column).isEmpty()) {
            continue;
        }
        const QString name = (upper.text(grid_row::kSurname, column) + QLatin1Char(' ') +
                              upper.text(grid_row::kGivenName, column))
                                 .trimmed();
        families.append({upper.text(grid_row::kHeader, column).trimmed() + QStringLiteral("　") +
                             name + QStringLiteral("の系図"),
                         [this, column] {
                             detailsEditor_->cellDoubleClicked(0, grid_row::kFamilyCell, column);
                         }});
    }
    return families;
}

void MainWindow::showNodeMenu(int tree, const QModelIndex& index) {
    LineageTreeView* view = treeViews_[static_cast<size_t>(tree)];
    // The menu is about the node the keyboard stands on; choosing it first is what a click
    // would do, and is refused as a click is while edits wait.
    if (trees_->tree(tree).keyAt(index) != state_.currentCode || state_.currentTree != tree) {
        trees_->treeMouseDown(tree, 1);
        trees_->treeClicked(treeSideOf(tree));
        treeNodeChosen(tree, index, false);
        if (trees_->editsPending()) {
            return;
        }
    }
    const QRect node = view->visualRect(index);
    menuBar_->personMenu()->popup(view->viewport()->mapToGlobal(node.bottomLeft()));
}

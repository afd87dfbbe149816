/*
 * Drives the panel that gives one person's children a new order. open fills the current columns
 * with each sibling's name and code and stores the parent's key and the number of children. place,
 * orderByBirth and clearNewOrder fill or empty the new columns. execute passes the new column's
 * codes to sibling_reorder::reorder through the command runner, under a step labelled for the
 * parent, with a progress dialog. The trees and tables stay disabled while the panel is open, and
 * close enables them again.
 */
#include "ui/details/reorder_controller.h"

#include "store/lineage_codes.h"
#include "store/records.h"
#include "tree/app_state.h"
#include "tree/family_trees.h"
#include "tree/sibling_birth_order.h"
#include "tree/sibling_reorder.h"
#include "ui/commands/undo_controller.h"
#include "ui/commands/workspace_surface.h"
#include "ui/details/reorder_panel.h"
#include "ui/shared/prompter.h"
#include "ui/shared/work_progress_dialog.h"
#include <optional>

const QString ReorderController::kIncompleteOrder = QStringLiteral("並べ替え指示が未完了です。");

namespace {
// The panel's columns 0 to 3; the header of column 4 holds the sibling count.
enum ListColumn { CurrentName = 0, NewName = 1, CurrentCode = 2, NewCode = 3 };
} // namespace

ReorderController::ReorderController(AppState& state, UiServices services, FamilyTrees& trees,
                                     WorkspaceSurface& surface, ReorderPanel& panel,
                                     QObject* parent)
    : QObject(parent), state_(state), services_(services), trees_(trees), surface_(surface),
      panel_(panel) {
    connect(&panel_, &ReorderPanel::cellDoubleClicked, this, &ReorderController::place);
    connect(&panel_, &ReorderPanel::helpRequested, this, [this] { surface_.openHelp(3); });
    connect(&panel_, &ReorderPanel::clearClicked, this, &ReorderController::clearNewOrder);
    connect(&panel_, &ReorderPanel::birthOrderClicked, this, &ReorderController::orderByBirth);
    connect(&panel_, &ReorderPanel::cancelClicked, this, &ReorderController::close);
    connect(&panel_, &ReorderPanel::executeClicked, this, &ReorderController::execute);
}

// Every cell is emptied first, because the panel keeps its rows between openings and ensureRows
// only adds rows.
void ReorderController::open(int tree, const QString& key) {
    panel_.show();
    panel_.raise();
    panel_.titleImage()->show();
    surface_.setTreesAndTablesEnabled(false);
    for (int row = 1; row <= panel_.rowCount(); ++row) {
        for (int column = CurrentName; column <= NewCode; ++column) {
            panel_.setCell(row, column, QString());
        }
    }
    panel_.setCountText(QString());
    parent_.clear();
    siblings_ = 0;
    // A key ending in the sub-root suffix closes the panel at once.
    if (key.endsWith(lineage::kSubRootKey)) {
        close();
        return;
    }
    // The parent's key is the node's key without its last two characters: a six-character key
    // gives its first four.
    const QString parent = key.left(key.size() - 2);
    LineageTreeModel& model = trees_.tree(tree);
    Records* records = trees_.records();
    if (!model.contains(parent) || records == nullptr) {
        return; // the main root or a node right under a root: an empty panel to cancel
    }
    parent_ = parent;
    // The number of children comes from the tree model. It sets the count shown in the header and
    // the rows that place, orderByBirth and execute work on.
    siblings_ = static_cast<int>(model.childKeys(parent).size());
    panel_.setCountText(QString::number(siblings_));
    panel_.ensureRows(siblings_);
    // Child m's code is built from the parent and m. A code that cannot be built, or that the
    // records do not locate, leaves row m empty.
    for (int m = 1; m <= siblings_; ++m) {
        const auto numbered = lineage::childCode(parent, m);
        if (!numbered || !records->locateCode(*numbered)) {
            continue;
        }
        const QString& code = *numbered;
        // A null surname leaves the name cell empty.
        if (!records->field(Column::Surname).isNull()) {
            panel_.setCell(m, CurrentName,
                           records->text(Column::Surname) + records->text(Column::GivenName));
        }
        panel_.setCell(m, CurrentCode, code);
    }
}

// Only a double-click in the current-name column on one of the siblings' rows counts. The name and
// its code go into the first empty new row.
void ReorderController::place(int row, int column) {
    if (column != CurrentName || row > siblings_) {
        return;
    }
    const QString name = panel_.cell(row, CurrentName);
    for (int i = 1; i <= siblings_; ++i) {
        if (panel_.cell(i, NewName) == name) {
            clearNewOrder(); // placed twice (or an empty name): the new order starts again
            return;
        }
        if (panel_.cell(i, NewName).isEmpty()) {
            panel_.setCell(i, NewName, name);
            panel_.setCell(i, NewCode, panel_.cell(row, CurrentCode));
            return;
        }
    }
}

// Clears every row, including rows below the current siblings left over from a larger group.
void ReorderController::clearNewOrder() {
    for (int row = 1; row <= panel_.rowCount(); ++row) {
        panel_.setCell(row, NewName, QString());
        panel_.setCell(row, NewCode, QString());
    }
}

void ReorderController::orderByBirth() {
    if (trees_.records() == nullptr || siblings_ == 0) {
        return;
    }
    const FamilyGraph& graph = trees_.graph();
    QStringList births;
    for (int row = 1; row <= siblings_; ++row) {
        const std::optional<FamilyGraph::PersonId> sibling =
            graph.byCode(panel_.cell(row, CurrentCode));
        // A code the graph does not know gives an empty birth text.
        births.append(sibling ? graph.row(*sibling).text(Column::Birth).toString() : QString());
    }
    const std::vector<int> order = sibling_birth_order::order(births);
    for (int row = 1; row <= siblings_; ++row) {
        // The order holds zero-based row indexes. New row r takes current row order[r-1]+1, so an
        // order of {2,0,1} puts current row 3 first.
        const int from = order[static_cast<size_t>(row - 1)] + 1;
        panel_.setCell(row, NewName, panel_.cell(from, CurrentName));
        panel_.setCell(row, NewCode, panel_.cell(from, CurrentCode));
    }
}

// If the first new row is empty, nothing was placed: the panel closes and the current node is
// shown again, with no reordering.
void ReorderController::execute() {
    Records* records = trees_.records();
    if (records == nullptr) {
        return;
    }
    std::optional<WorkProgressDialog> work;
    if (!panel_.cell(1, NewName).isEmpty()) {
        QStringList newOrder;
        // Every sibling's new row must be filled. A gap stops with a message and leaves the panel
        // open.
        for (int j = 1; j <= siblings_; ++j) {
            if (panel_.cell(j, NewName).isEmpty()) {
                services_.prompter.inform(surface_.dialogParent(), kIncompleteOrder);
                return;
            }
            newOrder.append(panel_.cell(j, NewCode));
        }
        work.emplace(surface_.dialogParent(), QStringLiteral("並び換え"),
                     QStringLiteral("並び換えています。"), false);
        const StepName step{
            UndoController::stepLabel(QStringLiteral("並び換え"), *records, parent_), parent_,
            parent_};
        // The runner drops the progress dialog before telling the user anything and closes the
        // panel before reopening. A Reopened outcome returns at once and skips the node selection
        // below.
        const CommandOutcome outcome =
            runner_.run(*records, step,
                        [&] {
                            sibling_reorder::reorder(*records, parent_, newOrder, work->step());
                            // What is left, the trees following the announcement, is the tree's own
                            // stage.
                            work->beginStage(WorkProgressDialog::kBuildingTreeStage, false);
                        },
                        {.notAppliedNote = QStringLiteral("並び順は元のままです。"),
                         .beforeTelling = [&work] { work.reset(); },
                         .beforeReopening = [this] { close(); }});
        if (outcome == CommandOutcome::Reopened) {
            return;
        }
    }
    // Trees and tables followed the moved persons with the announcement; the shown spouse's
    // family keeps its spouse.
    work.reset();
    close();
    const int t = state_.currentTree;
    // The current node is shown again if its code is still in the tree; otherwise the tree's first
    // key is shown.
    surface_.showTreeNode(t, trees_.tree(t).contains(state_.currentCode)
                                 ? state_.currentCode
                                 : trees_.tree(t).firstKey());
}

// Enables the trees and tables again, undoing the disable done in open.
void ReorderController::close() {
    panel_.hide();
    panel_.titleImage()->hide();
    surface_.setTreesAndTablesEnabled(true);
}

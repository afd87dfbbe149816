#include "ui/commands/undo_controller.h"

#include "store/change_history.h"
#include "store/records.h"
#include "tree/app_state.h"
#include "tree/family_session.h"
#include "tree/family_trees.h"
#include "tree/selection.h"
#include "ui/commands/main_toolbar.h"
#include "ui/commands/toolbar_commands.h"
#include "ui/commands/workspace_surface.h"
#include "ui/shared/prompter.h"
#include "ui/shared/work_progress_dialog.h"

#include <QAction>
#include <QStyle>
#include <QWidget>
#include <optional>

namespace {
const QString kUndo = QStringLiteral("元に戻す");
const QString kRedo = QStringLiteral("やり直し");
const QString kPanelOpenRefusal =
    QStringLiteral("開いている入力画面を閉じてから、元に戻す・やり直しをしてください。");
} // namespace

UndoController::UndoController(AppState& state, UiServices services, FamilyTrees& trees,
                               Selection& selection, WorkspaceSurface& surface,
                               MainToolBar& toolbar, QObject* parent)
    : QObject(parent), state_(state), services_(services), trees_(trees), selection_(selection),
      surface_(surface) {
    toolbar.addSeparator();
    undoAction_ = toolbar.addAction(toolbar.style()->standardIcon(QStyle::SP_ArrowBack), kUndo);
    undoAction_->setObjectName(QStringLiteral("Undo"));
    redoAction_ = toolbar.addAction(toolbar.style()->standardIcon(QStyle::SP_ArrowForward), kRedo);
    redoAction_->setObjectName(QStringLiteral("Redo"));
    connect(undoAction_, &QAction::triggered, this, &UndoController::undo);
    connect(redoAction_, &QAction::triggered, this, &UndoController::redo);
    connect(&surface_.session(), &FamilySession::rowsReplaced, this,
            &UndoController::familyChanged);
    familyChanged(surface_.session().records());
}

UndoController::~UndoController() = default;

QString UndoController::stepLabel(const QString& command, const QString& surname,
                                  const QString& givenName) {
    QStringList parts{command, surname.trimmed(), givenName.trimmed()};
    // A name not given leaves no gap in the label.
    parts.removeAll(QString());
    return parts.join(QLatin1Char(' '));
}

QString UndoController::stepLabel(const QString& command, Records& records, const QString& code) {
    records.openRecords(Records::kTableSource);
    if (!records.locateCode(code)) {
        return command;
    }
    return stepLabel(command, records.text(Column::Surname), records.text(Column::GivenName));
}

void UndoController::familyChanged(Records* records) {
    // Each opening of a family has a history of its own, which goes with it.
    history_ = records != nullptr ? ChangeHistory::of(*records) : nullptr;
    if (history_ != nullptr) {
        history_->setListener([this] { refreshActions(); });
    }
    refreshActions();
}

void UndoController::refreshActions() {
    const bool canUndo = history_ != nullptr && history_->canUndo();
    const bool canRedo = history_ != nullptr && history_->canRedo();
    undoAction_->setEnabled(canUndo);
    redoAction_->setEnabled(canRedo);
    undoAction_->setToolTip(canUndo ? kUndo + QStringLiteral(": ") + history_->undoLabel() : kUndo);
    redoAction_->setToolTip(canRedo ? kRedo + QStringLiteral(": ") + history_->redoLabel() : kRedo);
}

void UndoController::undo() {
    step(true);
}

void UndoController::redo() {
    step(false);
}

void UndoController::step(bool back) {
    // Under an open question the rows stay as the question's command found them.
    if (history_ == nullptr || !(back ? history_->canUndo() : history_->canRedo()) ||
        services_.prompter.boxOpen()) {
        return;
    }
    if (panelOpen()) {
        services_.prompter.inform(surface_.dialogParent(), kPanelOpenRefusal);
        return;
    }
    if (trees_.editsPending()) {
        // The tables hold edits made on the rows as they are now.
        services_.prompter.inform(surface_.dialogParent(), ToolbarCommands::kPendingEditsRefusal);
        return;
    }
    std::optional<WorkProgressDialog> work(
        std::in_place, surface_.dialogParent(), back ? kUndo : kRedo,
        back ? QStringLiteral("元に戻しています。") : QStringLiteral("やり直しています。"), false);
    const ChangeHistory::Result result =
        back ? history_->undo(work->step()) : history_->redo(work->step());
    if (result.outcome != ChangeHistory::Outcome::Done) {
        work.reset();
    }
    // What reached the file is announced before anything else is shown; an unknown outcome
    // is announced by the reading again.
    if (result.outcome != ChangeHistory::Outcome::Unknown) {
        if (work) {
            work->beginStage(WorkProgressDialog::kBuildingTreeStage, false);
        }
        surface_.session().announce();
    }
    switch (result.outcome) {
    case ChangeHistory::Outcome::Nothing:
        return;
    case ChangeHistory::Outcome::Conflict:
    case ChangeHistory::Outcome::Failed:
        services_.prompter.inform(surface_.dialogParent(), result.message);
        return;
    case ChangeHistory::Outcome::Unknown:
        services_.prompter.inform(surface_.dialogParent(), result.message);
        surface_.reopenFamily();
        return;
    case ChangeHistory::Outcome::Done:
        break;
    }
    // The trees and tables showed again, with the announcement, what the step wrote, with the
    // persons they showed before.
    work.reset();
    selectNear(result.focusCode);
    if (!result.message.isEmpty()) {
        services_.prompter.inform(surface_.dialogParent(), result.message);
    }
}

bool UndoController::panelOpen() const {
    return panelOpenOverTrees(surface_);
}

bool UndoController::select(int tree, const QString& code) {
    if (code.isEmpty() || !trees_.tree(tree).contains(code)) {
        return false;
    }
    state_.currentTree = treeSideOf(tree);
    state_.currentCode = code;
    state_.currentNodeText = trees_.tree(tree).text(code);
    selection_.refreshSelection();
    surface_.showTreeNode(tree, code);
    surface_.enableOnlyTable(tree);
    return true;
}

namespace {

// Who stands above `person` in the trees: the parent, else the person she is married to.
std::optional<FamilyGraph::PersonId> personAbove(const FamilyGraph& graph,
                                                 FamilyGraph::PersonId person) {
    if (const std::optional<FamilyGraph::PersonId> parent = graph.parent(person)) {
        return parent;
    }
    // A spouse of a member of a spouse's family: that member.
    if (graph.kind(person) == FamilyGraph::Kind::Spouse) {
        const std::vector<FamilyGraph::Couple> couples = graph.couples(person);
        if (!couples.empty()) {
            return couples.front().spouse;
        }
    }
    // The head of a spouse's family: the main-lineage person she married into.
    if (const std::optional<FamilyGraph::Family> family = graph.familyOf(person)) {
        return family->principal;
    }
    return std::nullopt;
}

} // namespace

void UndoController::selectNear(const QString& code) {
    // The step's person when a tree shows her, else the nearest person above her that one does.
    // A code no row holds names nobody: the selection stays where the refresh left it.
    // Links in a damaged file may go round in a circle: no walk is longer than the family.
    // The trees hold only codes that rows hold, and the step's person is usually shown: the
    // graph, stale after every step and long to build again, is asked only for the walk.
    if (select(0, code) || select(1, code)) {
        return;
    }
    const FamilyGraph& graph = trees_.graph();
    qsizetype steps = graph.personCount();
    for (std::optional<FamilyGraph::PersonId> person = graph.byCode(code); person && steps-- > 0;
         person = personAbove(graph, *person)) {
        const QString at = graph.code(*person).toString();
        if (select(0, at) || select(1, at)) {
            return;
        }
    }
}

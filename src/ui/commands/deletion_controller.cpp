/*
 * Deletes persons from the family in two ways. deleteSelectedSubtree deletes the node chosen in a
 * tree through deletion::deleteSubtree. deleteSpouse, reached through RegistrationController's
 * deleteRequested signal, deletes the spouse in the clicked column of a details table. Each first
 * turns away cases that belong elsewhere, asks for confirmation, and then runs the deletion
 * through CommandRunner as one named undo step while a WorkProgressDialog shows its stages. After
 * any result other than Reopened, the dialog is closed and showSelection points the surface at the
 * current node, or at the first node of tree 0 when that node is gone.
 */
#include "ui/commands/deletion_controller.h"

#include "store/records.h"
#include "tree/app_state.h"
#include "tree/deletion.h"
#include "tree/family_trees.h"
#include "tree/grid_rows.h"
#include "ui/commands/entry_panel.h"
#include "ui/commands/registration_controller.h"
#include "ui/commands/undo_controller.h"
#include "ui/commands/workspace_surface.h"
#include "ui/shared/prompter.h"
#include "ui/shared/work_progress_dialog.h"

#include <optional>

namespace {
const QString kCaption = QStringLiteral("削除");
const QString kDeletingText = QStringLiteral("削除しています。");
const QString kNothingDeleted = QStringLiteral("何も削除していません。");
} // namespace

DeletionController::DeletionController(AppState& state, UiServices services, FamilyTrees& trees,
                                       WorkspaceSurface& surface,
                                       RegistrationController& registration, EntryPanel& panel,
                                       QObject* parent)
    : QObject(parent), state_(state), services_(services), trees_(trees), surface_(surface),
      registration_(registration), panel_(panel) {
    // deleteSpouse reads the current table, the clicked column and the entry panel's fields as
    // they stand when this signal arrives.
    connect(&registration_, &RegistrationController::deleteRequested, this,
            &DeletionController::deleteSpouse);
}

void DeletionController::showSelection() {
    // After a deletion the current code may be gone from tree t. Tree 0's first key is then shown
    // instead, so a node stays selected.
    const int t = state_.currentTree;
    if (!state_.currentCode.isEmpty() && trees_.tree(t).contains(state_.currentCode)) {
        surface_.showTreeNode(t, state_.currentCode);
    } else {
        surface_.showTreeNode(0, trees_.tree(0).firstKey());
    }
}

void DeletionController::deleteSelectedSubtree() {
    Records* records = trees_.records();
    const int t = state_.currentTree;
    LineageTreeModel& tree = trees_.tree(t);
    // The code is copied here, so the later steps work on the selection as it was when the command
    // began.
    const QString code = state_.currentCode;
    if (records == nullptr) {
        return;
    }
    // A root (no person row holds its key), a code left over from another family, or nothing
    // chosen since the last deletion.
    const FamilyGraph& graph = trees_.graph();
    const std::optional<FamilyGraph::PersonId> person =
        tree.contains(code) ? graph.byCode(code) : std::nullopt;
    if (!person) {
        services_.prompter.inform(surface_.dialogParent(),
                                  QStringLiteral(" 削除する人のノードを選択してください。"),
                                  kCaption);
        return;
    }
    // The shown spouse and the placeholders above her go with her, from her husband's column.
    if (t == kSubTree && isShownSpouseOrAboveHer(graph, *person)) {
        services_.prompter.inform(
            surface_.dialogParent(),
            QStringLiteral(" [%1] の削除は ここではできません。\r\n"
                           "上部のテーブル配偶者欄で削除を再実行してください。")
                .arg(state_.currentNodeText),
            kCaption);
        return;
    }
    const std::optional<FamilyGraph::PersonId> parentPerson = graph.parent(*person);
    if (!parentPerson) {
        // The top person: deleting it would take the whole family with it.
        services_.prompter.inform(surface_.dialogParent(),
                                  QStringLiteral(" [%1] は家系の最上位の人のため削除できません。")
                                      .arg(state_.currentNodeText),
                                  kCaption);
        return;
    }
    // The default answer is No. The question names the node by the tree's own text for the code.
    if (!services_.prompter.ask(
            surface_.dialogParent(),
            QStringLiteral("本当に [%1] を 削除していいですか。").arg(tree.text(code)), kCaption,
            Prompter::Default::No)) {
        return;
    }
    // The selected node's text reads 削除 while the work runs.
    surface_.setSelectedNodeText(kCaption);
    // Held in an optional so that beforeTelling can destroy the dialog before a failure message
    // appears. After Reopened, the optional's destructor closes it.
    std::optional<WorkProgressDialog> work(std::in_place, surface_.dialogParent(), kCaption,
                                           kDeletingText, false);
    // After the deletion the code may name a younger sibling: the parent stands for it.
    const QString parent = graph.code(*parentPerson).toString();
    // The step's second and third fields get the deleted code and its parent's code. The parent is
    // looked up before the run, while the graph still holds both.
    const StepName step{UndoController::stepLabel(kCaption, *records, code), code, parent};
    // The trees and tables follow what the session announces of it.
    const CommandOutcome outcome = runner_.run(
        *records, step,
        [&] {
            // work->step() gives the deletion the dialog's progress for its first stage.
            // beginStage then moves the dialog to the tree-building stage, before the runner
            // announces the change.
            deletion::deleteSubtree(*records, code, work->step());
            // What is left, the trees following the announcement, is the tree's own stage.
            work->beginStage(WorkProgressDialog::kBuildingTreeStage, false);
        },
        {.notAppliedNote = kNothingDeleted, .caption = kCaption, .beforeTelling = [&work] {
             work.reset();
         }});
    // After Reopened the family has been read anew, so the old selection is not shown again.
    // NotApplied, Applied and Unknown still close the dialog and show the selection.
    if (outcome == CommandOutcome::Reopened) {
        return;
    }
    work.reset();
    showSelection();
}

// Walks upward from the spouse family's person through graph.parent until there is no parent, and
// answers true when the person is on that chain. For example, with spouse S, her parent P and P's
// parent Q, all three are turned away in the sub tree.
bool DeletionController::isShownSpouseOrAboveHer(const FamilyGraph& graph,
                                                 FamilyGraph::PersonId person) const {
    for (std::optional<FamilyGraph::PersonId> above = graph.byCode(state_.spouseFamilyCode); above;
         above = graph.parent(*above)) {
        if (*above == person) {
            return true;
        }
    }
    return false;
}

// Returns the message that turns the request away, or an empty string when the spouse may be
// deleted here. Column 1 of table 0 gets the principal message directly. In the sub tree's table,
// the person's kind and code decide: a main-lineage member, the shown spouse, and a spouse-family
// member or placeholder each get their own message.
QString DeletionController::spouseRefusal(const FamilyGraph& graph, int table, int column,
                                          const QString& code) const {
    // The name in every refusal comes from the entry panel's surname and given-name fields, not
    // from the graph.
    const QString name = panel_.field(EntryPanel::kSurnameField) + QLatin1Char(' ') +
                         panel_.field(EntryPanel::kGivenNameField);
    const QString principal =
        QStringLiteral("選択した人 [ %1 ] は左の主系統ツリー上に表示されている主当事者です。\r\n"
                       "この人の削除は、主系統ツリー上でノードを選択、上部の削除ボタンで実行して"
                       "ください。")
            .arg(name);
    if (table == 0 && column == 1) {
        return principal;
    }
    const std::optional<FamilyGraph::PersonId> person = graph.byCode(code);
    // Outside the sub tree's table, or for a code with no person, only the first case can refuse.
    if (table == kSubTree && person) {
        const FamilyGraph::Kind kind = graph.kind(*person);
        if (kind == FamilyGraph::Kind::MainLineage) {
            return principal;
        }
        if (code == state_.spouseFamilyCode) {
            return QStringLiteral(
                       "選択した人 [ %1 ] は左の主系統ツリー上に表示されている主当事者の配偶者"
                       "です。\r\nこの人の削除は、主系統ツリー上で主当事者ノードを選択、表示される"
                       "テーブル上の配偶者列で削除を実行してください。")
                .arg(name);
        }
        if (kind == FamilyGraph::Kind::SpouseFamilyMember ||
            kind == FamilyGraph::Kind::Placeholder) {
            return QStringLiteral(
                       "選択した人 [ %1 ] は左の従系統ツリー上に表示されている従当事者です。\r\n"
                       "この人の削除は、従系統ツリー上でノードを選択、上部の削除ボタンで実行して"
                       "ください。")
                .arg(name);
        }
    }
    return QString();
}

void DeletionController::deleteSpouse() {
    Records* records = trees_.records();
    // The table and column are the ones last clicked, as held in the app state. The index passed
    // to deletion::deleteSpouse below is column - 1, so column 2 gives 1.
    const int t = state_.currentTable;
    const int column = state_.clickedColumn;
    const PersonGridModel& details = trees_.details(t);
    if (records == nullptr) {
        return;
    }
    const QString refusal =
        spouseRefusal(trees_.graph(), t, column, details.text(grid_row::kCode, column));
    if (!refusal.isEmpty()) {
        services_.prompter.inform(surface_.dialogParent(), refusal);
        // A refusal also closes the entry panel; answering No to the question below leaves the
        // panel open.
        registration_.closePanel();
        return;
    }
    const QString principal = details.text(grid_row::kCode, 1);
    // With no principal code in column 1 there is nothing to delete from, and the panel closes
    // without a message.
    if (principal.isEmpty()) {
        registration_.closePanel();
        return;
    }
    // The question is asked only when the panel shows a code. With an empty code field the
    // deletion goes ahead without asking.
    if (!panel_.field(EntryPanel::kCodeField).isEmpty()) {
        const QString name = panel_.field(EntryPanel::kSurnameField) + QLatin1Char(' ') +
                             panel_.field(EntryPanel::kGivenNameField);
        if (!services_.prompter.ask(
                surface_.dialogParent(),
                QStringLiteral(" 本当に [ %1 ] を削除していいですか。").arg(name), QString(),
                Prompter::Default::No)) {
            return;
        }
    }
    // The file holds the whole change at once: rows, renamed codes and every link to them.
    // The tables are shown again from it, so nothing is left to save.
    std::optional<WorkProgressDialog> work(std::in_place, surface_.dialogParent(), kCaption,
                                           kDeletingText, false);
    // The step's second and third fields are both the principal's code, the person who remains
    // after the deletion.
    const StepName step{
        UndoController::stepLabel(kCaption, *records, details.text(grid_row::kCode, column)),
        principal, principal};
    // On failure, beforeTelling closes the dialog before the message. beforeReopening closes the
    // entry panel before the family is read again.
    const CommandOutcome outcome =
        runner_.run(*records, step,
                    [&] {
                        deletion::deleteSpouse(*records, principal, column - 1, work->step());
                        work->beginStage(WorkProgressDialog::kBuildingTreeStage, false);
                    },
                    {.notAppliedNote = kNothingDeleted,
                     .beforeTelling = [&work] { work.reset(); },
                     .beforeReopening = [this] { registration_.closePanel(); }});
    // Every path through this method that ends here has closed the panel, either through
    // beforeReopening or on the lines below.
    if (outcome == CommandOutcome::Reopened) {
        return;
    }
    work.reset();
    registration_.closePanel();
    showSelection();
}

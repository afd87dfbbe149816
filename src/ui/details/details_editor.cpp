/*
 * Handles the user actions on the details tables. A double-click opens the registration panel on
 * an editable cell, or, on the family cell row of table 0, shows that column's spouse as tree 1.
 * The overwrite save writes the pending edits through the command runner, recorded as one undo
 * step named after the column-1 person. After a write that goes through, or the runner's
 * beforeReopening callback, the table is unmarked and the edits dropped. AppState carries the
 * clicked cell, the current table and the tree shown.
 */
#include "ui/details/details_editor.h"

#include "store/records.h"
#include "tree/app_state.h"
#include "tree/family_trees.h"
#include "tree/grid_rows.h"
#include "tree/overwrite_save.h"
#include "tree/selection.h"
#include "ui/commands/registration_controller.h"
#include "ui/commands/undo_controller.h"
#include "ui/commands/workspace_surface.h"
#include "ui/shared/prompter.h"

const QString DetailsEditor::kOtherTableRefusal = QStringLiteral(
    "データーが変更されてます。\r\n上書きを実行しないと別のテーブルには移れません。");
const QString DetailsEditor::kNoSubTreeRefusal =
    QStringLiteral("配偶者系図表示で従系統のツリーを表示されていないと登録、変更はできません。\r\n"
                   "従系統のツリーを表示してください。");
const QString DetailsEditor::kSaveFirstRefusal =
    QStringLiteral(" データーが変更されています。一旦上書き保存をしてから次の作業をしてください。");

namespace {
constexpr int kFamilyCellRow = grid_row::kFamilyCell;
constexpr int kCodeRow = grid_row::kCode;
} // namespace

DetailsEditor::DetailsEditor(AppState& state, UiServices services, FamilyTrees& trees,
                             Selection& selection, WorkspaceSurface& surface,
                             RegistrationController& registration, QObject* parent)
    : QObject(parent), state_(state), services_(services), trees_(trees), selection_(selection),
      surface_(surface), registration_(registration) {}

void DetailsEditor::cellDoubleClicked(int table, int row, int column) {
    // The clicked cell is stored before any refusal, so it is kept even when the click opens
    // nothing.
    state_.clickedRow = row;
    state_.clickedColumn = column;
    // A mark on either table blocks the click, the clicked table included.
    if (surface_.tableMarkedChanged(0) || surface_.tableMarkedChanged(1)) {
        services_.prompter.inform(surface_.dialogParent(), kOtherTableRefusal);
        return;
    }
    // An empty tree 1 means no sub tree is shown, so table 1 has nothing to edit.
    if (table == 1 && trees_.tree(1).nodeCount() == 0) {
        services_.prompter.inform(surface_.dialogParent(), kNoSubTreeRefusal);
        return;
    }
    state_.currentTable = treeSideOf(table);
    // Rows of no concern to the person, and the hidden rows of codes, open nothing.
    const bool editable =
        (row >= 1 && row < kFamilyCellRow) ||
        (grid_row::isFactRow(row) && trees_.details(table).isCellEnabled(row, column));
    if (editable) {
        registration_.openForModification(column, row);
    } else if (row == kFamilyCellRow && table == 0) {
        if (trees_.editsPending()) {
            services_.prompter.inform(surface_.dialogParent(), kSaveFirstRefusal);
            return;
        }
        openSpouseFamily(column);
    }
}

void DetailsEditor::openSpouseFamily(int column) {
    const QString spouse = trees_.details(0).text(kCodeRow, column);
    // Columns 0 and 1 never open a family, nor does a column whose code cell is empty.
    if (column < 2 || spouse.isEmpty()) {
        return;
    }
    // Records the spouse and column in state, shows the spouse's tree as tree 1, highlights the
    // spouse there and leaves only table 1 taking clicks.
    state_.spouseFamilyCode = spouse;
    state_.subTreeColumn = column;
    state_.currentTree = kSubTree;
    selection_.showSubTree(spouse);
    surface_.showTreeNode(1, spouse);
    surface_.enableOnlyTable(1);
}

void DetailsEditor::overwriteSave(int table) {
    // Nothing to write when no edits wait or no file is open.
    if (!trees_.editsPending() || trees_.records() == nullptr) {
        return;
    }
    const PersonGridModel& details = trees_.details(table);
    const QString code = details.text(grid_row::kCode, 1);
    const StepName step{UndoController::stepLabel(QStringLiteral("上書登録"),
                                                  details.text(grid_row::kSurname, 1),
                                                  details.text(grid_row::kGivenName, 1)),
                        code, code};
    // Only what the user changed is written; every other stored value stays as it is.
    const CommandOutcome outcome = runner_.run(
        *trees_.records(), step, [&] { saveEdits(*trees_.records(), editsOf(details)); },
        {.notAppliedNote = QStringLiteral("入力した内容は表に残っています。"
                                          "原因を取り除いてから、もう一度上書登録してください。"),
         .beforeReopening = [this, table] {
             // Handed to the runner as beforeReopening, this clears the table's mark and the
             // pending edits.
             surface_.markTableSaved(table);
             trees_.dropEdits();
         }});
    // On NotApplied the edits and the red mark stay, so the user can save again as the note says.
    // On Reopened the callback has already cleared them.
    if (outcome == CommandOutcome::NotApplied || outcome == CommandOutcome::Reopened) {
        return;
    }
    // Both tables showed the file again with the announcement, so neither can later write
    // back a stale value.
    surface_.markTableSaved(table);
    trees_.dropEdits();
}

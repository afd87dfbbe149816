#include "ui/commands/deletion_controller.h"

#include "store/app_state.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"
#include "tree/deletion.h"
#include "tree/family_trees.h"
#include "ui/commands/entry_panel.h"
#include "ui/commands/registration_controller.h"
#include "ui/commands/workspace_surface.h"
#include "ui/shared/prompter.h"

namespace {
constexpr int kCodeRow = PersonGridModel::kCodeRow;
const QString kCaption = QStringLiteral("削除");
} // namespace

DeletionController::DeletionController(AppState& state, UiServices services, FamilyTrees& trees,
                                       WorkspaceSurface& surface,
                                       RegistrationController& registration, EntryPanel& panel,
                                       QObject* parent)
    : QObject(parent), state_(state), services_(services), trees_(trees), surface_(surface),
      registration_(registration), panel_(panel) {
    connect(&registration_, &RegistrationController::deleteRequested, this,
            &DeletionController::deleteSpouse);
}

void DeletionController::deleteSelectedSubtree() {
    Records* records = trees_.records();
    const int t = state_.currentTree;
    LineageTreeModel& tree = trees_.tree(t);
    const QString code = state_.currentCode;
    if (records == nullptr) {
        return;
    }
    // A root, a code left over from another family, or nothing chosen since the last deletion.
    if (code.isEmpty() || !tree.contains(code) || code == lineage::kMainRootKey ||
        code == lineage::kSubRootKey) {
        services_.prompter.inform(surface_.dialogParent(),
                                  QStringLiteral(" 削除する人のノードを選択してください。"),
                                  kCaption);
        return;
    }
    if (t == 1 && state_.spouseFamilyCode.contains(code)) {
        services_.prompter.inform(
            surface_.dialogParent(),
            QStringLiteral(" [%1] の削除は ここではできません。\r\n"
                           "上部のテーブル配偶者欄で削除を再実行してください。")
                .arg(state_.currentNodeText),
            kCaption);
        return;
    }
    const QString parent = code.left(code.size() - 2);
    if (!tree.contains(parent)) {
        // The top person: deleting it would take the whole family with it.
        services_.prompter.inform(surface_.dialogParent(),
                                  QStringLiteral(" [%1] は家系の最上位の人のため削除できません。")
                                      .arg(state_.currentNodeText),
                                  kCaption);
        return;
    }
    if (!services_.prompter.ask(
            surface_.dialogParent(),
            QStringLiteral("本当に [%1] を 削除していいですか。").arg(tree.text(code)), kCaption)) {
        return;
    }
    surface_.setSelectedNodeText(kCaption);
    const int children = static_cast<int>(tree.childKeys(parent).size());
    try {
        deletion::deleteSubtree(*records, code, children);
    } catch (const StoreError& error) {
        services_.prompter.inform(surface_.dialogParent(),
                                  error.message() + QStringLiteral("\r\n何も削除していません。"),
                                  kCaption);
    }
    if (t == 0) {
        trees_.buildMainTree();
        surface_.showTreeNode(0, lineage::kMainRootKey);
    } else {
        trees_.buildSubTree(code); // the same family, now without the deleted person
    }
    // Nobody is selected now: the next registration or deletion needs a new click.
    state_.currentCode.clear();
    state_.currentNodeText.clear();
    surface_.showTreeNode(0, trees_.tree(0).firstKey());
}

QString DeletionController::spouseRefusal(int table, int column, const QString& code) const {
    const QString name = panel_.field(3) + QLatin1Char(' ') + panel_.field(4);
    const QString principal =
        QStringLiteral("選択した人 [ %1 ] は左の主系統ツリー上に表示されている主当事者です。\r\n"
                       "この人の削除は、主系統ツリー上でノードを選択、上部の削除ボタンで実行して"
                       "ください。")
            .arg(name);
    if (table == 0 && column == 1) {
        return principal;
    }
    if (table == 1) {
        if (code.startsWith(QLatin1Char('A'))) {
            return principal;
        }
        if (code == state_.spouseFamilyCode) {
            return QStringLiteral(
                       "選択した人 [ %1 ] は左の主系統ツリー上に表示されている主当事者の配偶者"
                       "です。\r\nこの人の削除は、主系統ツリー上で主当事者ノードを選択、表示される"
                       "テーブル上の配偶者列で削除を実行してください。")
                .arg(name);
        }
        if (!code.isEmpty() && code.front().toUpper() < QLatin1Char('K')) {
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
    const int t = state_.currentTable;
    const int column = state_.clickedColumn;
    PersonGridModel& details = trees_.details(t);
    if (records == nullptr) {
        return;
    }
    const QString refusal = spouseRefusal(t, column, details.text(kCodeRow, column));
    if (!refusal.isEmpty()) {
        services_.prompter.inform(surface_.dialogParent(), refusal);
        registration_.closePanel();
        return;
    }
    const QString key = panel_.field(EntryPanel::kCodeField);
    if (!key.isEmpty()) {
        const QString name = panel_.field(3) + QLatin1Char(' ') + panel_.field(4);
        if (!services_.prompter.ask(
                surface_.dialogParent(),
                QStringLiteral(" 本当に [ %1 ] を削除していいですか。").arg(name))) {
            return;
        }
    }
    try {
        deletion::deleteSpouse(details, t, column, key, *records, state_.photoFolder);
    } catch (const StoreError& error) {
        services_.prompter.inform(surface_.dialogParent(),
                                  error.message() + QStringLiteral("\r\n何も削除していません。"));
        return;
    }
    if (t == 0) {
        forgetSubTree();
    }
    registration_.markChanged();
    registration_.closePanel();
}

void DeletionController::forgetSubTree() {
    // The families behind the main table's spouses were deleted or renamed: a sub lineage
    // tree built before would show codes that no longer exist.
    if (state_.subTreeBuilt == 1) {
        trees_.tree(1).removeNode(lineage::kSubRootKey);
        state_.subTreeBuilt = 0;
        trees_.clearDetails(1);
    }
    state_.spouseFamilyCode.clear();
}

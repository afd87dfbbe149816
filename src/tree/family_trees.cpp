/*
 * Builds the two lineage tree models from the rows (the main lineage of codes starting with "A",
 * and one spouse's family under its own root), a print copy of whichever is current, and the
 * labels and colours of the two person detail grids. Nothing is built until setRecords gives a
 * Records pointer; while it is null every build returns at once. Trees are filled in code order,
 * each row hung under the node its code names as parent. After a command, refreshMainTree rebuilds
 * only the branches it touched when it can, and otherwise builds the whole tree again. The shared
 * AppState says which tree is current and which column and code the sub tree belongs to.
 */
#include "tree/family_trees.h"

#include "store/lineage_codes.h"
#include "store/records.h"
#include "tree/app_state.h"
#include "tree/fact_rows.h"
#include "tree/grid_rows.h"
#include "tree/name_placeholders.h"

#include <algorithm>

// buildSubTree starts the selection line with the sub-line or main-line prefix, by which tree is
// current, followed by the current node's text.
const QString FamilyTrees::kMainLinePrefix = QStringLiteral("主系統のノード　　　               ");
const QString FamilyTrees::kSubLinePrefix = QStringLiteral("従系統のノード　　                 ");
const QString FamilyTrees::kSelectingPrefix = QStringLiteral("選択中のノード　　               ");

namespace {

// Every person node gets kPersonIcon; kOpenRootIcon and kSelectedIcon replace it on an expanded
// first node and on the selected spouse.
constexpr int kPersonIcon = 1;
constexpr int kOpenRootIcon = 2;
constexpr int kSelectedIcon = 4;
constexpr int kFamilyCellRow = grid_row::kFamilyCell;

// "/" + the given name of spouse 1 and of spouse 2, each when present.
template <typename Row> QString spouseSuffix(const Row& row) {
    // Only slots 1 and 2 are read, so later spouses never show. With spouse 1 given "X" and spouse
    // 2 null, the suffix is "/X".
    QString suffix;
    for (int slot = 1; slot <= 2; ++slot) {
        if (!row.isNull(spouseNameColumn(slot))) {
            suffix += QLatin1Char('/');
            suffix += row.text(spouseNameColumn(slot));
        }
    }
    return suffix;
}

// "姓 名/spouses"; a main-lineage name not given reads "-", as the file holds it after opening.
template <typename Row> QString mainNodeText(const Row& row) {
    // A null surname or given name shows as name_placeholders::kText rather than empty, so that a
    // built node matches what the row reads once opened.
    const auto name = [&row](Column column) {
        return row.isNull(column) ? name_placeholders::kText : row.text(column).toString();
    };
    return name(Column::Surname) + QLatin1Char(' ') + name(Column::GivenName) + spouseSuffix(row);
}

// "姓 名/spouses", the given name and its space only when present.
template <typename Row> QString subNodeText(const Row& row) {
    // The surname is taken as it stands, with no placeholder for null, unlike mainNodeText.
    QString text = row.text(Column::Surname).toString();
    if (!row.isNull(Column::GivenName)) {
        text += QLatin1Char(' ');
        text += row.text(Column::GivenName);
    }
    return text + spouseSuffix(row);
}

// Header i labels row i of column 0; rows past the list keep whatever labelRows and
// setUpDetailsTables write.
const QStringList& rowHeaders() {
    static const QStringList headers = {
        QStringLiteral("　項　目"),
        QStringLiteral("　氏　名（姓）"),
        QStringLiteral("         （名）"),
        QStringLiteral("　旧　姓"),
        QStringLiteral("　生年月日"),
        QStringLiteral("　現住所"),
        QStringLiteral("　連絡先(Tel)"),
        QStringLiteral("　画像名  \r\n\r\n(登録はﾀﾞﾌﾞﾙｸﾘｯｸ)"),
        QStringLiteral("　備　考"),
        QStringLiteral("　（没年月日）　"),
        QStringLiteral("　系図表示(ﾀﾞﾌﾞﾙｸﾘｯｸ)"),
        QStringLiteral("　整理番号"),
    };
    return headers;
}

} // namespace

// The three grid models and the two tree models are QObject children of this object, which
// therefore deletes them.
FamilyTrees::FamilyTrees(AppState& state, KinshipCache& kinship, QObject* parent)
    : QObject(parent), state_(state),
      kinship_(kinship), trees_{new LineageTreeModel(this), new LineageTreeModel(this)},
      details_{new PersonGridModel(this), new PersonGridModel(this)},
      entryTable_(new PersonGridModel(this)) {}

void FamilyTrees::dropEdits() {
    details_[0]->dropEdits();
    details_[1]->dropEdits();
    entryTable_->dropEdits();
}

bool FamilyTrees::editsPending() const {
    return details_[0]->hasEdits() || details_[1]->hasEdits() || entryTable_->hasEdits();
}

// Emits only on a real change, so setting the same line again notifies no one.
void FamilyTrees::setSelectionLine(const QString& text) {
    if (selectionLine_ != text) {
        selectionLine_ = text;
        Q_EMIT selectionLineChanged(text);
    }
}

// Sets the same labels in both detail grids, then adds the family cells to the main grid only. The
// family-cell loop reads the header texts written in the first loop, so the two loops must run in
// this order.
void FamilyTrees::setUpDetailsTables() {
    for (int t = 0; t < 2; ++t) {
        PersonGridModel& grid = details(t);
        for (int row = 0; row < PersonGridModel::kRows; ++row) {
            grid.setBackground(row, 0, grid_colours::kHeaderOrange);
        }
        const QStringList& headers = rowHeaders();
        for (int row = 0; row < headers.size(); ++row) {
            grid.setText(row, 0, headers[row]);
        }
        // Written after the header list, so this label replaces whatever the list put in the first
        // spouse name row.
        grid.setText(grid_row::linkName(1), 0, QStringLiteral("　配偶者名"));
        fact_rows::labelRows(grid);
        grid.setText(grid_row::kHeader, 1,
                     t == 0 ? QStringLiteral("　主当事者") : QStringLiteral("　従当事者"));
        // Columns 2 to 9 read 配偶者1 to 配偶者8 (column minus one); column 10 gets 配偶者9 with shorter
        // padding.
        for (int column = 2; column <= 9; ++column) {
            grid.setText(grid_row::kHeader, column, QStringLiteral("　　配偶者%1").arg(column - 1));
        }
        grid.setText(grid_row::kHeader, 10, QStringLiteral("　配偶者9"));
        // The given names of spouses 6 to 9 are written in red.
        for (int row = grid_row::linkName(6); row <= grid_row::linkName(9); ++row) {
            for (int column = 1; column < PersonGridModel::kColumns; ++column) {
                grid.setForeground(row, column, grid_colours::kRed);
            }
        }
        for (int column = 1; column < PersonGridModel::kColumns; ++column) {
            grid.setAlignment(grid_row::kPhoto, column, Qt::AlignRight | Qt::AlignBottom);
        }
    }
    PersonGridModel& main = details(0);
    for (int column = 2; column < PersonGridModel::kColumns; ++column) {
        main.setBackground(kFamilyCellRow, column, grid_colours::kFamilyCellOlive);
        main.setAlignment(kFamilyCellRow, column, Qt::AlignCenter);
        main.setRaised(kFamilyCellRow, column, true);
        main.setText(kFamilyCellRow, column,
                     main.text(grid_row::kHeader, column) + QStringLiteral("の系図"));
    }
}

void FamilyTrees::clearDetails() {
    clearDetails(state_.currentTree);
}

// Column 0 holds the labels and is left alone; every person column from 1 on is cleared.
void FamilyTrees::clearDetails(int table) {
    for (int column = 1; column < PersonGridModel::kColumns; ++column) {
        details(table).clearPersonColumn(column, true);
    }
}

// Walks the "A" rows in code order. A row whose code names a parent hangs under it; one whose code
// names none hangs under the node added just before it, and the first row hangs under the root.
// The progress ticker counts against every row of the file, not just the "A" rows.
void FamilyTrees::addMainLineage(LineageTreeModel& target, const ProgressStep& progress) {
    target.beginBulkAdd();
    target.addNode(QString(), lineage::kMainRootKey, state_.familyName, 0);
    QString pendingParent = lineage::kMainRootKey;
    ProgressTicker ticker(progress, records_->rowCount());
    qint64 walked = 0;
    // The main lineage's codes are the ones that start with "A"; the cursor stays where it is.
    records_->forEachRowWithCodePrefix(u"A", [&](const Records::RowView& row) {
        // Half a tree is no use: whatever the answer, the build goes on.
        ticker.tick(++walked);
        const QString code = row.text(Column::Code).toString();
        if (const auto parent = lineage::parentCode(code)) {
            pendingParent = *parent;
        }
        if (target.addNode(pendingParent, code, mainNodeText(row), kPersonIcon)) {
            target.setHighlightedKey(code);
        }
        pendingParent = code;
    });
    target.endBulkAdd();
}

void FamilyTrees::setRecords(Records* records) {
    records_ = records;
}

void FamilyTrees::buildMainTree(const ProgressStep& progress) {
    if (records_ == nullptr) {
        return;
    }
    clearDetails();
    // The old root is removed first, because addMainLineage adds a new root under the same key.
    LineageTreeModel& tree = *trees_[0];
    if (tree.contains(lineage::kMainRootKey)) {
        tree.removeNode(lineage::kMainRootKey);
    }
    // Showing the family never writes: the placeholders are the commands' and the opening's.
    addMainLineage(tree, progress);
}

namespace {

// The branches of the main lineage tree whose nodes a command added, removed or moved: the
// parents of the main-lineage persons it touched, none inside another. None at all when a
// top person is among them: the tree's top level is built in full.
std::optional<QStringList> changedBranches(const CodeChanges& changes) {
    // A move counts both its old and its new code, because either one's parent branch has changed.
    QStringList codes = changes.removals().values() + changes.additions().values();
    for (auto it = changes.moves().cbegin(); it != changes.moves().cend(); ++it) {
        codes << it.key() << it.value();
    }
    QStringList parents;
    for (const QString& code : std::as_const(codes)) {
        if (!lineage::isMainLineage(code)) {
            continue; // spouses and their families have no node in the main tree
        }
        const std::optional<QString> parent = lineage::parentCode(code);
        if (!parent) {
            return std::nullopt;
        }
        parents.append(*parent);
    }
    // After sorting, any parent that starts with a branch already kept lies inside it and is
    // dropped. Example: "A1", "A12", "A2" gives branches "A1" and "A2".
    std::sort(parents.begin(), parents.end());
    QStringList branches;
    for (const QString& parent : std::as_const(parents)) {
        if (branches.isEmpty() || !parent.startsWith(branches.back())) {
            branches.append(parent);
        }
    }
    return branches;
}

} // namespace

void FamilyTrees::refreshMainTree(const CodeChanges& changes, const ProgressStep& progress) {
    if (records_ == nullptr) {
        return;
    }
    LineageTreeModel& tree = *trees_[0];
    const std::optional<QStringList> branches = changedBranches(changes);
    // A partial refresh needs an existing root, changes that name every write, no top person
    // touched, and every branch already in the tree; if any of these fails, the whole tree is
    // built again.
    if (!trees_[0]->contains(lineage::kMainRootKey) || !changes.namesEveryWrite() || !branches ||
        !std::all_of(branches->cbegin(), branches->cend(),
                     [&tree](const QString& branch) { return tree.contains(branch); })) {
        buildMainTree(progress);
        return;
    }
    clearDetails();
    for (const QString& branch : *branches) {
        // The branch node itself stays; only its descendants are rebuilt from the rows.
        tree.removeChildren(branch);
        addMainBranch(tree, branch);
    }
    // Rewrites change only a node's text, not where it sits, so rewritten codes already in the
    // tree have their text replaced in place.
    for (const QString& code : changes.rewrites()) {
        if (!lineage::isMainLineage(code) || !tree.contains(code)) {
            continue;
        }
        // The first row holding the code, as the build shows it.
        if (const std::optional<Records::RowView> row = records_->rowWithCode(code)) {
            tree.setText(code, mainNodeText(*row));
        }
    }
    // Emitted only after a partial refresh; a full build through buildMainTree does not emit it.
    Q_EMIT mainBranchesRebuilt(*branches);
}

void FamilyTrees::addMainBranch(LineageTreeModel& target, const QString& branch) {
    // Every code below the branch is longer than a top person's, so each names its parent.
    records_->forEachRowWithCodePrefix(branch, [&](const Records::RowView& row) {
        // The prefix search also returns the branch's own row, whose code is exactly the branch's
        // length; that row already has its node, so it is skipped.
        const QStringView code = row.text(Column::Code);
        if (code.size() == branch.size()) {
            return;
        }
        const QString key = code.toString();
        target.addNode(*lineage::parentCode(key), key, mainNodeText(row), kPersonIcon);
    });
}

// Reads the grid's displayed texts, not the rows. Example: former name "F", surname "S", given
// name "G" give "F[SG]の家系".
QString FamilyTrees::subRootText() const {
    const PersonGridModel& main = *details_[0];
    const int column = state_.subTreeColumn;
    return main.text(grid_row::kFormerName, column) + QLatin1Char('[') +
           main.text(grid_row::kSurname, column) + main.text(grid_row::kGivenName, column) +
           QStringLiteral("]の家系");
}

void FamilyTrees::removeSubTree() {
    trees_[1]->removeNode(lineage::kSubRootKey);
    state_.spouseFamilyCode.clear();
    clearDetails(1);
}

const FamilyGraph& FamilyTrees::graph() {
    Q_ASSERT(records_ != nullptr);
    return kinship_.graph(*records_);
}

void FamilyTrees::addSubLineage(LineageTreeModel& target, const QString& familyPrefix,
                                const QString& rootText) {
    target.beginBulkAdd();
    target.addNode(QString(), lineage::kSubRootKey, rootText, 0);
    // The members follow one another in code order; the first hangs under the root, whatever
    // its generation. A search in the kept order, not a walk over every row: the family is
    // shown again after every command.
    QString pendingParent = lineage::kSubRootKey;
    // The "_" after the family prefix keeps out codes of other families whose prefix merely starts
    // the same way.
    records_->forEachRowWithCodePrefix(
        QString(familyPrefix + QLatin1Char('_')), [&](const Records::RowView& member) {
            const QString code = member.text(Column::Code).toString();
            // Only the first member stays under the root; each later member hangs under its parent
            // code, or under the root when its code names none.
            if (pendingParent != lineage::kSubRootKey) {
                pendingParent = lineage::parentCode(code).value_or(lineage::kSubRootKey);
            }
            if (target.addNode(pendingParent, code, subNodeText(member), kPersonIcon)) {
                target.setHighlightedKey(code);
            }
            pendingParent = code;
        });
    target.endBulkAdd();
}

void FamilyTrees::buildSubTree(const QString& spouseCode) {
    buildSubTree(spouseCode, subRootText());
}

void FamilyTrees::buildSubTree(const QString& spouseCode, const QString& rootText) {
    if (records_ == nullptr) {
        return;
    }
    // currentCode is set before the build, so it names the spouse even though the tree is built
    // afresh.
    state_.currentCode = spouseCode;
    clearDetails();
    LineageTreeModel& tree = *trees_[1];
    if (tree.contains(lineage::kSubRootKey)) {
        tree.removeNode(lineage::kSubRootKey);
    }
    addSubLineage(tree, lineage::familyPrefix(spouseCode), rootText);
    // Marks the spouse the family was opened from among its members.
    tree.setIcon(spouseCode, kSelectedIcon);
    setSelectionLine((state_.currentTree == 1 ? kSubLinePrefix : kMainLinePrefix) +
                     state_.currentNodeText);
}

void FamilyTrees::buildPrintCopy(const ProgressStep& progress) {
    if (records_ == nullptr) {
        return;
    }
    // Both roots are removed, so the copy holds only the tree that is current when this runs.
    printTree_.removeNode(lineage::kMainRootKey);
    printTree_.removeNode(lineage::kSubRootKey);
    if (state_.currentTree == 0) {
        addMainLineage(printTree_, progress);
        return;
    }
    // The family shown below: the key of the first member under the sub root.
    const QStringList members = trees_[1]->childKeys(lineage::kSubRootKey);
    if (!members.isEmpty()) {
        addSubLineage(printTree_, lineage::familyPrefix(members.front()),
                      trees_[1]->text(lineage::kSubRootKey));
    }
}

void FamilyTrees::treeClicked(TreeSide side) {
    state_.currentTree = side;
}

void FamilyTrees::treeMouseDown(int, int button) {
    state_.lastTreeButton = button;
}

void FamilyTrees::nodeCollapsed(int index, const QString& key) {
    LineageTreeModel& tree = *trees_[static_cast<size_t>(index)];
    // Only the tree's first node changes icon. Expanding it also sorts its children by text, while
    // collapsing leaves their order as it is.
    if (key == tree.firstKey()) {
        tree.setIcon(key, kPersonIcon);
    }
}

void FamilyTrees::nodeExpanded(int index, const QString& key) {
    LineageTreeModel& tree = *trees_[static_cast<size_t>(index)];
    if (key == tree.firstKey()) {
        tree.setIcon(key, kOpenRootIcon);
        tree.sortChildrenByText(key);
    }
}

#pragma once

#include "family/kinship_cache.h"
#include "store/lineage_codes.h"
#include "store/work_progress.h"
#include "tree/code_changes.h"
#include "tree/lineage_tree_model.h"
#include "tree/person_grid_model.h"

#include <QObject>
#include <array>
#include <optional>

#include "tree/app_state.h"
class Records;

// The trees and details tables of the open family and the operations that build them from
// the person rows: the main lineage tree (0), the sub lineage tree of one spouse's family (1),
// the invisible print tree, the two details tables and the selection line.
class FamilyTrees : public QObject {
    Q_OBJECT
public:
    // `kinship` is the graph and kinship of the open family's rows, kept by its owner.
    FamilyTrees(AppState& state, KinshipCache& kinship, QObject* parent = nullptr);

    // The cursor of the open family file; none while no family is open.
    void setRecords(Records* records);
    Records* records() const { return records_; }
    // Who is whose parent, child and spouse in the open family's rows, built again when they
    // changed since it was last asked for. Only while a family is open.
    const FamilyGraph& graph();
    // That graph and its kinship, shared with every reader of the open rows (the 続柄
    // tooltips and window), so that the open family holds one.
    KinshipCache& kinship() { return kinship_; }

    LineageTreeModel& tree(int index) { return *trees_[static_cast<size_t>(index)]; }
    LineageTreeModel& printTree() { return printTree_; }
    PersonGridModel& details(int index) { return *details_[static_cast<size_t>(index)]; }
    // The registration screen's table of persons about to be registered.
    PersonGridModel& entryTable() { return *entryTable_; }
    // Whether a details table or the entry table holds what the user typed and has not
    // written back; commands that would show other rows wait until it is saved or dropped.
    bool editsPending() const;
    // Drops what the user typed into any of those tables.
    void dropEdits();

    const QString& selectionLine() const { return selectionLine_; }
    void setSelectionLine(const QString& text);

    // Header texts, family-tree cells and colours of both details tables.
    void setUpDetailsTables();
    // Empties the person cells of the details table of the current tree (row 10 keeps its
    // family-tree cells) and removes its photos.
    void clearDetails();
    void clearDetails(int table);

    // Rebuilds the main lineage tree from every row; main-lineage rows without names get "-".
    // `progress` hears how far the build has come; the build cannot be stopped part way.
    void buildMainTree(const ProgressStep& progress = {});
    // Shows in the main lineage tree what a command changed: the branches where persons came,
    // went or moved are built again from the rows, the nodes of rows written in place get
    // their texts again, and the rest of the tree stays. When the changes do not name every
    // write, or a top person moved, the whole tree is built again.
    void refreshMainTree(const CodeChanges& changes, const ProgressStep& progress = {});
    // Rebuilds the sub lineage tree for the family of the main-lineage spouse `spouseCode`
    // (state.subTreeColumn names the spouse's column in details table 0).
    void buildSubTree(const QString& spouseCode);
    // The same with a given root text, for a rebuild whose spouse column is no longer shown.
    void buildSubTree(const QString& spouseCode, const QString& rootText);
    // Copies the current tree (state.currentTree) into the print tree, telling `progress`
    // how far it has come; it cannot be stopped part way.
    void buildPrintCopy(const ProgressStep& progress = {});
    bool subTreeShown() const { return trees_[1]->contains(lineage::kSubRootKey); }
    // Empties the sub lineage tree and its details table: the family it showed is gone.
    void removeSubTree();

    // Tree view events of view `index`.
    void treeClicked(TreeSide side);
    void treeMouseDown(int index, int button);
    void nodeCollapsed(int index, const QString& key);
    void nodeExpanded(int index, const QString& key);

    // Texts that the selection line starts with, by situation.
    static const QString kMainLinePrefix;
    static const QString kSubLinePrefix;
    static const QString kSelectingPrefix;

Q_SIGNALS:
    void selectionLineChanged(const QString& text);
    // The main tree was shown again branch by branch (not reset): the nodes below these keys
    // are new.
    void mainBranchesRebuilt(const QStringList& branches);
    // The trees and tables showed again what one announcement of the family's session changed.
    void followed();

private:
    void addMainLineage(LineageTreeModel& target, const ProgressStep& progress);
    // Adds the main-lineage rows below `branch` (not the branch itself) under its node.
    void addMainBranch(LineageTreeModel& target, const QString& branch);
    void addSubLineage(LineageTreeModel& target, const QString& familyPrefix,
                       const QString& rootText);
    QString subRootText() const;

    AppState& state_;
    Records* records_ = nullptr;
    KinshipCache& kinship_;
    std::array<LineageTreeModel*, 2> trees_;
    LineageTreeModel printTree_;
    std::array<PersonGridModel*, 2> details_;
    PersonGridModel* entryTable_;
    QString selectionLine_;
};

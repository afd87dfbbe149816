/*
 * Connects four model signals of each lineage tree to one callback, each connection living as long
 * as context.
 */
#include "ui/shared/tree_change_watch.h"

#include "tree/family_trees.h"
#include "tree/lineage_tree_model.h"

void watchTreeChanges(FamilyTrees& trees, QObject* context, const std::function<void()>& changed) {
    // Indices 0 and 1 reach both trees. One command may raise several signals and so call changed
    // more than once.
    for (int tree = 0; tree < 2; ++tree) {
        const LineageTreeModel& model = trees.tree(tree);
        QObject::connect(&model, &QAbstractItemModel::modelReset, context, changed);
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, context, changed);
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, context, changed);
        QObject::connect(&model, &QAbstractItemModel::dataChanged, context, changed);
    }
}

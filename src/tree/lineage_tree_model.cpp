/*
 * Holds the tree as owned Node objects under an invisible root, with a hash from key to node for
 * lookups and a set of the nodes whose icon is not the person icon. Every structural change
 * updates the hash, the set and each node's cached row together. Each change is wrapped in Qt's
 * insert, remove or layout signals unless a bulk add is running; then one model reset covers
 * everything.
 */
#include "tree/lineage_tree_model.h"

#include "tree/node_icons.h"

#include <algorithm>

LineageTreeModel::LineageTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

LineageTreeModel::~LineageTreeModel() = default;

LineageTreeModel::Node* LineageTreeModel::nodeFor(const QModelIndex& index) const {
    // An invalid index stands for the invisible root, so top-level queries take the same path as
    // any other parent.
    return index.isValid() ? static_cast<Node*>(index.internalPointer())
                           : const_cast<Node*>(&root_);
}

// Rows are cached in each node so rowOf costs nothing; every insert, erase or sort must renumber
// from the first changed position, or indexes would name the wrong child.
void LineageTreeModel::renumber(Node* parent, size_t first) {
    for (size_t row = first; row < parent->children.size(); ++row) {
        parent->children[row]->row = static_cast<int>(row);
    }
}

QModelIndex LineageTreeModel::indexOf(const Node* node) const {
    if (node == nullptr || node == &root_) {
        return {};
    }
    return createIndex(rowOf(node), 0, const_cast<Node*>(node));
}

QModelIndex LineageTreeModel::indexOf(const QString& key) const {
    return indexOf(nodes_.value(key));
}

QString LineageTreeModel::keyAt(const QModelIndex& index) const {
    return index.isValid() ? nodeFor(index)->key : QString();
}

// Unsorted parents append. Sorted parents use upper_bound, so a new text lands after every equal
// one: for children A, B, B a new B goes to row 3. This needs the children already in order, which
// sortChildrenByText ensures before it sets the flag.
int LineageTreeModel::insertPosition(const Node* parent, const QString& text) const {
    const auto& children = parent->children;
    if (!parent->sortsChildren) {
        return static_cast<int>(children.size());
    }
    const auto at = std::upper_bound(children.begin(), children.end(), text,
                                     [](const QString& t, const std::unique_ptr<Node>& child) {
                                         return QString::localeAwareCompare(t, child->text) < 0;
                                     });
    return static_cast<int>(at - children.begin());
}

bool LineageTreeModel::addNode(const QString& parentKey, const QString& key, const QString& text,
                               int icon) {
    Node* parent = parentKey.isEmpty() ? &root_ : nodes_.value(parentKey);
    if (parent == nullptr || key.isEmpty() || nodes_.contains(key)) {
        return false;
    }
    auto node = std::make_unique<Node>();
    node->key = key;
    node->text = text;
    node->parent = parent;
    assignIcon(node.get(), icon);
    // The position must be known before beginInsertRows, which tells the views which row is
    // coming.
    const int row = insertPosition(parent, text);
    if (!bulk_) {
        beginInsertRows(indexOf(parent), row, row);
    }
    nodes_.insert(key, node.get());
    parent->children.insert(parent->children.begin() + row, std::move(node));
    renumber(parent, static_cast<size_t>(row));
    if (!bulk_) {
        endInsertRows();
    }
    return true;
}

void LineageTreeModel::assignIcon(Node* node, int icon) {
    // Keeps unusualIcons_ exact: a node is in it exactly when its icon is not the person icon.
    node->icon = icon;
    if (icon == kPersonIcon) {
        unusualIcons_.remove(node);
    } else {
        unusualIcons_.insert(node);
    }
}

// Drops the whole subtree from the hash and the icon set, depth first, while the nodes still
// exist; after the erase these pointers would dangle.
void LineageTreeModel::forget(const Node* node) {
    nodes_.remove(node->key);
    unusualIcons_.remove(const_cast<Node*>(node));
    for (const auto& child : node->children) {
        forget(child.get());
    }
}

bool LineageTreeModel::removeNode(const QString& key) {
    Node* node = nodes_.value(key);
    if (node == nullptr) {
        return false;
    }
    const int row = rowOf(node);
    if (!bulk_) {
        beginRemoveRows(indexOf(node->parent), row, row);
    }
    forget(node);
    // The highlighted key is cleared when it lay inside the removed subtree.
    if (!nodes_.contains(highlightedKey_)) {
        highlightedKey_.clear();
    }
    // The parent must be read before the erase, which destroys the node.
    Node* parent = node->parent;
    parent->children.erase(parent->children.begin() + row);
    renumber(parent, static_cast<size_t>(row));
    if (!bulk_) {
        endRemoveRows();
    }
    return true;
}

void LineageTreeModel::removeChildren(const QString& key) {
    Node* node = key.isEmpty() ? &root_ : nodes_.value(key);
    if (node == nullptr || node->children.empty()) {
        return;
    }
    if (!bulk_) {
        // One signal covers rows 0 to n-1; no renumber is needed because no child is left.
        beginRemoveRows(indexOf(node), 0, static_cast<int>(node->children.size()) - 1);
    }
    for (const auto& child : node->children) {
        forget(child.get());
    }
    if (!nodes_.contains(highlightedKey_)) {
        highlightedKey_.clear();
    }
    node->children.clear();
    if (!bulk_) {
        endRemoveRows();
    }
}

void LineageTreeModel::clear() {
    // The hash and the set are emptied with the nodes, so no pointer to a destroyed node stays
    // behind.
    beginResetModel();
    root_.children.clear();
    nodes_.clear();
    unusualIcons_.clear();
    highlightedKey_.clear();
    endResetModel();
}

void LineageTreeModel::beginBulkAdd() {
    // The reset opened here is closed by endBulkAdd; in between no per-node signals are sent, so
    // the two calls must pair.
    beginResetModel();
    bulk_ = true;
}

void LineageTreeModel::endBulkAdd() {
    bulk_ = false;
    endResetModel();
}

QString LineageTreeModel::text(const QString& key) const {
    const Node* node = nodes_.value(key);
    return node ? node->text : QString();
}

void LineageTreeModel::notifyChanged(const Node* node, int role) {
    // During a bulk add the closing reset already tells the views about every change.
    if (!bulk_) {
        const QModelIndex index = indexOf(node);
        Q_EMIT dataChanged(index, index, {role});
    }
}

void LineageTreeModel::setText(const QString& key, const QString& text) {
    Node* node = nodes_.value(key);
    if (node != nullptr && node->text != text) {
        node->text = text;
        notifyChanged(node, Qt::DisplayRole);
    }
}

int LineageTreeModel::icon(const QString& key) const {
    const Node* node = nodes_.value(key);
    return node ? node->icon : 0;
}

void LineageTreeModel::setIcon(const QString& key, int icon) {
    Node* node = nodes_.value(key);
    if (node != nullptr && node->icon != icon) {
        assignIcon(node, icon);
        notifyChanged(node, Qt::DecorationRole);
    }
}

void LineageTreeModel::setAllIcons(int icon) {
    // Usually only the previously selected node differs: signal just that one. An open root
    // keeps its icon; it shows that the tree is open, not who is selected.
    const auto give = [this, icon](Node* node) {
        // A top-level node showing icon 2 is skipped, whatever icon is asked for.
        const bool openRoot = node->parent == &root_ && node->icon == kOpenRootIcon;
        if (node->icon != icon && !openRoot) {
            assignIcon(node, icon);
            notifyChanged(node, Qt::DecorationRole);
        }
    };
    if (icon == kPersonIcon) {
        // Only the nodes without the person icon can differ.
        const QList<Node*> unusual = unusualIcons_.values();
        for (Node* node : unusual) {
            give(node);
        }
        return;
    }
    // Any other icon may differ on every node, so all are visited; as_const keeps the hash from
    // detaching.
    for (Node* node : std::as_const(nodes_)) {
        give(node);
    }
}

void LineageTreeModel::sortChildrenByText(const QString& key) {
    Node* node = key.isEmpty() ? &root_ : nodes_.value(key);
    if (node == nullptr || node->sortsChildren) {
        return;
    }
    if (!bulk_) {
        Q_EMIT layoutAboutToBeChanged({indexOf(node)});
    }
    // Persistent indexes become node pointers before the sort so they can be mapped to their new
    // rows afterwards.
    const QModelIndexList before = persistentIndexList();
    QList<Node*> moved;
    for (const QModelIndex& index : before) {
        moved.append(nodeFor(index));
    }
    node->sortsChildren = true;
    // stable_sort keeps the earlier order among equal texts, matching where insertPosition puts
    // later equal texts.
    std::stable_sort(node->children.begin(), node->children.end(),
                     [](const std::unique_ptr<Node>& a, const std::unique_ptr<Node>& b) {
                         return QString::localeAwareCompare(a->text, b->text) < 0;
                     });
    renumber(node, 0);
    if (!bulk_) {
        QModelIndexList after;
        for (Node* n : moved) {
            after.append(indexOf(n));
        }
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({indexOf(node)});
    }
}

QStringList LineageTreeModel::childKeys(const QString& key) const {
    const Node* node = key.isEmpty() ? &root_ : nodes_.value(key);
    QStringList keys;
    if (node != nullptr) {
        for (const auto& child : node->children) {
            keys.append(child->key);
        }
    }
    return keys;
}

QString LineageTreeModel::firstKey() const {
    return root_.children.empty() ? QString() : root_.children.front()->key;
}

QModelIndex LineageTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const Node* node = nodeFor(parent);
    // Only column 0 exists; a row out of range gives an invalid index rather than reading past the
    // vector.
    if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) {
        return {};
    }
    return createIndex(row, 0, node->children[row].get());
}

QModelIndex LineageTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid()) {
        return {};
    }
    return indexOf(nodeFor(child)->parent);
}

int LineageTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) {
        return 0;
    }
    return static_cast<int>(nodeFor(parent)->children.size());
}

int LineageTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant LineageTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    const Node* node = nodeFor(index);
    switch (role) {
    case Qt::DisplayRole:
        return node->text;
    case Qt::DecorationRole:
        return node->icon == 0 ? QVariant() : QVariant(nodeIcon(node->icon));
    case KeyRole:
        return node->key;
    case IconNumberRole:
        return node->icon;
    default:
        return {};
    }
}

#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QSet>
#include <memory>
#include <vector>

// A tree of persons keyed by lineage code, shown by a tree view. Nodes carry a text and an
// icon number (1 person, 2 open root, 4 selected person; 0 none). Keys are unique.
class LineageTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole;
    static constexpr int IconNumberRole = Qt::UserRole + 1;
    static constexpr int kPersonIcon = 1;
    static constexpr int kOpenRootIcon = 2;

    explicit LineageTreeModel(QObject* parent = nullptr);
    ~LineageTreeModel() override;

    // Adds a node as the last child of `parentKey` (or at the top level when it is empty);
    // where the parent sorts its children, in text order instead. Returns false and adds
    // nothing when the parent is missing or the key is taken.
    bool addNode(const QString& parentKey, const QString& key, const QString& text, int icon);
    // Removes the node and everything below it; false when absent.
    bool removeNode(const QString& key);
    // Removes every child of `key` and everything below them at once: the views walk their
    // kept indexes once for the lot instead of once a child.
    void removeChildren(const QString& key);
    void clear();

    // Adds many nodes with one model reset instead of a signal per node.
    void beginBulkAdd();
    void endBulkAdd();

    bool contains(const QString& key) const { return nodes_.contains(key); }
    QString text(const QString& key) const;
    void setText(const QString& key, const QString& text);
    int icon(const QString& key) const;
    void setIcon(const QString& key, int icon);
    // Gives every node `icon`, except an open root (icon 2), which keeps its icon.
    void setAllIcons(int icon);
    // From now on keep the children of `key` (or the top level when empty) in text order.
    void sortChildrenByText(const QString& key);
    QStringList childKeys(const QString& key) const;
    // Key of the first node in display order (the root); empty for an empty tree.
    QString firstKey() const;
    int nodeCount() const { return static_cast<int>(nodes_.size()); }

    QModelIndex indexOf(const QString& key) const;
    QString keyAt(const QModelIndex& index) const;

    // The node a build highlighted last (a tree view shows it selected).
    QString highlightedKey() const { return highlightedKey_; }
    void setHighlightedKey(const QString& key) { highlightedKey_ = key; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Node {
        QString key;
        QString text;
        int icon = 0;
        int row = 0; // among the parent's children, kept as they come, go and are sorted
        Node* parent = nullptr;
        bool sortsChildren = false;
        std::vector<std::unique_ptr<Node>> children;
    };

    Node* nodeFor(const QModelIndex& index) const;
    int rowOf(const Node* node) const { return node->row; }
    // Gives the children of `parent` from `first` on their rows again.
    static void renumber(Node* parent, size_t first);
    QModelIndex indexOf(const Node* node) const;
    int insertPosition(const Node* parent, const QString& text) const;
    void forget(const Node* node);
    void notifyChanged(const Node* node, int role);
    void assignIcon(Node* node, int icon);

    Node root_; // invisible; its children are the top-level nodes
    QHash<QString, Node*> nodes_;
    // Nodes whose icon is not the person icon: the roots and the marked person. Marking
    // another person then touches these few instead of every node.
    QSet<Node*> unusualIcons_;
    QString highlightedKey_;
    bool bulk_ = false;
};

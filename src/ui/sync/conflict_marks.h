#pragma once

#include <QSet>
#include <QString>
#include <QStyledItemDelegate>

// Draws a tree's nodes as usual, and after the text of a person with open conflicts a small
// mark, so that the user sees whom the 食い違い window is about.
class ConflictMarks : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `codes` (kept by the owner) names the marked persons by the node's key in `keyRole`.
    ConflictMarks(const QSet<QString>& codes, int keyRole, QObject* parent);

    bool marks(const QModelIndex& index) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    const QSet<QString>& codes_;
    int keyRole_;
};

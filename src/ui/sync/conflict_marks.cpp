/*
 * Paints each tree node through the standard delegate, then, for a node whose key in the given
 * role is in the marked set, draws an orange disc with a white "!" just past the node's text.
 * sizeHint widens only those nodes, so the mark is not clipped. The set is held by reference, so
 * the owner's changes show at the next repaint.
 */
#include "ui/sync/conflict_marks.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

namespace {
// Orange on light and dark grounds alike, with white in it.
const QColor kMarkColour(230, 120, 0);
} // namespace

ConflictMarks::ConflictMarks(const QSet<QString>& codes, int keyRole, QObject* parent)
    : QStyledItemDelegate(parent), codes_(codes), keyRole_(keyRole) {}

bool ConflictMarks::marks(const QModelIndex& index) const {
    // An empty set answers false before the node's data is read at all.
    return !codes_.isEmpty() && codes_.contains(index.data(keyRole_).toString());
}

void ConflictMarks::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    // The normal item is drawn first, so the mark lies on top of its background and text.
    QStyledItemDelegate::paint(painter, option, index);
    if (!marks(index)) {
        return;
    }
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    // The mark follows the font: 4 pixels less than the line height, never below 8, so a 20-pixel
    // line gives a 16-pixel disc.
    const int size = std::max(8, option.fontMetrics.height() - 4);
    // The mark starts 8 pixels past the text's end but never closer than its own size to the row's
    // right edge; text at x=20 and 100 wide, right edge 200, size 12 gives min(128, 188) = 128.
    const int left = std::min(text.left() + option.fontMetrics.horizontalAdvance(item.text) + 8,
                              option.rect.right() - size);
    const QRect mark(left, option.rect.center().y() - size / 2, size, size);
    // Saving and restoring keeps the pen, brush, font and antialiasing from carrying over to the
    // next item the view paints.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(kMarkColour);
    painter->drawEllipse(mark);
    painter->setPen(Qt::white);
    QFont font = option.font;
    font.setBold(true);
    font.setPixelSize(std::max(6, size - 3));
    painter->setFont(font);
    painter->drawText(mark, Qt::AlignCenter, QStringLiteral("!"));
    painter->restore();
}

QSize ConflictMarks::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (marks(index)) {
        // The extra width is the line height plus 8, which covers the disc (height less 4) and its
        // 8-pixel gap.
        size.rwidth() += option.fontMetrics.height() + 8;
    }
    return size;
}

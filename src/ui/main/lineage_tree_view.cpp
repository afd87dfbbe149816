#include "ui/main/lineage_tree_view.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOption>
#include <algorithm>
#include <utility>

LineageTreeView::LineageTreeView(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

QRect LineageTreeView::rowOnScreen(const QModelIndex& index) const {
    if (!isVisible() || !index.isValid() || index.model() != model()) {
        return {};
    }
    const QModelIndex node = index.siblingAtColumn(0);
    const int x = std::max(0, columnViewportPosition(0));
    const int height = viewport()->height();
    const auto rowAt = [this, x](int y) { return indexAt(QPoint(x, y)); };
    // Where the row at height `from` ends: the first height below it showing another row,
    // or the empty space after the last.
    const auto endOf = [&](int from) {
        const QModelIndex row = rowAt(from);
        int to = height;
        while (from < to) {
            const int middle = from + (to - from) / 2;
            if (rowAt(middle) != row) {
                to = middle;
            } else {
                from = middle + 1;
            }
        }
        return from;
    };
    // The rows are all one height: the first two tell it, and the others follow at its step.
    int top = 0;
    int bottom = endOf(0);
    const int step = bottom < height ? endOf(bottom) - bottom : 0;
    while (top < height) {
        const QModelIndex at = rowAt(top);
        if (!at.isValid()) {
            return {};
        }
        if (at == node) {
            return QRect(0, top, viewport()->width(), bottom - top);
        }
        if (step <= 0) {
            return {};
        }
        top = bottom;
        bottom = std::min(height, bottom + step);
    }
    return {};
}

void LineageTreeView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                  const QList<int>& roles) {
    const bool oneRow =
        topLeft.row() == bottomRight.row() && topLeft.parent() == bottomRight.parent();
    // The first row sets the height of all, and a screen reader hears of every change: as
    // QTreeView does.
    const bool firstRow = topLeft.row() == 0 && !topLeft.parent().isValid();
    if (!oneRow || firstRow || QAccessible::isActive()) {
        QTreeView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    viewport()->update(rowOnScreen(topLeft));
}

QRegion LineageTreeView::visualRegionForSelection(const QItemSelection& selection) const {
    QRegion region;
    QItemSelection rowsTogether;
    for (const QItemSelectionRange& range : selection) {
        if (range.top() == range.bottom()) {
            region += rowOnScreen(range.topLeft());
        } else {
            rowsTogether.append(range);
        }
    }
    if (!rowsTogether.isEmpty()) {
        region += QTreeView::visualRegionForSelection(rowsTogether);
    }
    return region;
}

void LineageTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (!isVisible() || QAccessible::isActive()) {
        QTreeView::currentChanged(current, previous);
        return;
    }
    // What QTreeView does with the rows found on screen (nothing here is edited in place).
    viewport()->update(rowOnScreen(previous));
    if (current.isValid()) {
        if (hasAutoScroll()) {
            scrollTo(current);
        }
        viewport()->update(rowOnScreen(current));
    }
}

void LineageTreeView::scrollTo(const QModelIndex& index, ScrollHint hint) {
    const QRect row = hint == EnsureVisible ? rowOnScreen(index) : QRect();
    // A row cut by the viewport's edge may need scrolling: QTreeView sees to it.
    if (row.isEmpty() || row.top() == 0 || row.bottom() >= viewport()->height() - 1) {
        QTreeView::scrollTo(index, hint);
        return;
    }
    // Already on screen from top to bottom; across, the column is brought into view as
    // QTreeView does.
    const int width = viewport()->width();
    const int offset = header()->offset();
    const int position = header()->sectionPosition(index.column());
    const int cellWidth = header()->sectionSize(index.column());
    if (position - offset < 0 || cellWidth > width) {
        horizontalScrollBar()->setValue(position);
    } else if (position - offset + cellWidth > width) {
        horizontalScrollBar()->setValue(position - width + cellWidth);
    }
}

bool LineageTreeView::onExpandArrow(const QPoint& position) const {
    const QModelIndex index = indexAt(position);
    if (!index.isValid() || !model()->hasChildren(index) ||
        (!rootIsDecorated() && !index.parent().isValid())) {
        return false;
    }
    // The arrow stands in the indentation just left of the item, as the view draws it.
    const QRect item = visualRect(index);
    QStyleOption option;
    option.initFrom(this);
    option.rect = QRect(isRightToLeft() ? item.right() + 1 : item.left() - indentation(),
                        item.top(), indentation(), item.height());
    return style()
        ->subElementRect(QStyle::SE_TreeViewDisclosureItem, &option, this)
        .contains(position);
}

void LineageTreeView::notePress(const QPoint& position) {
    pressedNode_ = onExpandArrow(position) ? QModelIndex() : indexAt(position);
    beforeUserMove_ = currentIndex();
}

void LineageTreeView::mousePressEvent(QMouseEvent* event) {
    const bool right = event->button() == Qt::RightButton;
    Q_EMIT buttonPressed(right ? 2 : 1);
    notePress(event->position().toPoint());
    leftPressed_ = event->button() == Qt::LeftButton;
    if (right) {
        event->accept(); // the highlight stays on the selected person
        return;
    }
    QTreeView::mousePressEvent(event);
}

void LineageTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double-click: its release is a click like the first.
    notePress(event->position().toPoint());
    leftPressed_ = event->button() == Qt::LeftButton;
    QTreeView::mouseDoubleClickEvent(event);
}

void LineageTreeView::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    if (button == Qt::RightButton) {
        event->accept();
    } else {
        QTreeView::mouseReleaseEvent(event);
    }
    const QModelIndex index = indexAt(position);
    const bool onNode = pressedNode_.isValid() && index.isValid() && !onExpandArrow(position);
    const bool leftPressed = std::exchange(leftPressed_, false);
    pressedNode_ = QModelIndex();
    Q_EMIT clickReleased();
    if (onNode) {
        Q_EMIT nodeClicked(index, button);
    } else if (leftPressed && currentIndex() != beforeUserMove_) {
        revertUserMove(); // dragged off the rows: no node was chosen
    }
}

template <typename Move> void LineageTreeView::keyboardMove(Move move) {
    if (inKeyboardMove_) { // type-ahead from inside a key press
        move();
        return;
    }
    inKeyboardMove_ = true;
    const QPersistentModelIndex before = currentIndex();
    move();
    inKeyboardMove_ = false;
    const QModelIndex now = currentIndex();
    if (now.isValid() && now != before) {
        beforeUserMove_ = before;
        Q_EMIT nodeKeyed(now);
    }
}

void LineageTreeView::keyPressEvent(QKeyEvent* event) {
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (menuKey) {
        if (currentIndex().isValid()) {
            Q_EMIT nodeMenuKeyed(currentIndex());
        }
        event->accept();
        return;
    }
    keyboardMove([this, event] { QTreeView::keyPressEvent(event); });
}

void LineageTreeView::contextMenuEvent(QContextMenuEvent* event) {
    // The right button has its own meaning here (the reorder panel); only a menu asked for
    // by the keyboard shows the node's commands.
    if (event->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid()) {
        Q_EMIT nodeMenuKeyed(currentIndex());
    }
    event->accept();
}

void LineageTreeView::keyboardSearch(const QString& search) {
    keyboardMove([this, &search] { QTreeView::keyboardSearch(search); });
}

void LineageTreeView::revertUserMove() {
    if (beforeUserMove_.isValid()) {
        setCurrentIndex(beforeUserMove_);
        scrollTo(beforeUserMove_);
    } else {
        selectionModel()->clear();
    }
}

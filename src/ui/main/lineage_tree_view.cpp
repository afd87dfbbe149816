#include "ui/main/lineage_tree_view.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOption>
#include <utility>

LineageTreeView::LineageTreeView(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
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

#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>

// A lineage tree view that tells the user's choices of a node apart from the program's
// moves of the highlight: a click on a node's row (not on its expand arrow) and a keyboard
// move (arrows, Home/End, PageUp/Down, type-ahead) are reported, setCurrentIndex is not.
// A right press does not move the highlight: the right button opens a panel about the node
// and leaves the selected person highlighted.
class LineageTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit LineageTreeView(QWidget* parent = nullptr);

    // Puts the highlight back where it stood before the user's latest choice (a refused one).
    void revertUserMove();

    void keyboardSearch(const QString& search) override;

    // A node's text or icon changed: its row is repainted when it is on screen (the rows are
    // all one height, so nothing else moves).
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    // Any mouse press in the view: 1 left button, 2 right button.
    void buttonPressed(int button);
    // Any click released in the view, on a node or not.
    void clickReleased();
    // A click released on the row of `index` (the press was on a row too).
    void nodeClicked(const QModelIndex& index, Qt::MouseButton button);
    // The keyboard moved the highlight to `index`.
    void nodeKeyed(const QModelIndex& index);
    // The menu key or Shift+F10 on the highlighted node `index`: its commands are asked for.
    void nodeMenuKeyed(const QModelIndex& index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The highlight and the current node repaint the rows they leave and reach when those are
    // on screen.
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    // The row of `index` across the viewport, or an empty rectangle when the row is not on
    // screen. Found by its place among the rows the viewport shows: QTreeView finds a row by
    // walking the expanded rows from the last one it found, so a highlight that left a far
    // row would cost every click a walk through a large family.
    QRect rowOnScreen(const QModelIndex& index) const;
    bool onExpandArrow(const QPoint& position) const;
    void notePress(const QPoint& position);
    template <typename Move> void keyboardMove(Move move);

    bool leftPressed_ = false;
    QPersistentModelIndex pressedNode_; // the press was on this node's row, not its arrow
    QPersistentModelIndex beforeUserMove_;
    bool inKeyboardMove_ = false;
};

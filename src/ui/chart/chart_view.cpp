/*
 * Shows a chart layout in a scroll area that can be zoomed and panned. zoom_ is screen pixels per
 * chart unit, and the scroll bars count drawn pixels. origin() places the chart's corner in the
 * viewport, centring a chart smaller than the view, and chartPoint() undoes it. Each zoom change
 * first updates the scroll ranges and only then sets scroll values, as a value beyond the old
 * range would be clamped. A release that was no drag picks, in order, an overview branch name, a
 * person or a family mark.
 */
#include "ui/chart/chart_view.h"

#include "chart/chart_painter.h"
#include "chart/chart_photos.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kZoomStep = 1.25;
constexpr int kClickSlack = 4; // pixels a click may move and still be a click
const QColor kDesk(0x8a, 0x8f, 0x96);
} // namespace

ChartView::ChartView(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("ChartView"));
    setAccessibleName(QStringLiteral("家系図"));
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::OpenHandCursor);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
}

void ChartView::setChart(std::shared_ptr<const ChartLayout> layout) {
    // The chart point in the middle is taken from the old layout before it is replaced, and that
    // same point is put back in the middle of the new one.
    const QPointF middle = layout_ ? chartPoint(viewport()->rect().center()) : QPointF();
    const bool first = !layout_;
    // The old photos object would otherwise keep repainting this view for a chart no longer shown.
    if (layout_ && layout_->photos() != nullptr) {
        disconnect(layout_->photos(), nullptr, this, nullptr);
    }
    layout_ = std::move(layout);
    overview_ = layout_ ? std::make_unique<ChartOverview>(*layout_) : nullptr;
    // Photos are decoded away from the window; each that arrives is drawn.
    if (layout_ && layout_->photos() != nullptr) {
        connect(layout_->photos(), &ChartPhotos::thumbnailReady, this,
                [this] { viewport()->update(); });
    }
    updateScrollBars();
    if (first) {
        fitToView();
        return;
    }
    // Centring: chart x 1000 at zoom 0.5 is drawn at 500 pixels, so an 800-pixel view scrolls to
    // 500 − 400 = 100.
    horizontalScrollBar()->setValue(static_cast<int>(middle.x() * zoom_ - viewport()->width() / 2));
    verticalScrollBar()->setValue(static_cast<int>(middle.y() * zoom_ - viewport()->height() / 2));
    viewport()->update();
}

void ChartView::setZoom(double zoom, QPoint anchor) {
    zoom = std::clamp(zoom, kSmallest, kLargest);
    // Clamping first means a request past a limit, made while already at it, changes nothing and
    // emits no signal.
    if (!layout_ || zoom == zoom_) {
        return;
    }
    const QPointF fixed = chartPoint(anchor);
    zoom_ = zoom;
    updateScrollBars();
    // The chart point under the anchor stays under it.
    const QPointF drawn = origin() + fixed * zoom_;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() +
                                    static_cast<int>(std::lround(drawn.x() - anchor.x())));
    verticalScrollBar()->setValue(verticalScrollBar()->value() +
                                  static_cast<int>(std::lround(drawn.y() - anchor.y())));
    viewport()->update();
    Q_EMIT zoomChanged(zoom_);
}

void ChartView::zoomIn() {
    setZoom(zoom_ * kZoomStep, viewport()->rect().center());
}

void ChartView::zoomOut() {
    setZoom(zoom_ / kZoomStep, viewport()->rect().center());
}

void ChartView::fitToView() {
    if (!layout_) {
        return;
    }
    const QRectF bounds = layout_->bounds();
    const double fit =
        std::min(viewport()->width() / bounds.width(), viewport()->height() / bounds.height());
    // A small family is enlarged to read easily, but not blown up to fill a large screen.
    zoom_ = std::clamp(std::min(fit, 2.5 * kFullSize), kSmallest, kLargest);
    updateScrollBars();
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    viewport()->update();
    Q_EMIT zoomChanged(zoom_);
}

void ChartView::centreOn(FamilyGraph::PersonId person) {
    if (!layout_) {
        return;
    }
    // Uses the box's centre at the current zoom and ignores the centring origin; a person without
    // a box leaves the view as it is. Scroll changes repaint through scrollContentsBy.
    if (const auto box = layout_->boxOf(person)) {
        const QPointF centre = layout_->boxes()[*box].rect.center() * zoom_;
        horizontalScrollBar()->setValue(static_cast<int>(centre.x() - viewport()->width() / 2));
        verticalScrollBar()->setValue(static_cast<int>(centre.y() - viewport()->height() / 2));
    }
}

void ChartView::setSelected(std::optional<FamilyGraph::PersonId> person) {
    selected_ = person;
    viewport()->update();
}

QPointF ChartView::origin() const {
    // A chart smaller than the view sits in its middle.
    const QSizeF drawn = layout_ ? layout_->bounds().size() * zoom_ : QSizeF();
    // An 800-pixel view with a 600-pixel drawing puts the corner at x 100; a 1200-pixel drawing
    // scrolled to 300 puts it at −300.
    const double x = drawn.width() < viewport()->width() ? (viewport()->width() - drawn.width()) / 2
                                                         : -horizontalScrollBar()->value();
    const double y = drawn.height() < viewport()->height()
                         ? (viewport()->height() - drawn.height()) / 2
                         : -verticalScrollBar()->value();
    return QPointF(x, y);
}

QPointF ChartView::chartPoint(QPoint viewportPoint) const {
    return (QPointF(viewportPoint) - origin()) / zoom_;
}

void ChartView::updateScrollBars() {
    const QSizeF drawn = layout_ ? layout_->bounds().size() * zoom_ : QSizeF();
    const auto range = [](QScrollBar* bar, double length, int page) {
        // The maximum is the drawn length less one page, never below 0: a 1200-pixel drawing in an
        // 800-pixel view scrolls from 0 to 400.
        bar->setRange(0, std::max(0, static_cast<int>(std::ceil(length)) - page));
        bar->setPageStep(page);
    };
    range(horizontalScrollBar(), drawn.width(), viewport()->width());
    range(verticalScrollBar(), drawn.height(), viewport()->height());
}

void ChartView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), kDesk);
    if (!layout_) {
        return;
    }
    const QPointF corner = origin();
    const QRectF paper(corner, layout_->bounds().size() * zoom_);
    painter.fillRect(paper.intersected(QRectF(event->rect())), Qt::white);
    // Zoomed out too far for names, the generations and the branches' names show the way.
    const bool overview = overview_ && ChartOverview::needed(*layout_, zoom_);
    // The overview's bands go under the chart and its names over it.
    if (overview) {
        overview_->paintBands(painter, corner, zoom_);
    }
    painter.save();
    painter.translate(corner);
    painter.scale(zoom_, zoom_);
    // The exposed rectangle is turned into chart units and widened by 10 units on each side before
    // chart_painter draws what falls in it.
    const QRectF area(chartPoint(event->rect().topLeft()), QSizeF(event->rect().size()) / zoom_);
    chart_painter::paint(painter, *layout_, area.adjusted(-10, -10, 10, 10), selected_,
                         chart_painter::PhotoWaiting::DrawWhenReady);
    painter.restore();
    if (overview) {
        overview_->paintNames(painter, corner, zoom_, QRectF(event->rect()));
    }
}

void ChartView::showArea(const QRectF& area) {
    // Unlike fitToView, no 2.5 × full-size cap applies here, only kSmallest and kLargest.
    zoom_ = std::clamp(
        std::min(viewport()->width() / area.width(), viewport()->height() / area.height()),
        kSmallest, kLargest);
    updateScrollBars();
    horizontalScrollBar()->setValue(
        static_cast<int>(area.center().x() * zoom_ - viewport()->width() / 2.0));
    verticalScrollBar()->setValue(
        static_cast<int>(area.center().y() * zoom_ - viewport()->height() / 2.0));
    viewport()->update();
    Q_EMIT zoomChanged(zoom_);
}

void ChartView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ChartView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // One wheel notch is 120 units: up multiplies the zoom by 1.25 about the pointer, and down
        // divides by it. Without Ctrl the base class scrolls.
        const double steps = event->angleDelta().y() / 120.0;
        setZoom(zoom_ * std::pow(kZoomStep, steps), event->position().toPoint());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void ChartView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        zoomIn();
        return;
    case Qt::Key_Minus:
        zoomOut();
        return;
    case Qt::Key_0:
        fitToView();
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void ChartView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    pressedAt_ = event->position().toPoint();
    lastDrag_ = *pressedAt_;
    dragged_ = false;
    viewport()->setCursor(Qt::ClosedHandCursor);
}

void ChartView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_) {
        return;
    }
    const QPoint at = event->position().toPoint();
    // Once the pointer has moved more than 4 pixels of Manhattan distance from the press, the
    // gesture stays a drag until release, even if it comes back.
    dragged_ = dragged_ || (at - *pressedAt_).manhattanLength() > kClickSlack;
    if (dragged_) {
        const QPoint moved = at - lastDrag_;
        // The scroll bars move against the pointer's step, so the chart follows the hand.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - moved.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - moved.y());
    }
    lastDrag_ = at;
}

void ChartView::mouseReleaseEvent(QMouseEvent* event) {
    viewport()->setCursor(Qt::OpenHandCursor);
    if (!pressedAt_ || event->button() != Qt::LeftButton) {
        return;
    }
    pressedAt_.reset();
    if (dragged_ || !layout_) {
        return;
    }
    if (overview_ && ChartOverview::needed(*layout_, zoom_)) {
        // A branch's name under a chart zoomed far out shows that branch.
        if (const auto branch = overview_->branchAt(event->position(), origin(), zoom_)) {
            showArea(*branch);
            return;
        }
    }
    const QPointF point = chartPoint(event->position().toPoint());
    if (const auto person = layout_->personAt(point)) {
        Q_EMIT personClicked(*person);
        return;
    }
    // A 0.01-unit square at the point picks the marks under it, and only the first is reported.
    for (const qint32 mark : layout_->marksIn(QRectF(point, QSizeF(0.01, 0.01)))) {
        Q_EMIT familyClicked(layout_->marks()[mark].family);
        return;
    }
}

// The offsets are ignored because origin() reads the scroll bars at paint time, so the whole
// viewport is repainted.
void ChartView::scrollContentsBy(int, int) {
    viewport()->update();
}

#pragma once

#include "chart/chart_layout.h"
#include "chart/chart_overview.h"

#include <QAbstractScrollArea>
#include <QPoint>
#include <memory>
#include <optional>

// A chart on screen: zoomed with Ctrl+wheel, + and −, panned by dragging, with the scroll
// bars or the arrow keys. Each frame draws only the part of the chart in view.
class ChartView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ChartView(QWidget* parent = nullptr);

    // Shows `layout`, keeping the zoom and the point in the middle of the view.
    void setChart(std::shared_ptr<const ChartLayout> layout);
    const ChartLayout* chart() const { return layout_.get(); }

    // Screen pixels per chart unit; 1 / kUnitsPerPixelAtFullSize shows the chart at its
    // printed size.
    double zoom() const { return zoom_; }
    void setZoom(double zoom, QPoint anchor);
    void zoomIn();
    void zoomOut();
    // The whole chart in the view.
    void fitToView();
    // Scrolls so that the box of `person` is in the middle of the view.
    void centreOn(FamilyGraph::PersonId person);

    void setSelected(std::optional<FamilyGraph::PersonId> person);
    // Where a chart point is drawn in the viewport.
    QPointF viewportPointOf(QPointF chartPoint) const { return origin() + chartPoint * zoom_; }

    static constexpr double kFullSize = 96.0 / 254.0;
    static constexpr double kSmallest = 0.002;
    static constexpr double kLargest = 2.0;

Q_SIGNALS:
    void personClicked(FamilyGraph::PersonId person);
    // A click on a reference to a spouse's family (an index into the chart's families()).
    void familyClicked(int family);
    void zoomChanged(double zoom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void updateScrollBars();
    // The chart point under a point of the viewport.
    QPointF chartPoint(QPoint viewportPoint) const;
    QPointF origin() const; // where the chart's corner is drawn, in viewport pixels
    // Zooms and scrolls so that `area` (chart units) fills the view.
    void showArea(const QRectF& area);

    std::shared_ptr<const ChartLayout> layout_;
    // Drawn over a chart zoomed out too far for names.
    std::unique_ptr<ChartOverview> overview_;
    double zoom_ = kFullSize;
    std::optional<FamilyGraph::PersonId> selected_;
    std::optional<QPoint> pressedAt_;
    QPoint lastDrag_;
    bool dragged_ = false;
};

#pragma once

#include "chart/chart_layout.h"

#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

class QPainter;

// What a chart shows when it is zoomed out too far for names: each generation as a shaded
// band (a column in a leftward chart), and the branches (the lineage persons of the first
// generations) named beside the part of the chart their descendants take, under a chart
// running down and left of a leftward one, so that a user sees where to zoom in. Measured once per
// layout, in time linear in its boxes; painting costs only the branches.
class ChartOverview {
public:
    struct Branch {
        QString name;
        qint32 generation; // 0 for a top person
        // The span of the person's box and all their descendants', chart units: across a chart
        // running down, from top to bottom of a leftward one.
        double from;
        double to;
    };
    struct Band {
        double top; // chart units; the left and right of a leftward chart's generation
        double bottom;
    };

    explicit ChartOverview(const ChartLayout& layout);

    // Whether names are too small to be drawn at `zoom` (device pixels per chart unit).
    static bool needed(const ChartLayout& layout, double zoom);

    const std::vector<Branch>& branches() const { return branches_; }
    const std::vector<Band>& bands() const { return bands_; }

    // Device coordinates: the chart's corner at `corner`, `zoom` pixels per chart unit. The
    // bands go under the chart, the names over and beside it.
    void paintBands(QPainter& painter, QPointF corner, double zoom) const;
    void paintNames(QPainter& painter, QPointF corner, double zoom, const QRectF& visible) const;
    // The part of the chart of the branch whose name is drawn at `point`, if any.
    std::optional<QRectF> branchAt(QPointF point, QPointF corner, double zoom) const;
    // Where each branch's name is drawn at that zoom; empty rectangles for the names left out
    // because they would run into others.
    std::vector<QRectF> nameRects(QPointF corner, double zoom) const;

private:
    QRectF bounds_;
    bool leftward_; // a 横系図: its generations are columns, its branches named on its left
    std::vector<Branch> branches_; // by generation, left to right
    std::vector<Band> bands_;
};

#pragma once

#include "chart/chart_layout.h"

#include <QRectF>
#include <optional>

class QPainter;

// Draws a chart with a painter whose transformation maps chart units to the device: screen,
// PDF, SVG and image alike. Only what meets `area` (in chart units) is drawn, so that a view
// of a large chart costs what it shows.
namespace chart_painter {

void paint(QPainter& painter, const ChartLayout& layout, const QRectF& area,
           std::optional<FamilyGraph::PersonId> selected = std::nullopt);

} // namespace chart_painter

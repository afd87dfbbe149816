#pragma once

#include "chart/chart_layout.h"
#include "store/work_progress.h"

#include <QRectF>
#include <optional>

class QPainter;

// Draws a chart with a painter whose transformation maps chart units to the device: screen,
// PDF, SVG and image alike. Only what meets `area` (in chart units) is drawn, so that a view
// of a large chart costs what it shows.
namespace chart_painter {

// Whether drawing waits for the photos to be decoded (paper and files), or draws a grey frame
// for each photo not decoded yet and has it decoded in the background (a window).
enum class PhotoWaiting { Wait, DrawWhenReady };

// `progress`, when set, hears how many of the boxes in `area` are drawn: with photos to
// decode, a whole chart on paper takes long.
void paint(QPainter& painter, const ChartLayout& layout, const QRectF& area,
           std::optional<FamilyGraph::PersonId> selected = std::nullopt,
           PhotoWaiting waiting = PhotoWaiting::Wait, const ProgressStep& progress = {});

} // namespace chart_painter

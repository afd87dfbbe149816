/*
 * Builds and paints a zoomed-out overview of a chart layout, for zoom levels where the names in
 * the boxes would be too small to read. The constructor reads the layout once into four pieces of
 * state: the chart bounds, the flow direction, the named lineage branches (each with the span its
 * descendants cover along a generation), and one band per generation across it. needed() decides
 * whether the overview applies at a zoom. paintBands, paintNames and branchAt then take the same
 * device corner and zoom. nameRects lays out the labels fresh on each call, so painting and
 * hit-testing always agree.
 */
#include "chart/chart_overview.h"

#include "chart/chart_fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace {

// Device pixels of a name character below which the overview takes over.
constexpr double kSmallestName = 4.0;
// Labels use a fixed pixel size whatever the zoom, so they stay readable while the chart itself
// shrinks.
constexpr double kNamePixels = 13.0;
constexpr double kRowGap = 8.0;
// The generations whose lineage persons are named: the top persons' children and theirs.
constexpr qint32 kNamedGenerations = 3;

// Filled behind every other generation to give alternating stripes.
const QColor kBand(0xf1, 0xec, 0xdf);
const QColor kBranchInk(0x20, 0x40, 0x80);

const QFont& nameFont() {
    // Built once on first use and shared by every later call.
    static const QFont font = chart_fonts::gothic(static_cast<int>(kNamePixels));
    return font;
}

} // namespace

ChartOverview::ChartOverview(const ChartLayout& layout)
    : bounds_(layout.bounds()), leftward_(layout.options().flow == ChartOptions::Flow::Leftward) {
    const auto& boxes = layout.boxes();
    // Along a generation: across a chart running down, down a leftward chart's column.
    const auto along = [this](const QRectF& rect) {
        return leftward_ ? std::pair{rect.top(), rect.bottom()}
                         : std::pair{rect.left(), rect.right()};
    };
    // Each span starts as the box's own extent and is then widened to cover all its descendants.
    std::vector<std::pair<double, double>> spans(boxes.size());
    for (size_t b = 0; b < boxes.size(); ++b) {
        spans[b] = along(boxes[b].rect);
    }
    // Parents come before their children: going backwards, each child's span is complete
    // before it widens its parent's.
    for (auto it = layout.parents().rbegin(); it != layout.parents().rend(); ++it) {
        // children() holds box indices, and childrenBegin and childrenEnd select this parent's run
        // of them.
        for (qint32 c = it->childrenBegin; c < it->childrenEnd; ++c) {
            const auto& child = spans[layout.children()[c]];
            auto& parent = spans[it->box];
            parent.first = std::min(parent.first, child.first);
            parent.second = std::max(parent.second, child.second);
        }
    }
    // Counts the lineage persons in generation 0; with fewer than two, generation 0 gets no label.
    qint32 tops = 0;
    for (const ChartLayout::Box& box : boxes) {
        tops += box.generation == 0 && box.role == ChartLayout::Role::Lineage ? 1 : 0;
    }
    for (size_t b = 0; b < boxes.size(); ++b) {
        const ChartLayout::Box& box = boxes[b];
        // One top person is the whole chart: naming it says nothing.
        if (box.role != ChartLayout::Role::Lineage || box.generation >= kNamedGenerations ||
            (box.generation == 0 && tops < 2)) {
            continue;
        }
        // from and to are the span after widening over all descendants, not just the box itself.
        branches_.push_back({box.name, box.generation, spans[b].first, spans[b].second});
    }
    // Branches by generation, each generation in the order of its span.
    std::stable_sort(branches_.begin(), branches_.end(), [](const Branch& a, const Branch& b) {
        return a.generation != b.generation ? a.generation < b.generation : a.from < b.from;
    });
    for (const ChartLayout::Box& box : boxes) {
        const auto [top, bottom] = leftward_ ? std::pair{box.rect.left(), box.rect.right()}
                                             : std::pair{box.rect.top(), box.rect.bottom()};
        // The first box of a higher generation sizes the vector. Any generations it skips also
        // start with this box's extent until their own boxes widen them.
        if (box.generation >= static_cast<qint32>(bands_.size())) {
            bands_.resize(box.generation + 1, Band{top, bottom});
        }
        Band& band = bands_[box.generation];
        band.top = std::min(band.top, top);
        band.bottom = std::max(band.bottom, bottom);
    }
}

// For example, a name em of 10 chart units at zoom 0.3 is 3 device pixels, below 4, so the
// overview is needed.
bool ChartOverview::needed(const ChartLayout& layout, double zoom) {
    return layout.style().name.em() * zoom < kSmallestName;
}

void ChartOverview::paintBands(QPainter& painter, QPointF corner, double zoom) const {
    // Steps by two so that only alternate generations are striped; the max with 1.0 keeps even a
    // very thin band one pixel wide.
    for (size_t g = 0; g < bands_.size(); g += 2) {
        if (leftward_) {
            painter.fillRect(QRectF(corner.x() + bands_[g].top * zoom,
                                    corner.y() + bounds_.top() * zoom,
                                    std::max(1.0, (bands_[g].bottom - bands_[g].top) * zoom),
                                    bounds_.height() * zoom),
                             kBand);
            continue;
        }
        const QRectF band(corner.x() + bounds_.left() * zoom, corner.y() + bands_[g].top * zoom,
                          bounds_.width() * zoom,
                          std::max(1.0, (bands_[g].bottom - bands_[g].top) * zoom));
        painter.fillRect(band, kBand);
    }
}

std::vector<QRectF> ChartOverview::nameRects(QPointF corner, double zoom) const {
    const QFontMetricsF metrics(nameFont());
    // A rect left empty means the name is not shown; paintNames and branchAt both rely on this.
    std::vector<QRectF> rects(branches_.size());
    if (branches_.empty()) {
        return rects;
    }
    // Branches are sorted by generation, so the first and last entries give the lowest and highest
    // rows.
    const qint32 first = branches_.front().generation;
    const auto rowOf = [first](const Branch& branch) {
        return static_cast<size_t>(branch.generation - first);
    };
    const size_t rows = rowOf(branches_.back()) + 1;
    // Under a chart running down, a line of names for each generation; left of a leftward
    // chart, a column for each, as wide as its longest name.
    std::vector<double> rowStarts(rows);
    if (leftward_) {
        std::vector<double> widths(rows, 0);
        for (const Branch& branch : branches_) {
            widths[rowOf(branch)] =
                std::max(widths[rowOf(branch)], metrics.horizontalAdvance(branch.name) + 6);
        }
        // Columns go leftward from the chart's left edge, with the first named generation nearest
        // the chart.
        double right = corner.x() + bounds_.left() * zoom - kRowGap;
        for (size_t row = 0; row < rows; ++row) {
            rowStarts[row] = right - widths[row];
            right -= widths[row] + kRowGap;
        }
    } else {
        // Lines stack downward below the chart's bottom edge, one text height plus a gap apart.
        for (size_t row = 0; row < rows; ++row) {
            rowStarts[row] = corner.y() + bounds_.bottom() * zoom + kRowGap +
                             static_cast<double>(row) * (metrics.height() + kRowGap);
        }
    }
    // The chart's ends along its generations, on the device.
    const double offset = leftward_ ? corner.y() : corner.x();
    const double start = offset + (leftward_ ? bounds_.top() : bounds_.left()) * zoom;
    const double end = offset + (leftward_ ? bounds_.bottom() : bounds_.right()) * zoom;
    // Starts far below any coordinate, so the first name in each row always fits.
    std::vector<double> rowEnds(rows, -1e300);
    for (size_t b = 0; b < branches_.size(); ++b) {
        const Branch& branch = branches_[b];
        const size_t row = rowOf(branch);
        // Six pixels of padding around the text.
        const double width = metrics.horizontalAdvance(branch.name) + 6;
        const double length = leftward_ ? metrics.height() : width;
        // Centred beside the branch, but not past the chart's ends.
        const double middle =
            std::clamp(offset + (branch.from + branch.to) / 2 * zoom, start + length / 2,
                       std::max(start + length / 2, end - length / 2));
        // The clamp keeps the label inside the chart's ends. For example, with start 0, end 100
        // and length 40, middle stays within 20 to 80. If the chart is shorter than the label, the
        // max collapses the range so the label begins at start.
        const QRectF rect =
            leftward_ ? QRectF(rowStarts[row], middle - length / 2, width, length)
                      : QRectF(middle - length / 2, rowStarts[row], width, metrics.height());
        // A name running into its neighbour's is left out.
        const double begins = leftward_ ? rect.top() : rect.left();
        // Within a generation, branches come in order of their span's start. Comparing with the
        // last kept label is therefore enough: a later name that overlaps is dropped and the
        // earlier one keeps its place.
        if (begins < rowEnds[row]) {
            continue;
        }
        // Leaves 4 pixels between neighbouring names.
        rowEnds[row] = (leftward_ ? rect.bottom() : rect.right()) + 4;
        rects[b] = rect;
    }
    return rects;
}

void ChartOverview::paintNames(QPainter& painter, QPointF corner, double zoom,
                               const QRectF& visible) const {
    const std::vector<QRectF> rects = nameRects(corner, zoom);
    painter.save();
    painter.setFont(nameFont());
    for (size_t b = 0; b < branches_.size(); ++b) {
        const QRectF& rect = rects[b];
        // Skips names dropped for overlap and those outside the visible area.
        if (rect.isEmpty() || !rect.intersects(visible)) {
            continue;
        }
        const Branch& branch = branches_[b];
        painter.setPen(QPen(kBranchInk, 1));
        // A bracket beside the chart over the branch's span, its name beyond that.
        if (leftward_) {
            const double top = corner.y() + branch.from * zoom;
            const double bottom = corner.y() + branch.to * zoom;
            // The bracket sits halfway across the gap between the label column and the chart.
            const double x = rect.right() + kRowGap / 2;
            painter.drawLine(QPointF(x, top), QPointF(x, bottom));
            painter.drawLine(QPointF(x, top), QPointF(x + 3, top));
            painter.drawLine(QPointF(x, bottom), QPointF(x + 3, bottom));
        } else {
            const double left = corner.x() + branch.from * zoom;
            const double right = corner.x() + branch.to * zoom;
            const double y = rect.top() - kRowGap / 2;
            painter.drawLine(QPointF(left, y), QPointF(right, y));
            painter.drawLine(QPointF(left, y - 3), QPointF(left, y));
            painter.drawLine(QPointF(right, y - 3), QPointF(right, y));
        }
        // A white backing keeps stripes and lines from showing through the text.
        painter.fillRect(rect, Qt::white);
        painter.drawText(rect, Qt::AlignCenter, branch.name);
    }
    painter.restore();
}

// Returns, in chart coordinates, the strip the branch's span covers across the whole chart, or
// nothing if no shown name contains the point.
std::optional<QRectF> ChartOverview::branchAt(QPointF point, QPointF corner, double zoom) const {
    const std::vector<QRectF> rects = nameRects(corner, zoom);
    for (size_t b = 0; b < branches_.size(); ++b) {
        if (rects[b].contains(point)) {
            const Branch& branch = branches_[b];
            return leftward_ ? QRectF(bounds_.left(), branch.from, bounds_.width(),
                                      branch.to - branch.from)
                             : QRectF(branch.from, bounds_.top(), branch.to - branch.from,
                                      bounds_.height());
        }
    }
    return std::nullopt;
}

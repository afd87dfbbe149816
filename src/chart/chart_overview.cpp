#include "chart/chart_overview.h"

#include "chart/chart_fonts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace {

// Device pixels of a name character below which the overview takes over.
constexpr double kSmallestName = 4.0;
constexpr double kNamePixels = 13.0;
constexpr double kRowGap = 8.0;
// The generations whose lineage persons are named: the top persons' children and theirs.
constexpr qint32 kNamedGenerations = 3;

const QColor kBand(0xf1, 0xec, 0xdf);
const QColor kBranchInk(0x20, 0x40, 0x80);

const QFont& nameFont() {
    static const QFont font = chart_fonts::gothic(static_cast<int>(kNamePixels));
    return font;
}

} // namespace

ChartOverview::ChartOverview(const ChartLayout& layout)
    : bounds_(layout.bounds()), leftward_(layout.options().flow == ChartOptions::Flow::Leftward) {
    const auto& boxes = layout.boxes();
    if (leftward_) {
        // The generations are columns, the first on the right; the branches are not named.
        for (const ChartLayout::Box& box : boxes) {
            if (box.generation >= static_cast<qint32>(bands_.size())) {
                bands_.resize(box.generation + 1, Band{box.rect.left(), box.rect.right()});
            }
            Band& band = bands_[box.generation];
            band.top = std::min(band.top, box.rect.left());
            band.bottom = std::max(band.bottom, box.rect.right());
        }
        return;
    }
    std::vector<std::pair<double, double>> spans(boxes.size());
    for (size_t b = 0; b < boxes.size(); ++b) {
        spans[b] = {boxes[b].rect.left(), boxes[b].rect.right()};
    }
    // Parents come before their children: going backwards, each child's span is complete
    // before it widens its parent's.
    for (auto it = layout.parents().rbegin(); it != layout.parents().rend(); ++it) {
        for (qint32 c = it->childrenBegin; c < it->childrenEnd; ++c) {
            const auto& child = spans[layout.children()[c]];
            auto& parent = spans[it->box];
            parent.first = std::min(parent.first, child.first);
            parent.second = std::max(parent.second, child.second);
        }
    }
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
        branches_.push_back({box.name, box.generation, spans[b].first, spans[b].second});
    }
    for (const ChartLayout::Box& box : boxes) {
        if (box.generation >= static_cast<qint32>(bands_.size())) {
            bands_.resize(box.generation + 1, Band{box.rect.top(), box.rect.bottom()});
        }
        Band& band = bands_[box.generation];
        band.top = std::min(band.top, box.rect.top());
        band.bottom = std::max(band.bottom, box.rect.bottom());
    }
}

bool ChartOverview::needed(const ChartLayout& layout, double zoom) {
    return layout.style().name.em() * zoom < kSmallestName;
}

void ChartOverview::paintBands(QPainter& painter, QPointF corner, double zoom) const {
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
    const double below = corner.y() + bounds_.bottom() * zoom + kRowGap;
    std::vector<QRectF> rects(branches_.size());
    std::vector<double> rowEnds;
    const qint32 first = branches_.empty() ? 0 : branches_.front().generation;
    for (size_t b = 0; b < branches_.size(); ++b) {
        const Branch& branch = branches_[b];
        const auto row = static_cast<size_t>(branch.generation - first);
        if (rowEnds.size() <= row) {
            rowEnds.resize(row + 1, -1e300);
        }
        const double width = metrics.horizontalAdvance(branch.name) + 6;
        // Centred under the branch, but not past the chart's ends.
        const double middle = std::clamp(corner.x() + (branch.left + branch.right) / 2 * zoom,
                                         corner.x() + bounds_.left() * zoom + width / 2,
                                         std::max(corner.x() + bounds_.left() * zoom + width / 2,
                                                  corner.x() + bounds_.right() * zoom - width / 2));
        const QRectF rect(middle - width / 2,
                          below + static_cast<double>(row) * (metrics.height() + kRowGap), width,
                          metrics.height());
        // A name running into its neighbour's is left out.
        if (rect.left() < rowEnds[row]) {
            continue;
        }
        rowEnds[row] = rect.right() + 4;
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
        if (rect.isEmpty() || !rect.intersects(visible)) {
            continue;
        }
        const Branch& branch = branches_[b];
        // A bracket under the chart over the branch's span, its name under that.
        const double left = corner.x() + branch.left * zoom;
        const double right = corner.x() + branch.right * zoom;
        const double y = rect.top() - kRowGap / 2;
        painter.setPen(QPen(kBranchInk, 1));
        painter.drawLine(QPointF(left, y), QPointF(right, y));
        painter.drawLine(QPointF(left, y - 3), QPointF(left, y));
        painter.drawLine(QPointF(right, y - 3), QPointF(right, y));
        painter.fillRect(rect, Qt::white);
        painter.drawText(rect, Qt::AlignCenter, branch.name);
    }
    painter.restore();
}

std::optional<QRectF> ChartOverview::branchAt(QPointF point, QPointF corner, double zoom) const {
    const std::vector<QRectF> rects = nameRects(corner, zoom);
    for (size_t b = 0; b < branches_.size(); ++b) {
        if (rects[b].contains(point)) {
            const Branch& branch = branches_[b];
            return QRectF(branch.left, bounds_.top(), branch.right - branch.left, bounds_.height());
        }
    }
    return std::nullopt;
}

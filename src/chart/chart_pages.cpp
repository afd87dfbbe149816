/*
 * Turns a paper name into a Qt page size, and cuts a chart into overlapping tiles of one sheet
 * size. The constructor fixes the sheet, the scale and the row and column counts. chartArea
 * derives each tile's part of the chart from those. keepTilesMeeting records which tiles carry any
 * of the given rectangles, and isPrinted and printedCount read that record back. Before
 * keepTilesMeeting is called, every tile counts as printed.
 */
#include "chart/chart_pages.h"

#include "chart/chart_style.h"

#include <algorithm>
#include <cmath>

std::optional<QPageSize::PageSizeId> paperSizeByName(const QString& name) {
    static const QPageSize::PageSizeId aSizes[] = {QPageSize::A0, QPageSize::A1, QPageSize::A2,
                                                   QPageSize::A3, QPageSize::A4, QPageSize::A5,
                                                   QPageSize::A6};
    static const QPageSize::PageSizeId bSizes[] = {
        QPageSize::JisB0, QPageSize::JisB1, QPageSize::JisB2, QPageSize::JisB3,
        QPageSize::JisB4, QPageSize::JisB5, QPageSize::JisB6};
    const QString upper = name.trimmed().toUpper();
    // Only two characters whose second is a digit from 0 to 6 get past this, so `number` always
    // indexes within the seven-entry tables; " a4" trims and upper-cases to "A4" and gives A4.
    if (upper.size() != 2 || upper[1] < QLatin1Char('0') || upper[1] > QLatin1Char('6')) {
        return std::nullopt;
    }
    const int number = upper[1].digitValue();
    if (upper[0] == QLatin1Char('A')) {
        return aSizes[number];
    }
    if (upper[0] == QLatin1Char('B')) {
        return bSizes[number];
    }
    return std::nullopt;
}

TilePlan::TilePlan(const QRectF& chart, const ChartPaper& paper) : chart_(chart) {
    const QSizeF portrait = QPageSize(paper.size).size(QPageSize::Millimeter);
    sheet_ = paper.landscape ? portrait.transposed() : portrait;
    const QRectF area = printable();
    // Each further sheet advances by the printable length less the shared strip. The floor of 1 mm
    // keeps the stride positive when margins and overlap take up the whole sheet.
    const double step = std::max(1.0, area.width() - kOverlap);
    const double stepDown = std::max(1.0, area.height() - kOverlap);
    const double chartWidth = chart.width() / chart_units::kPerMillimetre;
    const double chartHeight = chart.height() / chart_units::kPerMillimetre;
    scale_ = paper.scale > 0 ? paper.scale : 1.0;
    // Fitting to n sheets: n sheets cover n · step + kOverlap millimetres. On A3 portrait the
    // printable width is 273 and the step 263, so 2 sheets cover 536 mm, and a 1000 mm chart gets
    // scale 0.536; the scale never goes above 4.
    if (paper.sheetsWide > 0 && chartWidth > 0) {
        // Enlarging a small chart to fill many sheets would print names centimetres high.
        scale_ = std::min(4.0, (paper.sheetsWide * step + kOverlap) / chartWidth);
    }
    // A hair of tolerance, so that a chart fitted to n sheets does not spill onto n + 1.
    const auto count = [](double length, double printableLength, double stride) {
        // Past one sheet, n tiles cover n · stride + kOverlap, so the count is the ceiling of
        // (length − overlap) / stride. For example, 536 mm at stride 263 gives 2.
        return length <= printableLength + 1e-6
                   ? 1
                   : static_cast<int>(std::ceil((length - kOverlap) / stride - 1e-6));
    };
    columns_ = count(chartWidth * scale_, area.width(), step);
    rows_ = count(chartHeight * scale_, area.height(), stepDown);
}

QRectF TilePlan::printable() const {
    return QRectF(kMargin, kMargin, sheet_.width() - 2 * kMargin, sheet_.height() - 2 * kMargin);
}

QRectF TilePlan::chartArea(int row, int column) const {
    const QRectF area = printable();
    // Chart units per millimetre of paper: at scale 0.5, one paper millimetre shows 20 units.
    const double unitsPerPaperMm = chart_units::kPerMillimetre / scale_;
    // Origins advance by the stride while each area spans the full printable width, so
    // neighbouring areas share kOverlap paper millimetres.
    const double left = chart_.left() + column * (area.width() - kOverlap) * unitsPerPaperMm;
    const double top = chart_.top() + row * (area.height() - kOverlap) * unitsPerPaperMm;
    return QRectF(left, top, area.width() * unitsPerPaperMm, area.height() * unitsPerPaperMm);
}

void TilePlan::keepTilesMeeting(const std::vector<QRectF>& rects) {
    printed_.assign(static_cast<size_t>(tileCount()), false);
    const QRectF first = chartArea(0, 0);
    // With a single column, min picks column 0 again and the stride is 0, which `meeting` treats
    // as the one tile.
    const double strideRight = chartArea(0, std::min(1, columns_ - 1)).left() - first.left();
    const double strideDown = chartArea(std::min(1, rows_ - 1), 0).top() - first.top();
    // The tiles [low, high] whose span of `extent` from start + i · stride meets [from, to].
    const auto meeting = [](double from, double to, double start, double extent, double stride,
                            int count) {
        if (count == 1 || stride <= 0) {
            return std::pair{0, count - 1};
        }
        // Tile i spans [start + i · stride, start + i · stride + extent]. Low is the first tile
        // that still reaches past `from`. With start 0, extent 100, stride 90 and from 150:
        // floor(50 / 90) + 1 = 1, because tile 0 ends at 100. High is the last tile that starts at
        // or before `to`.
        const int low = static_cast<int>(std::floor((from - start - extent) / stride)) + 1;
        const int high = static_cast<int>(std::floor((to - start) / stride));
        // Clamped to the plan; a rectangle outside the chart can give low above high, and then the
        // loops below do nothing.
        return std::pair{std::max(0, low), std::min(count - 1, high)};
    };
    for (const QRectF& rect : rects) {
        const auto [left, right] =
            meeting(rect.left(), rect.right(), first.left(), first.width(), strideRight, columns_);
        const auto [top, bottom] =
            meeting(rect.top(), rect.bottom(), first.top(), first.height(), strideDown, rows_);
        for (int row = top; row <= bottom; ++row) {
            for (int column = left; column <= right; ++column) {
                printed_[row * columns_ + column] = true;
            }
        }
    }
}

int TilePlan::printedCount() const {
    // An empty record means keepTilesMeeting never ran, so every tile is printed.
    return printed_.empty() ? tileCount()
                            : static_cast<int>(std::count(printed_.begin(), printed_.end(), true));
}

QString TilePlan::label(int row, int column) {
    return QStringLiteral("%1-%2").arg(row + 1).arg(column + 1);
}

/*
 * Builds and paints the print grid of field labels and person columns. The constructor writes the
 * fixed header row and label column, setSizes turns twip sizes into pixel sizes, and clearPersons
 * empties the person cells while keeping the labels. paintGrid lays the cells out by summing those
 * pixel sizes and hands each cell's rectangle to paintCell. The widget's paintEvent and any other
 * painter, the printed sheet's included, go through paintGrid, so the panel and the paper show the
 * same drawing. Until setSizes is called, every row and column is zero pixels.
 */
#include "ui/details/print_grid.h"

#include "tree/grid_rows.h"
#include "ui/details/sheet_printer.h"
#include "ui/shared/fonts.h"
#include "ui/shared/twips.h"

#include <QPainter>

namespace {
const QColor kFixedCell(224, 224, 224);
const QColor kGridLine(128, 128, 128);

// One label per row, indexed by row number; the label for row 0 fills the corner cell.
const std::array<const char*, PrintGrid::kRows> kRowLabels = {
    "　項　目",   "　氏　名（姓）",   "         （名）", "　旧　姓",
    "　生年月日", "　現住所",         "　連絡先(Tel)",   "　画像名",
    "　備　考",   "　（没年月日）　", "　系図表示"};
} // namespace

PrintGrid::PrintGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MSFlexGrid3"));
    setAccessibleName(QStringLiteral("印刷する表"));
    setFont(sheet_printer::panelFont(minchoFont(8), 8.25));
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (int row = 0; row < kRows; ++row) {
        cells_.setText(row, 0, QString::fromUtf8(kRowLabels[static_cast<size_t>(row)]));
    }
    // Row 0 heads the person columns: column 1 is the person, columns 2 to 10 the spouses.
    cells_.setText(0, 1, QStringLiteral("　　当事者"));
    // Spouse n goes to column n + 1, so spouse 3 lands in column 4.
    for (int spouse = 1; spouse <= 8; ++spouse) {
        cells_.setText(0, spouse + 1, QStringLiteral("　　配偶者%1").arg(spouse));
    }
    // Spouse 9 is written apart from the loop, with less leading space.
    cells_.setText(0, 10, QStringLiteral("　配偶者9"));
}

void PrintGrid::setSizes(const std::array<int, kRows>& rowHeights,
                         const std::array<int, kColumns>& columnWidths) {
    // Each twip value becomes pixels; the widget's own size is left alone, so cells past it are
    // cut when painted.
    for (size_t i = 0; i < rowHeights.size(); ++i) {
        rowHeights_[i] = toPixels(rowHeights[i]);
    }
    for (size_t i = 0; i < columnWidths.size(); ++i) {
        columnWidths_[i] = toPixels(columnWidths[i]);
    }
    update();
}

void PrintGrid::clearPersons() {
    // Starts at row 1 and column 1 so the labels and headers stay; alignments go back to left so a
    // previous fill's alignment does not carry over.
    for (int column = 1; column < kColumns; ++column) {
        for (int row = 1; row < kRows; ++row) {
            cells_.setText(row, column, QString());
            cells_.setAlignment(row, column, Qt::AlignLeft | Qt::AlignVCenter);
        }
        cells_.setPicture(grid_row::kPhoto, column, QImage());
    }
    update();
}

void PrintGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintGrid(painter);
}

void PrintGrid::paintGrid(QPainter& painter) const {
    // Save and restore keep the caller's painter state, which matters when a printer page is
    // painted after the grid.
    painter.save();
    painter.setClipRect(rect(), Qt::IntersectClip);
    painter.fillRect(rect(), Qt::white);
    painter.setFont(font());
    int top = 0;
    // Rows and columns stop once their start passes the widget's edge. With height 100 and rows of
    // 40, rows 0 to 2 are painted (tops 0, 40, 80) and row 3 is skipped.
    for (int row = 0; row < kRows && top < height(); ++row) {
        const int rowHeight = rowHeights_[static_cast<size_t>(row)];
        int left = 0;
        for (int column = 0; column < kColumns && left < width(); ++column) {
            const int columnWidth = columnWidths_[static_cast<size_t>(column)];
            paintCell(painter, row, column, QRect(left, top, columnWidth, rowHeight));
            left += columnWidth;
        }
        top += rowHeight;
    }
    // Each cell draws only its right and bottom lines, so the outer top and left lines are drawn
    // here once.
    painter.setPen(kGridLine);
    painter.drawLine(0, 0, width() - 1, 0);
    painter.drawLine(0, 0, 0, height() - 1);
    painter.restore();
}

void PrintGrid::paintCell(QPainter& painter, int row, int column, const QRect& cell) const {
    if (row == 0 || column == 0) {
        painter.fillRect(cell, kFixedCell);
    }
    painter.setPen(kGridLine);
    painter.drawLine(cell.topRight(), cell.bottomRight());
    painter.drawLine(cell.bottomLeft(), cell.bottomRight());
    if (!rect().contains(cell)) {
        return; // a cell cut by the grid's edge shows its lines only, as the grid ends there
    }
    const QFontMetrics metrics(font());
    const QImage picture = cells_.picture(row, column);
    if (!picture.isNull()) {
        // The photo above the line that carries its file name.
        const QRect space = cell.adjusted(2, 2, -2, -metrics.height() - 2);
        const QSize size = picture.size().scaled(space.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRect(space.left() + (space.width() - size.width()) / 2, space.top(),
                                size.width(), size.height()),
                          picture);
    }
    painter.setPen(Qt::black);
    // Text sits 3 pixels in from the sides and wraps within the cell, aligned as the model says.
    painter.drawText(cell.adjusted(3, 1, -3, -1),
                     static_cast<int>(cells_.alignment(row, column)) | Qt::TextWordWrap,
                     cells_.text(row, column));
}

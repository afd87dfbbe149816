#pragma once

#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

// The paper a chart is printed on and how it is cut into sheets.
struct ChartPaper {
    QPageSize::PageSizeId size = QPageSize::A3;
    bool landscape = false;
    int sheetsWide = 0; // fit the chart's width on this many sheets; 0: print at `scale`
    double scale = 1.0; // paper length per chart length, 1 at full size
    // Cut into tiles to paste together, or split by branch onto sheets of their own
    // (branch_sheets.h), each sheet holding at most `generationsPerSheet` generations (0: as
    // many as fit with names of readable size).
    enum class Split { Tiles, Branches };
    Split split = Split::Tiles;
    int generationsPerSheet = 0;
};

// "A0"…"A6" and "B0"…"B6" (the Japanese B series), in either case; none for anything else.
std::optional<QPageSize::PageSizeId> paperSizeByName(const QString& name);

// A chart cut into sheets of one paper size: each sheet prints the part of the chart that
// falls in its printable area, neighbours sharing a strip of kOverlap so the sheets can be
// pasted together, with crop marks and a row–column label in the margin. All lengths on the
// sheet are millimetres from its top-left corner.
class TilePlan {
public:
    static constexpr double kMargin = 12.0;  // kept clear for the marks and the label
    static constexpr double kOverlap = 10.0; // printed twice, on neighbouring sheets

    // `chart` in chart units (chart_units).
    TilePlan(const QRectF& chart, const ChartPaper& paper);

    QSizeF sheet() const { return sheet_; }
    QRectF printable() const;
    double scale() const { return scale_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }
    int tileCount() const { return rows_ * columns_; }
    // Whether an index sheet of the whole chart comes first.
    bool hasIndex() const { return tileCount() > 1; }

    // Keeps only the tiles that meet one of `rects` (chart units), so that no sheet of empty
    // paper is printed; until it is called every tile is printed.
    void keepTilesMeeting(const std::vector<QRectF>& rects);
    bool isPrinted(int row, int column) const {
        return printed_.empty() || printed_[row * columns_ + column];
    }
    int printedCount() const;

    // The part of the chart (chart units) tile (row, column) prints, both from 0.
    QRectF chartArea(int row, int column) const;
    // "2-3": row 2, column 3, counted from 1.
    static QString label(int row, int column);

private:
    QRectF chart_;
    QSizeF sheet_;
    double scale_ = 1;
    int rows_ = 1;
    int columns_ = 1;
    std::vector<bool> printed_; // by row, then column; empty: all
};

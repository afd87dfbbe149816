#pragma once

#include "chart/chart_layout.h"
#include "chart/chart_pages.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

// A large family on sheets by branch, as 家系図 are made to hang: the main lineage from its top
// persons on the first sheet, as many generations as fit with every name readable, and each
// person of its last generation who has children continued on a sheet of their own, again and
// again down the family; small branches continued from one sheet share a sheet, side by side. A
// continued person stands on both sheets: at the foot of the one before, marked with the sheet that
// continues them, and at the head of their own, marked with the sheet they come from. Sheets are
// numbered from 1 in reading order, each branch followed by the branches continuing it.
class BranchSheets {
public:
    using PersonId = FamilyGraph::PersonId;

    // The smallest name a sheet prints, in points.
    static constexpr double kSmallestNamePoints = 7.0;
    // A sheet of a small branch may print larger than full size, but not more than this.
    static constexpr double kLargestScale = 1.4;

    struct Continuation {
        qint32 box;   // the continued person's box on the sheet
        qint32 sheet; // the sheet that continues them, into sheets()
    };
    struct Sheet {
        std::shared_ptr<const ChartLayout> layout;
        // The heads of the branches on the sheet, in reading order; none on the first sheet
        // (the top persons). Small branches continued from one sheet share a sheet.
        std::vector<PersonId> roots;
        QString title;     // "山田 一郎の家系", or "山田家" on the first sheet
        qint32 from = -1;  // the sheet it continues, into sheets(); -1 on the first
        qint32 number = 1; // as printed: "3枚目"
        std::vector<Continuation> continuations;
        // By box: whether it stands again at the head of a later sheet (a continued person and
        // their spouses); every other box is the person's one place in the sheets.
        std::vector<bool> repeated;
        QRectF area;      // the part drawn, chart units: the layout and its marks
        double scale = 1; // paper length per chart length
        // Cut into pages side by side when even two generations are too wide for one page at
        // the smallest names (a person with very many children); 1 page otherwise.
        int pages = 1;
    };

    // `options` says what the chart shows; its root and generations are the sheets' own.
    // `paper` gives the size, the orientation and the most generations on one sheet
    // (ChartPaper::generationsPerSheet; 0 lets each sheet take as many as fit).
    static BranchSheets build(const FamilyGraph& graph, const ChartOptions& options,
                              std::shared_ptr<const ChartStyle> style, const ChartContent& content,
                              const ChartPaper& paper);

    const std::vector<Sheet>& sheets() const { return sheets_; }
    // The page, millimetres, and the part of it charts print in.
    QSizeF page() const { return page_; }
    QRectF printable() const;
    // The text a continuation mark prints: "→ 3枚目 山田 一郎の家系" on a line, "３枚目へ" down a
    // column under a vertical name.
    QString continuationText(const Continuation& continuation, bool column) const;
    // "← 1枚目より" over the head of a continued branch; "１枚目より" down a column.
    QString fromText(const Sheet& sheet, bool column = false) const;
    // Whether the marks of `sheet` are written down columns: under vertical names, and beside
    // the boxes of a leftward chart.
    static bool marksInColumns(const Sheet& sheet);
    // The part of `sheet` (chart units) its page `page` (from 0) prints.
    QRectF pageArea(const Sheet& sheet, int page) const;
    // Where on its page (millimetres) a rectangle of sheet `sheet` (chart units) is printed.
    QRectF onPage(const Sheet& sheet, int page, const QRectF& rect) const;
    // The last generation's continuation marks (under it, or left of a leftward chart's):
    // where each is drawn, chart units. The mark of where a branch comes from stands over its
    // head, or right of it.
    QRectF continuationRect(const Sheet& sheet, const Continuation& continuation) const;
    // Where the mark of where the branch of `root`, one of the sheet's roots, comes from is
    // drawn; empty when the sheet does not hold the root.
    QRectF fromRect(const Sheet& sheet, PersonId root) const;
    // The font marks are printed in: as large as names, to be read as easily.
    const ChartText& markText() const { return markText_; }

private:
    BranchSheets();
    double smallestScale() const;
    // The pages of a sheet cut side by side.
    TilePlan pagePlan(const Sheet& sheet) const;
    // The sheet of the branches of `roots` (none: the top persons), as many generations deep
    // as fit with names readable, at most `most` (0: no limit).
    Sheet fitted(const FamilyGraph& graph, const ChartOptions& options, const ChartContent& content,
                 int most, const std::vector<PersonId>& roots) const;
    // Numbers `sheet`, continued from sheet `from`, and adds it and after it the sheets that
    // continue it.
    void place(const FamilyGraph& graph, const ChartOptions& options, const ChartContent& content,
               int most, Sheet sheet, qint32 from);
    Sheet laidOut(const FamilyGraph& graph, const ChartOptions& options,
                  const ChartContent& content, int generations,
                  const std::vector<PersonId>& roots) const;

    std::shared_ptr<const ChartStyle> style_;
    ChartText markText_;
    ChartPaper paper_;
    QSizeF page_;
    std::vector<Sheet> sheets_;
};

#pragma once

#include "chart/chart_layout.h"
#include "chart/chart_pages.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

// A large family on sheets by branch, as 家系図 are made to hang: the main lineage from its top
// persons in the first part, as many generations as fit with every name readable, and each
// person of its last generation who has children continued in a part of their own, again and
// again down the family; small branches continued from one part share a part, side by side. A
// continued person stands in both parts: at the foot of the one before, marked with the sheet
// that continues them, and at the head of their own, marked with the sheet they come from.
// Parts go onto sheets in reading order, each branch followed by the branches continuing it,
// stacked in bands down a sheet for as long as they fit (side by side from the right under a
// leftward chart), each band with its own heading; a part too wide for one page at the
// smallest names takes pages of its own. Sheets are numbered from 1.
class BranchSheets {
public:
    using PersonId = FamilyGraph::PersonId;

    // The smallest name a sheet prints, in points.
    static constexpr double kSmallestNamePoints = 7.0;
    // A part of a small branch may print larger than full size, but not more than this.
    static constexpr double kLargestScale = 1.4;
    // A band's heading line over its part, and the space between bands, millimetres.
    static constexpr double kBandHeading = 7.0;
    static constexpr double kBandGap = 4.0;

    struct Continuation {
        qint32 box;  // the continued person's box in the part
        qint32 part; // the part that continues them, into parts()
        // Where its mark is drawn, chart units: under the last generation, or left of a leftward
        // chart's, a row further where it would run into the mark before.
        QRectF rect;
    };
    struct Part {
        std::shared_ptr<const ChartLayout> layout;
        // The heads of the branches in the part, in reading order; none in the first part
        // (the top persons). Small branches continued from one part share a part.
        std::vector<PersonId> roots;
        QString title;    // "山田 一郎の家系", or "山田家" in the first part
        qint32 from = -1; // the part it continues, into parts(); -1 for the first
        qint32 sheet = 0; // the sheet it is printed on, into sheets()
        std::vector<Continuation> continuations;
        // By box: whether it stands again at the head of a later part (a continued person and
        // their spouses); every other box is the person's one place in the sheets.
        std::vector<bool> repeated;
        QRectF area;      // the part drawn, chart units: the layout and its marks
        double scale = 1; // paper length per chart length
        // Cut into pages side by side when even two generations are too wide for one page at
        // the smallest names (a person with very many children); 1 page otherwise.
        int pages = 1;
        // Where on its sheet's page the part's band is, millimetres: its heading line, then
        // the part drawn (a leftward chart's: its heading column on the right).
        QRectF band;
    };
    struct Sheet {
        qint32 firstPart; // into parts(), up to endPart
        qint32 endPart;
        int pages = 1; // more only for one part too wide for a page
    };
    // `options` says what the chart shows; its root and generations are the parts' own.
    // `paper` gives the size, the orientation and the most generations in one part
    // (ChartPaper::generationsPerSheet; 0 lets each part take as many as fit).
    static BranchSheets build(const FamilyGraph& graph, const ChartOptions& options,
                              std::shared_ptr<const ChartStyle> style, const ChartContent& content,
                              const ChartPaper& paper);

    const std::vector<Part>& parts() const { return parts_; }
    // The sheets in order; sheet i prints as "i + 1枚目".
    const std::vector<Sheet>& sheets() const { return sheets_; }
    // "3枚目": the sheet `part` is printed on.
    QString sheetLabel(const Part& part) const;
    // The page, millimetres, and the part of it charts print in.
    QSizeF page() const { return page_; }
    QRectF printable() const;
    // The text a continuation mark prints: "→ 3枚目" on a line, "３枚目へ" down a column under a
    // vertical name (marksInColumns).
    QString continuationText(const Continuation& continuation, bool column) const;
    // "← 1枚目より" over the head of a continued branch; "１枚目より" down a column.
    QString fromText(const Part& part, bool column = false) const;
    // The line heading a part's band: "山田 一郎の家系　← 1枚目より"; down a column at the
    // right of a leftward chart's band, "山田 一郎の家系　１枚目より".
    QString headingText(const Part& part) const;
    // Where the heading of `part` is printed on its page, millimetres: a line over its band, a
    // column at its right, or the top margin of a part on pages of its own.
    QRectF headingRect(const Part& part) const;
    // Whether the heading of `part` is written down a column (headingText).
    bool headingInColumn(const Part& part) const { return leftward_ && part.pages == 1; }
    // Whether the marks of `part` are written down columns: under vertical names, except
    // beside the boxes of a leftward chart.
    static bool marksInColumns(const Part& part);
    // The part of `part` (chart units) its page `page` (from 0) prints.
    QRectF pageArea(const Part& part, int page) const;
    // Where on its page (millimetres) a rectangle of `part` (chart units) is printed.
    QRectF onPage(const Part& part, int page, const QRectF& rect) const;
    // Where the mark of where the branch of `root`, one of the part's roots, comes from is
    // drawn, over its head or right of it; empty when the part does not hold the root.
    QRectF fromRect(const Part& part, PersonId root) const;
    // The font marks and band headings are printed in: as large as names, to be read as easily.
    const ChartText& markText() const { return markText_; }

private:
    BranchSheets();
    double smallestScale() const;
    // The room a part's drawing has on a page, chart units at full size.
    QSizeF room() const;
    // The pages of a part cut side by side.
    TilePlan pagePlan(const Part& part) const;
    // The part of the branches of `roots` (none: the top persons), as many generations deep
    // as fit with names readable, at most `most` (0: no limit).
    Part fitted(const FamilyGraph& graph, const ChartOptions& options, const ChartContent& content,
                int most, const std::vector<PersonId>& roots) const;
    // Adds `part`, continued from part `from`, and after it the parts that continue it.
    void place(const FamilyGraph& graph, const ChartOptions& options, const ChartContent& content,
               int most, Part part, qint32 from);
    Part laidOut(const FamilyGraph& graph, const ChartOptions& options, const ChartContent& content,
                 int generations, const std::vector<PersonId>& roots) const;
    // Places the continuation marks of `part`.
    void placeMarks(Part& part) const;
    // Puts the parts onto sheets in their order, stacking bands while they fit.
    void stack();

    std::shared_ptr<const ChartStyle> style_;
    ChartText markText_;
    ChartPaper paper_;
    bool leftward_ = false; // bands side by side from the right, headed down their columns
    QSizeF page_;
    std::vector<Part> parts_;
    std::vector<Sheet> sheets_;
};

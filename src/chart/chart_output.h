#pragma once

#include "chart/branch_sheets.h"
#include "chart/chart_layout.h"
#include "chart/chart_pages.h"
#include "store/work_progress.h"

#include <QString>
#include <optional>

class QPagedPaintDevice;
class QPainter;

// Puts a chart on paper and into files.
namespace chart_output {

enum class Format { Pdf, Svg, Png };
// By the file name's extension (.pdf, .svg, .png in any case); none for any other.
std::optional<Format> formatOf(const QString& path);

// The longest side a PDF page may have: 200 inches, about 5.08 m.
inline constexpr double kLongestPdfSideMm = 5080.0;

// Writes the chart to `path` in the format its extension names. A PDF goes on sheets of
// `paper` (when it needs several, an index of the tiles first and a list of the names, each
// with its tile, at the end), or without paper on one page of the
// chart's own size, made smaller if it would pass kLongestPdfSideMm. An SVG or PNG is one
// picture of the whole chart. The file appears complete or not at all; the text of names is
// real text in PDF and SVG. `progress` hears how far the drawing has come (it cannot stop).
// Returns a message for the user when it cannot be written, or when a page or picture of the
// whole chart would make its names too small to read (namesTooSmall). A paper split by branch
// is written by writeBranches instead.
std::optional<QString> write(const ChartLayout& layout, const QString& path,
                             const std::optional<ChartPaper>& paper,
                             const ProgressStep& progress = {});

// How large, in points, names print on a one-page PDF of the whole chart; and in pixels on its
// PNG picture.
double namePointsOnOnePage(const ChartLayout& layout);
double namePixelsInPicture(const ChartLayout& layout);
// Below these a chart of the whole family is not written: its names could not be read.
inline constexpr double kSmallestNamePixels = 8.0;

// Writes `sheets` to a PDF at `path`: the list of sheets first, then every sheet in its order,
// then the names, each with the sheet on which the person stands. As write() otherwise.
std::optional<QString> writeBranches(const BranchSheets& sheets, const QString& path,
                                     const ProgressStep& progress = {});
// Paints those pages on `device`, as paintSheets does.
void paintBranchSheets(QPainter& painter, QPagedPaintDevice& device, const BranchSheets& sheets,
                       const ProgressStep& progress = {});
// Paints page `page` of sheet `index` of `sheets` with `painter` mapping tenths of a
// millimetre of the page: the sheet's heading and each band on it, with its heading, its part
// of the chart and its continuation marks.
void paintBranchPage(QPainter& painter, const BranchSheets& sheets, int index, int page,
                     const ProgressStep& progress = {});
// Gives the rare kanji of every sheet their text in a PDF written by paintBranchSheets.
void mendPdfText(const QString& path, const BranchSheets& sheets);

// The sheets `layout` takes on `paper`: only the tiles that hold a box or a reference.
TilePlan planSheets(const ChartLayout& layout, const ChartPaper& paper);

// Paints every sheet of `plan` on `device`, which `painter` is already painting on: the index
// pages (the chart's map in bands of tile columns), the printed tiles row by row, and the
// pages of names. The device must draw from the corner of its paper (a
// printer set to full page, a PDF writer without margins). `progress` hears the sheets.
void paintSheets(QPainter& painter, QPagedPaintDevice& device, const ChartLayout& layout,
                 const TilePlan& plan, const ProgressStep& progress = {});

// Gives the characters beyond U+FFFF (𠮷) their text in a PDF of `layout` that Qt wrote.
void mendPdfText(const QString& path, const ChartLayout& layout);

} // namespace chart_output

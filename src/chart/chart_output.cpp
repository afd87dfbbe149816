/*
 * Exports a laid-out chart as a PDF, SVG or PNG file, and paints paged output in two ways: one
 * chart tiled over sheets of a chosen paper, with an index map and a name list, or a chart split
 * into branch sheets, with a table of contents and a name index. write first checks that names
 * will stay legible, then passes one format writer a Publication; that writer draws into the
 * Publication's hidden file, which is published only when the writer reports no problem. Every
 * failure comes back as a message for the user rather than an exception. Paged PDFs are painted in
 * chart units; a nextSheet callback starts each page, so newPage is called only between pages.
 * Once the file is closed, mendPdfText restores text for characters beyond U+FFFF.
 */
#include "chart/chart_output.h"

#include "chart/chart_fonts.h"
#include "chart/chart_painter.h"
#include "chart/pdf_text_map.h"
#include "store/published_output.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

namespace chart_output {

namespace {

// Sheets are painted in tenths of a millimetre, the chart's own unit.
constexpr double kUnitsPerMm = chart_units::kPerMillimetre;
// A PNG is drawn at this resolution unless that would make too large a picture.
constexpr double kPngDpi = 200.0;
// A cap on width × height of the PNG in pixels; pngPixelsPerUnit lowers the resolution so the
// picture lands at or under it.
constexpr double kLargestPngPixels = 16e6;

// Text, crop marks and the dashed descent lines are drawn in kInk; the tile grid, tile labels and
// continuation marks in kGrid; unprinted tiles on the index map in kSkipped.
const QColor kInk(0x20, 0x20, 0x20);
const QColor kGrid(0xc0, 0x30, 0x30);
const QColor kSkipped(0xb0, 0xb0, 0xb0);

// Pixels of the PNG picture per chart unit: kPngDpi, less for a chart too large for that.
double pngPixelsPerUnit(const ChartLayout& layout) {
    // Bounds include the chart's margin, so the margin counts towards the pixel cap.
    const QRectF bounds = layout.bounds();
    // 200 dpi ÷ 25.4 mm per inch ÷ 10 units per mm gives about 0.787 pixels per unit. A 6000 ×
    // 4000 chart (600 × 400 mm) is then about 4724 × 3150, or 14.9 million pixels, which is under
    // the cap and kept as it is.
    double pixelsPerUnit = kPngDpi / 25.4 / kUnitsPerMm;
    const double pixels = bounds.width() * bounds.height() * pixelsPerUnit * pixelsPerUnit;
    if (pixels > kLargestPngPixels) {
        // Scaling both sides by f scales the area by f², so the square root puts the area exactly
        // on the cap. For example, 8000 × 6000 units gives about 29.8 million pixels at 200 dpi;
        // the factor sqrt(16 / 29.8) ≈ 0.733 brings it down to 16 million.
        pixelsPerUnit *= std::sqrt(kLargestPngPixels / pixels);
    }
    return pixelsPerUnit;
}

// How much a one-page PDF of the whole chart is made smaller to stay within kLongestPdfSideMm.
double shrinkOfOnePage(const ChartLayout& layout) {
    // The chart's natural size in millimetres, at full size.
    const QSizeF natural = layout.bounds().size() / kUnitsPerMm;
    // The shrink never enlarges the chart (it is capped at 1). Including 1.0 in the max keeps a
    // zero-size chart from dividing by zero.
    return std::min(1.0, kLongestPdfSideMm / std::max({natural.width(), natural.height(), 1.0}));
}

// The size is shown to one decimal with its unit (pt or pixels). The message breaks its line with
// CRLF.
QString namesTooSmall(double size, const QString& unit) {
    return QStringLiteral("家系図が大きすぎて、全体を 1 枚にすると名前が %1 %2 になり読めません。"
                          "\r\n用紙を選び、「枝ごとに分ける」で PDF に書き出してください。")
        .arg(size, 0, 'f', 1)
        .arg(unit);
}

// The path is shown with the platform's separators, as the user would type it.
QString cannotWrite(const QString& path) {
    return QStringLiteral("家系図を書き出せませんでした。\r\nファイル「%1」に書き込めません。"
                          "保存先のフォルダーと空き容量を確認してください。")
        .arg(QDir::toNativeSeparators(path));
}

void paintWhole(QPainter& painter, const ChartLayout& layout, const ProgressStep& progress) {
    // The white ground goes down first: a PNG's RGB32 image starts with undefined pixels, and an
    // exported file should not rely on a viewer's background. The painter waits for photos so
    // every photo is in the file.
    painter.fillRect(layout.bounds(), Qt::white);
    chart_painter::paint(painter, layout, layout.bounds(), std::nullopt,
                         chart_painter::PhotoWaiting::Wait, progress);
}

void noteBeyondBmp(QSet<char32_t>& into, const QString& text) {
    // forEachCharacter hands over whole code points, so a character outside the Basic Multilingual
    // Plane is seen as one value above 0xFFFF, not as two surrogates.
    forEachCharacter(text, [&into](char32_t code) {
        if (code > 0xFFFF) {
            into.insert(code);
        }
    });
}

// The characters beyond U+FFFF the chart draws, with the fonts it draws them in; names are
// drawn in `nameFonts` too.
QList<pdf_text_map::DrawnCharacter>
charactersBeyondBmp(const std::vector<const ChartLayout*>& layouts,
                    const std::vector<QFont>& nameFonts = {}) {
    // The characters are kept in three sets because names, dates and family marks are drawn in
    // different fonts, and each character must be paired with the font it appears in. The former
    // surname is drawn in the date font.
    QSet<char32_t> names;
    QSet<char32_t> dates;
    QSet<char32_t> marks;
    for (const ChartLayout* layout : layouts) {
        for (const ChartLayout::Box& box : layout->boxes()) {
            noteBeyondBmp(names, box.name);
            noteBeyondBmp(dates, box.former);
            noteBeyondBmp(dates, box.birth);
            noteBeyondBmp(dates, box.death);
        }
        for (const ChartLayout::Mark& mark : layout->marks()) {
            noteBeyondBmp(marks, mark.text);
        }
    }
    QList<pdf_text_map::DrawnCharacter> drawn;
    // With no layouts there is no style to take fonts from, so the empty list is returned before
    // front() is reached.
    if (layouts.empty()) {
        return drawn;
    }
    // The fonts are taken from the first layout's style only.
    const ChartStyle& style = layouts.front()->style();
    for (const char32_t code : names) {
        drawn.append({code, style.name.font()});
        // Each name character is also paired with every extra font, because the lists and headings
        // draw the same names in those fonts.
        for (const QFont& font : nameFonts) {
            drawn.append({code, font});
        }
    }
    for (const char32_t code : dates) {
        drawn.append({code, style.date.font()});
    }
    for (const char32_t code : marks) {
        drawn.append({code, style.mark.font()});
    }
    return drawn;
}

void paintCropMarks(QPainter& painter, const QRectF& area) {
    // Each corner gets two ticks pointing outward: they start 1.5 mm from the corner and run 6 mm,
    // leaving the corner itself clear for cutting.
    const double gap = 1.5 * kUnitsPerMm;
    const double length = 6 * kUnitsPerMm;
    // A pen 1.5 units wide, that is 0.15 mm.
    painter.setPen(QPen(kInk, 1.5));
    for (const QPointF corner :
         {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight()}) {
        // Comparing the corner with the left and top edges picks the outward direction: negative
        // on the left and top corners, positive on the right and bottom.
        const double dx = corner.x() == area.left() ? -1 : 1;
        const double dy = corner.y() == area.top() ? -1 : 1;
        painter.drawLine(QPointF(corner.x() + dx * gap, corner.y()),
                         QPointF(corner.x() + dx * (gap + length), corner.y()));
        painter.drawLine(QPointF(corner.x(), corner.y() + dy * gap),
                         QPointF(corner.x(), corner.y() + dy * (gap + length)));
    }
}

void paintTile(QPainter& painter, const ChartLayout& layout, const TilePlan& plan, int row,
               int column, const ProgressStep& progress) {
    // The plan gives the printable area in millimetres; here it becomes chart units to match the
    // painter's scale.
    const QRectF printable(plan.printable().topLeft() * kUnitsPerMm,
                           plan.printable().size() * kUnitsPerMm);
    // The tile's part of the chart, overlap included.
    QRectF area = plan.chartArea(row, column);
    double scale = plan.scale();
    QPointF corner = printable.topLeft();
    if (plan.tileCount() == 1) {
        // A chart on one sheet stands in its middle; at full size, the default, a small one
        // is enlarged to fill it (as far as names stay a sensible size).
        area = layout.bounds();
        if (scale == 1.0) {
            // For example, a printable area of 1900 × 2770 units and a chart of 950 × 700 give
            // min(2.0, 3.96) = 2, so the chart is drawn at twice its size. The clamp keeps the
            // scale between 1 and 4.
            scale = std::clamp(
                std::min(printable.width() / area.width(), printable.height() / area.height()), 1.0,
                4.0);
        }
        // Half the space left over on each axis goes before the chart, which centres it.
        corner += QPointF(printable.width() - area.width() * scale,
                          printable.height() - area.height() * scale) /
                  2;
    }
    // The order matters: move to the corner, scale, then move the area's top-left to the origin,
    // so area.topLeft() lands exactly on the corner. The clip keeps chart content outside the
    // tile's area off the margins.
    painter.save();
    painter.setClipRect(printable);
    painter.translate(corner);
    painter.scale(scale, scale);
    painter.translate(-area.topLeft());
    chart_painter::paint(painter, layout, area, std::nullopt, chart_painter::PhotoWaiting::Wait,
                         progress);
    painter.restore();
    // A single sheet is the whole chart, so it gets no crop marks and no tile label.
    if (plan.tileCount() == 1) {
        return;
    }
    paintCropMarks(painter, printable);
    // The label and the note are written in the top margin above the printable area.
    const ChartText label(chart_fonts::gothic(32));
    const ChartText note(chart_fonts::gothic(22));
    painter.setPen(kInk);
    // Rows and columns are shown counted from 1.
    const QString text = QStringLiteral("%1 行 %2 列").arg(row + 1).arg(column + 1);
    const QString skipped =
        plan.printedCount() < plan.tileCount()
            ? QStringLiteral("・何もない %1 枚は省略").arg(plan.tileCount() - plan.printedCount())
            : QString();
    // Centres the label's em height within the kMargin band at the top of the sheet.
    const double top = (TilePlan::kMargin * kUnitsPerMm - label.em()) / 2;
    label.drawLine(painter, QPointF(printable.left() + 80, top), TilePlan::label(row, column));
    // The note begins 20 mm in (the label begins 8 mm in). It is moved down by the difference in
    // em heights, so the bottoms of the two texts line up.
    note.drawLine(painter, QPointF(printable.left() + 200, top + label.em() - note.em()),
                  text + QStringLiteral("（全 %1 行 × %2 列%3・重なり %4 mm）")
                             .arg(plan.rows())
                             .arg(plan.columns())
                             .arg(skipped)
                             .arg(TilePlan::kOverlap));
}

// A line of a list page: text on the left, a sheet number on the right.
struct ListEntry {
    QString text;
    QString sheet;
};

// Lists `entries` under `title` in columns down the printable area, over as many pages as
// they take; `nextSheet` starts each page.
template <typename NextSheet>
void paintList(QPainter& painter, const QRectF& printable, const QString& title,
               const std::vector<ListEntry>& entries, const ChartText& font,
               const NextSheet& nextSheet) {
    const ChartText heading(chart_fonts::gothic(40));
    // Lines are spaced 1.4 em apart. The gap between a text and its sheet number is one em.
    const double lineHeight = font.em() * 1.4;
    const double gap = font.em();
    double textWidth = 0;
    double sheetWidth = 0;
    for (const ListEntry& entry : entries) {
        textWidth = std::max(textWidth, font.lineWidth(entry.text));
        sheetWidth = std::max(sheetWidth, font.lineWidth(entry.sheet));
    }
    // A column is as wide as the widest text plus the widest sheet number plus two gaps, but never
    // wider than the page, so at least one column fits.
    const double columnWidth = std::min(printable.width(), textWidth + sheetWidth + 2 * gap);
    const int columns = std::max(1, static_cast<int>(printable.width() / columnWidth));
    const double top = printable.top() + heading.em() * 2;
    // Rows per column are counted from below the heading, which takes two em.
    const int rows = std::max(1, static_cast<int>((printable.bottom() - top) / lineHeight));
    const size_t perPage = static_cast<size_t>(rows) * columns;
    // Ceiling division, with a minimum of one page so the heading appears even for an empty list.
    // For example, 130 entries with 40 rows and 3 columns give 120 per page, so 2 pages.
    const size_t pages = std::max<size_t>(1, (entries.size() + perPage - 1) / perPage);
    for (size_t page = 0; page < pages; ++page) {
        nextSheet();
        painter.setPen(kInk);
        heading.drawLine(painter, printable.topLeft(),
                         pages == 1
                             ? title
                             : QStringLiteral("%1（%2 / %3）").arg(title).arg(page + 1).arg(pages));
        for (size_t i = page * perPage; i < std::min(entries.size(), (page + 1) * perPage); ++i) {
            const size_t onPage = i - page * perPage;
            const double left = printable.left() + static_cast<double>(onPage / rows) * columnWidth;
            const double y = top + static_cast<double>(onPage % rows) * lineHeight;
            font.drawLine(painter, QPointF(left, y), entries[i].text);
            // The sheet number is aligned right, one gap in from the column's right edge.
            font.drawLine(painter,
                          QPointF(left + columnWidth - gap - font.lineWidth(entries[i].sheet), y),
                          entries[i].sheet);
        }
    }
}

// Built once on first use. mendPdfText uses this same font, so the text it repairs matches what
// the lists drew.
const ChartText& listFont() {
    // About 8 points: small enough for many names on a page, large enough to read.
    static const ChartText font(chart_fonts::gothic(28));
    return font;
}

// The index of a tiled chart: the chart with its tiles marked, cut into bands of as many tile
// columns as leave each tile's label room, the bands one under another over as many pages as
// they take; then every name with the tile its box is on.
template <typename NextSheet>
void paintIndex(QPainter& painter, const ChartLayout& layout, const TilePlan& plan,
                const NextSheet& nextSheet) {
    const QRectF printable(plan.printable().topLeft() * kUnitsPerMm,
                           plan.printable().size() * kUnitsPerMm);
    const ChartText title(chart_fonts::gothic(40));
    const ChartText bandLabel(chart_fonts::gothic(26));
    const ChartText cellLabel(chart_fonts::gothic(36));
    // A tile on the map is at least this wide, so that its label can be read.
    constexpr double kSmallestCell = 150;
    const QRectF chart = layout.bounds();
    // The stride is the distance from one tile column to the next, that is the tile width less the
    // overlap. With one column it is the whole chart width.
    const double stride = plan.columns() > 1
                              ? plan.chartArea(0, 1).left() - plan.chartArea(0, 0).left()
                              : chart.width();
    // Each tile on the map needs at least 15 mm, so a band holds as many tile columns as fit at
    // that width, and never fewer than one or more than the plan has. A 190 mm printable width
    // holds 12.
    const int perBand =
        std::clamp(static_cast<int>(printable.width() / kSmallestCell), 1, plan.columns());
    const QRectF room = printable.adjusted(0, title.em() * 2, 0, 0);
    const double bandGap = bandLabel.em() * 2;
    // The chart may end before the band's last full stride, so the band is never wider than the
    // chart.
    const double bandWidth = std::min(chart.width(), perBand * stride);
    // The scale that fits a band across the room and the chart's full height below its label gap.
    // Every band shares this scale.
    const double fit =
        std::min(room.width() / bandWidth, (room.height() - bandGap) / chart.height());
    const double bandHeight = chart.height() * fit + bandGap;
    // Bands and pages come from ceiling divisions: 20 tile columns at 12 per band make 2 bands.
    const int bands = (plan.columns() + perBand - 1) / perBand;
    // At least one band per page, even if a band is taller than the room.
    const int bandsPerPage = std::max(1, static_cast<int>(room.height() / bandHeight));
    const int pages = (bands + bandsPerPage - 1) / bandsPerPage;
    const QString count = plan.printedCount() == plan.tileCount()
                              ? QStringLiteral("%1 枚").arg(plan.tileCount())
                              : QStringLiteral("%1 枚、何もない %2 枚は省略")
                                    .arg(plan.printedCount())
                                    .arg(plan.tileCount() - plan.printedCount());
    for (int page = 0; page < pages; ++page) {
        nextSheet();
        painter.setPen(kInk);
        QString heading = QStringLiteral("家系図 索引（%1 行 × %2 列、%3、縮尺 %4 %）")
                              .arg(plan.rows())
                              .arg(plan.columns())
                              .arg(count)
                              .arg(std::lround(plan.scale() * 100));
        if (pages > 1) {
            heading += QStringLiteral(" %1 / %2").arg(page + 1).arg(pages);
        }
        title.drawLine(painter, printable.topLeft(), heading);
        for (int band = page * bandsPerPage; band < std::min(bands, (page + 1) * bandsPerPage);
             ++band) {
            const int first = band * perBand;
            const int last = std::min(plan.columns(), first + perBand) - 1;
            const double left = plan.chartArea(0, first).left();
            // The last tile column can reach beyond the chart, so its right edge is clamped to the
            // chart's.
            const double right = std::min(chart.right(), plan.chartArea(0, last).right());
            const QRectF part(left, chart.top(), right - left, chart.height());
            const QPointF corner(room.left(),
                                 room.top() + (band - page * bandsPerPage) * bandHeight + bandGap);
            painter.setPen(kInk);
            if (bands > 1) {
                bandLabel.drawLine(painter, corner - QPointF(0, bandLabel.em() * 1.5),
                                   QStringLiteral("%1〜%2 列").arg(first + 1).arg(last + 1));
            }
            painter.save();
            painter.translate(corner);
            painter.scale(fit, fit);
            painter.translate(-part.topLeft());
            // The clip is set after the transform, so it is in chart coordinates and keeps
            // neighbouring columns out of the band.
            painter.setClipRect(part);
            chart_painter::paint(painter, layout, part);
            painter.restore();
            for (int row = 0; row < plan.rows(); ++row) {
                for (int column = first; column <= last; ++column) {
                    // Cells are trimmed to the band, so a tile's overlap reaching into the next
                    // band is not outlined here.
                    const QRectF area = plan.chartArea(row, column).intersected(part);
                    const QRectF cell(corner + (area.topLeft() - part.topLeft()) * fit,
                                      area.size() * fit);
                    painter.setBrush(Qt::NoBrush);
                    if (!plan.isPrinted(row, column)) {
                        // Where no sheet is printed the grid says so, without a label.
                        painter.setPen(QPen(kSkipped, 2, Qt::DashLine));
                        painter.drawRect(cell);
                        continue;
                    }
                    painter.setPen(QPen(kGrid, 3));
                    painter.drawRect(cell);
                    const QString text = TilePlan::label(row, column);
                    painter.setPen(kGrid);
                    // In a low cell the label shrinks to stay inside it.
                    const double width = cellLabel.lineWidth(text);
                    // The label is at most 80% of the cell's width and height, and is never
                    // enlarged.
                    const double shrink = std::min(
                        {1.0, cell.width() * 0.8 / width, cell.height() * 0.8 / cellLabel.em()});
                    painter.save();
                    // The label is drawn about the origin and then moved, so shrinking keeps it
                    // centred in the cell.
                    painter.translate(cell.center());
                    painter.scale(shrink, shrink);
                    cellLabel.drawLine(painter, QPointF(-width / 2, -cellLabel.em() / 2), text);
                    painter.restore();
                }
            }
        }
    }
}

// The names of `placed` with where each stands, in the order of an index (五十音順).
std::vector<ListEntry>
inIndexOrder(std::vector<std::pair<const ChartLayout::Box*, QString>> placed) {
    // A stable sort keeps boxes that indexOrder ranks as equal in the order they came in.
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
        return ChartLayout::indexOrder(*a.first, *b.first);
    });
    std::vector<ListEntry> names;
    names.reserve(placed.size());
    for (auto& [box, where] : placed) {
        names.push_back({box->name, std::move(where)});
    }
    return names;
}

// Every name of a tiled chart with the tile its box is on, for the end of the sheets.
std::vector<ListEntry> namesOnTiles(const ChartLayout& layout, const TilePlan& plan) {
    const QRectF first = plan.chartArea(0, 0);
    // With one tile column or row, the stride falls back to the first tile's size, so the division
    // below never divides by zero.
    const double strideRight =
        plan.columns() > 1 ? plan.chartArea(0, 1).left() - first.left() : first.width();
    const double strideDown =
        plan.rows() > 1 ? plan.chartArea(1, 0).top() - first.top() : first.height();
    std::vector<std::pair<const ChartLayout::Box*, QString>> placed;
    placed.reserve(layout.boxes().size());
    for (const ChartLayout::Box& box : layout.boxes()) {
        // The box's centre decides its tile. Dividing by the stride puts a centre that lies in the
        // overlap of two tiles into the later tile.
        const QPointF centre = box.rect.center() - first.topLeft();
        // The clamp keeps boxes beyond the last tile's stride, or before the first tile, within
        // the grid.
        const int column =
            std::clamp(static_cast<int>(centre.x() / strideRight), 0, plan.columns() - 1);
        const int row = std::clamp(static_cast<int>(centre.y() / strideDown), 0, plan.rows() - 1);
        placed.emplace_back(&box, TilePlan::label(row, column));
    }
    return inIndexOrder(std::move(placed));
}

// Paints `part` as its page `page` prints it: the band's heading, the part of the chart and
// its continuation marks.
void paintPart(QPainter& painter, const BranchSheets& sheets, const BranchSheets::Part& part,
               int page, const ProgressStep& progress) {
    const QRectF printable(sheets.printable().topLeft() * kUnitsPerMm,
                           sheets.printable().size() * kUnitsPerMm);
    const ChartText& marks = sheets.markText();
    // Only a part that fits on one page gets its heading here; a part on pages of its own is
    // headed in the margin by paintBranchPage.
    if (part.pages == 1) {
        const QRectF heading = sheets.headingRect(part);
        painter.setPen(kInk);
        // The heading rectangle is in millimetres. A column heading hangs from the top at its
        // centre; a line heading is centred on its height.
        if (sheets.headingInColumn(part)) {
            marks.drawColumn(painter, QPointF(heading.center().x(), heading.top()) * kUnitsPerMm,
                             sheets.headingText(part));
        } else {
            marks.drawLine(painter,
                           QPointF(heading.left() * kUnitsPerMm,
                                   heading.center().y() * kUnitsPerMm - marks.em() / 2),
                           sheets.headingText(part));
        }
    }
    const ChartLayout& layout = *part.layout;
    // The area is the chart region this page shows, and the target is where that region goes on
    // the page, in millimetres.
    const QRectF area = sheets.pageArea(part, page);
    const QRectF target = sheets.onPage(part, page, area);
    painter.save();
    painter.setClipRect(printable);
    painter.translate(target.topLeft() * kUnitsPerMm);
    painter.scale(part.scale, part.scale);
    painter.translate(-area.topLeft());
    chart_painter::paint(painter, layout, area, std::nullopt, chart_painter::PhotoWaiting::Wait,
                         progress);
    const bool column = BranchSheets::marksInColumns(part);
    const bool leftward = layout.options().flow == ChartOptions::Flow::Leftward;
    // Continuation marks not on this page's area are skipped, so each mark is drawn only on the
    // page that shows it.
    for (const BranchSheets::Continuation& continuation : part.continuations) {
        const QRectF rect = continuation.rect;
        if (!rect.intersects(area)) {
            continue;
        }
        // The line of descent goes on down (or leftwards) to the mark.
        const QRectF box = layout.boxes()[continuation.box].rect;
        painter.setPen(QPen(kInk, 2.0, Qt::DashLine, Qt::FlatCap));
        // The dashed line stops 4 units short of the mark. A leftward chart runs it from the box's
        // left edge at mid-height; a downward chart runs it from the box's bottom at mid-width.
        if (leftward) {
            painter.drawLine(QPointF(box.left(), box.center().y()),
                             QPointF(rect.right() + 4, box.center().y()));
        } else {
            painter.drawLine(QPointF(box.center().x(), box.bottom()),
                             QPointF(box.center().x(), rect.top() - 4));
        }
        painter.setPen(kGrid);
        const QString text = sheets.continuationText(continuation, column);
        if (column) {
            marks.drawColumn(painter, QPointF(rect.center().x(), rect.top()), text);
        } else {
            marks.drawLine(painter, rect.topLeft(), text);
        }
    }
    // Each root of the part gets a mark telling which sheet it comes from, drawn only on a page
    // whose area meets it.
    for (const FamilyGraph::PersonId root : part.roots) {
        const QRectF from = sheets.fromRect(part, root);
        if (from.intersects(area)) {
            painter.setPen(kGrid);
            if (column) {
                marks.drawColumn(painter, QPointF(from.center().x(), from.top()),
                                 sheets.fromText(part, true));
            } else {
                marks.drawLine(painter, from.topLeft(), sheets.fromText(part));
            }
        }
    }
    painter.restore();
}

} // namespace

void paintBranchPage(QPainter& painter, const BranchSheets& sheets, int index, int page,
                     const ProgressStep& progress) {
    const BranchSheets::Sheet& sheet = sheets.sheets()[index];
    const QRectF printable(sheets.printable().topLeft() * kUnitsPerMm,
                           sheets.printable().size() * kUnitsPerMm);
    const ChartText heading(chart_fonts::gothic(40));
    // Sheets are numbered from 1.
    QString title = QStringLiteral("%1枚目").arg(index + 1);
    if (sheet.pages > 1) {
        // A part on pages of its own is headed here, in the margin.
        const BranchSheets::Part& part = sheets.parts()[sheet.firstPart];
        // The part's heading follows after a full-width space, with how many pages the part runs
        // to and which page this is.
        title += QStringLiteral("　") + sheets.headingText(part) +
                 QStringLiteral("（%1 枚続きの %2 枚目）").arg(sheet.pages).arg(page + 1);
    } else {
        title += QStringLiteral("（全 %1 枚）").arg(sheets.sheets().size());
    }
    painter.setPen(kInk);
    heading.drawLine(
        painter, QPointF(printable.left(), (TilePlan::kMargin * kUnitsPerMm - heading.em()) / 2),
        title);
    // Each part gets an equal share of the sheet's progress out of 1000: with 4 parts, the third
    // runs from 500 to 750. When a sheet has no parts the loop does not run, so the division by
    // zero parts is never reached.
    const qint32 parts = sheet.endPart - sheet.firstPart;
    for (qint32 p = sheet.firstPart; p < sheet.endPart; ++p) {
        const qint64 done = p - sheet.firstPart;
        paintPart(painter, sheets, sheets.parts()[p], page,
                  progressPart(progress, done * 1000 / parts, (done + 1) * 1000 / parts));
    }
}

namespace {

// Each writer draws into a hidden file beside the target that takes its place once complete
// (store/published_output.h): a failed or interrupted export leaves whatever was there.
std::optional<QString> writePdf(const ChartLayout& layout, const QString& path,
                                const std::optional<ChartPaper>& paper,
                                const ProgressStep& progress,
                                published_output::Publication& publication) {
    // The hidden file that is written now and takes the target's place when published.
    const QString part = publication.addFile(path);
    {
        // Opened here, so that a file that cannot be written is told in our words only, not
        // also by a painter that fails to begin.
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly)) {
            return cannotWrite(path);
        }
        // The writer and file live only inside this block, so the PDF is finished and closed
        // before mendPdfText reopens it.
        QPdfWriter writer(&file);
        // 10 units per mm × 25.4 mm per inch gives 254 dpi: one device unit per chart unit.
        writer.setResolution(static_cast<int>(std::lround(kUnitsPerMm * 25.4)));
        writer.setCreator(QStringLiteral("ケイフナ"));
        // The document title is the file name without its suffix.
        writer.setTitle(QFileInfo(path).completeBaseName());
        QPainter painter;
        if (paper) {
            // planSheets also drops the tiles with nothing on them. The page margins are zero
            // because the plan places the printable area itself.
            const TilePlan plan = planSheets(layout, *paper);
            writer.setPageLayout(QPageLayout(
                QPageSize(paper->size),
                paper->landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
            if (!painter.begin(&writer)) {
                return cannotWrite(path);
            }
            paintSheets(painter, writer, layout, plan, progress);
        } else {
            // Without paper, the page is the chart's own size in millimetres, shrunk the same way
            // as shrinkOfOnePage.
            const QSizeF natural = layout.bounds().size() / kUnitsPerMm;
            const double shrink =
                std::min(1.0, kLongestPdfSideMm / std::max(natural.width(), natural.height()));
            writer.setPageLayout(QPageLayout(QPageSize(natural * shrink, QPageSize::Millimeter),
                                             QPageLayout::Portrait, QMarginsF()));
            if (!painter.begin(&writer)) {
                return cannotWrite(path);
            }
            painter.scale(shrink, shrink);
            paintWhole(painter, layout, progress);
        }
        // end() finishes writing the PDF; a failure here means the file was not fully written.
        if (!painter.end()) {
            return cannotWrite(path);
        }
    }
    // Qt leaves the rarer kanji of names without text; put it back so names can be found.
    mendPdfText(part, layout);
    return std::nullopt;
}

// The parts an SVG is drawn in. Qt's writer holds a picture's whole text until it ends, so a
// large chart is drawn as pictures of a few hundred boxes each, their drawings put one after
// another into one file: each generation's row, cut in the gaps between boxes.
std::vector<QRectF> svgParts(const ChartLayout& layout) {
    // At most 500 boxes go into one part; a longer row is cut into several parts.
    constexpr size_t kBoxesPerPart = 500;
    const QRectF bounds = layout.bounds();
    const auto& boxes = layout.boxes();
    std::vector<double> tops;
    for (const ChartLayout::Box& box : boxes) {
        // resize fills new entries with this box's top, and the min below keeps each generation's
        // highest top.
        if (box.generation >= static_cast<qint32>(tops.size())) {
            tops.resize(box.generation + 1, box.rect.top());
        }
        tops[box.generation] = std::min(tops[box.generation], box.rect.top());
    }
    std::vector<QRectF> parts;
    size_t first = 0;
    // A chart with no boxes still gets one part covering its whole bounds.
    for (size_t g = 0; g < std::max<size_t>(1, tops.size()); ++g) {
        // The first band starts at the chart's top and the last ends at its bottom, so the margins
        // are included. Each band reaches down to the next generation's top, which keeps the lines
        // between the two generations in the upper band.
        const double top = g == 0 ? bounds.top() : tops[g];
        const double bottom = g + 1 < tops.size() ? tops[g + 1] : bounds.bottom();
        size_t end = first;
        // This relies on the boxes being ordered by generation, so each generation's boxes form
        // one run starting at `first`.
        while (end < boxes.size() && boxes[end].generation == static_cast<qint32>(g)) {
            ++end;
        }
        double left = bounds.left();
        // Cuts fall midway in the gap between boxes cut−1 and cut. For example, 1200 boxes make
        // cuts after 500 and 1000, giving three parts.
        for (size_t cut = first + kBoxesPerPart; cut < end; cut += kBoxesPerPart) {
            const double x = (boxes[cut - 1].rect.right() + boxes[cut].rect.left()) / 2;
            parts.emplace_back(QPointF(left, top), QPointF(x, bottom));
            left = x;
        }
        parts.emplace_back(QPointF(left, top), QPointF(bounds.right(), bottom));
        first = end;
    }
    return parts;
}

std::optional<QString> writeSvg(const ChartLayout& layout, const QString& path,
                                const ProgressStep& progress,
                                published_output::Publication& publication) {
    const QString part = publication.addFile(path);
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly)) {
        return cannotWrite(path);
    }
    const QRectF bounds = layout.bounds();
    const std::vector<QRectF> parts = svgParts(layout);
    // The closing tag is left off every part and written once at the end.
    static const QByteArray kEnd = QByteArrayLiteral("</svg>");
    for (size_t p = 0; p < parts.size(); ++p) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QSvgGenerator generator;
            generator.setOutputDevice(&buffer);
            generator.setTitle(QFileInfo(path).completeBaseName());
            generator.setResolution(96);
            // The size is in 96-dpi pixels (mm ÷ 25.4 × 96), at least 1 × 1. Every part shares
            // this size and the chart's viewBox, so the drawings line up.
            generator.setSize(
                (bounds.size() / kUnitsPerMm / 25.4 * 96).toSize().expandedTo(QSize(1, 1)));
            generator.setViewBox(bounds);
            QPainter painter;
            if (!painter.begin(&generator)) {
                return cannotWrite(path);
            }
            // Only the first part lays down the white ground; the later parts draw over it.
            if (p == 0) {
                painter.fillRect(bounds, Qt::white);
            }
            chart_painter::paint(
                painter, layout, parts[p], std::nullopt, chart_painter::PhotoWaiting::Wait,
                progressPart(progress, static_cast<qint64>(p) * 1000 / parts.size(),
                             static_cast<qint64>(p + 1) * 1000 / parts.size()));
            if (!painter.end()) {
                return cannotWrite(path);
            }
        }
        const QByteArray& text = buffer.data();
        // The first part's heading opens the file; of the others only the drawing is kept.
        const qsizetype from = p == 0 ? 0 : text.indexOf("<defs>");
        const qsizetype to = text.lastIndexOf(kEnd);
        if (from < 0 || to < from || file.write(text.constData() + from, to - from) != to - from) {
            return cannotWrite(path);
        }
    }
    if (file.write(kEnd + '\n') < 0 || !file.flush()) {
        return cannotWrite(path);
    }
    return std::nullopt;
}

std::optional<QString> writePng(const ChartLayout& layout, const QString& path,
                                const ProgressStep& progress,
                                published_output::Publication& publication) {
    const QRectF bounds = layout.bounds();
    const double pixelsPerUnit = pngPixelsPerUnit(layout);
    // When the image cannot be allocated, it is null rather than an exception, and the user is
    // pointed to PDF.
    QImage image((bounds.size() * pixelsPerUnit).toSize().expandedTo(QSize(1, 1)),
                 QImage::Format_RGB32);
    if (image.isNull()) {
        return QStringLiteral("家系図が大きすぎて画像にできませんでした。"
                              "PDF で書き出してください。");
    }
    // Dots per metre = pixels per unit × 10 units per mm × 1000 mm per metre. At 0.787 pixels per
    // unit this is about 7874, which is 200 dpi.
    image.setDotsPerMeterX(static_cast<int>(std::lround(pixelsPerUnit * kUnitsPerMm * 1000)));
    image.setDotsPerMeterY(image.dotsPerMeterX());
    {
        // The painter is closed at the end of this block, before the image is saved.
        QPainter painter(&image);
        painter.scale(pixelsPerUnit, pixelsPerUnit);
        painter.translate(-bounds.topLeft());
        paintWhole(painter, layout, progress);
    }
    if (!image.save(publication.addFile(path), "PNG")) {
        return cannotWrite(path);
    }
    return std::nullopt;
}

} // namespace

std::optional<Format> formatOf(const QString& path) {
    // The suffix is matched without regard to case; any other suffix gives nullopt, and write
    // treats it as PDF.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("pdf")) {
        return Format::Pdf;
    }
    if (suffix == QStringLiteral("svg")) {
        return Format::Svg;
    }
    if (suffix == QStringLiteral("png")) {
        return Format::Png;
    }
    return std::nullopt;
}

std::optional<QString> write(const ChartLayout& layout, const QString& path,
                             const std::optional<ChartPaper>& paper, const ProgressStep& progress) {
    const Format format = formatOf(path).value_or(Format::Pdf);
    // A one-page PDF is refused when the shrink would make names smaller than the legible minimum.
    if (format == Format::Pdf && !paper &&
        namePointsOnOnePage(layout) < BranchSheets::kSmallestNamePoints) {
        return namesTooSmall(namePointsOnOnePage(layout), QStringLiteral("pt"));
    }
    if (format == Format::Pdf && paper) {
        // The name's em in millimetres × the plan's scale, converted to points: a 4 mm em at scale
        // 0.5 is 2 mm, about 5.67 pt.
        const double points = layout.style().name.em() / kUnitsPerMm *
                              TilePlan(layout.bounds(), *paper).scale() * 72 / 25.4;
        if (points < BranchSheets::kSmallestNamePoints) {
            return QStringLiteral("この縮尺では名前が %1 pt になり読めません。\r\n"
                                  "縮尺を大きくするか、「枝ごとに分ける」を選んでください。")
                .arg(points, 0, 'f', 1);
        }
    }
    if (format == Format::Png && namePixelsInPicture(layout) < kSmallestNamePixels) {
        return namesTooSmall(namePixelsInPicture(layout), QStringLiteral("ピクセル"));
    }
    // A PublishError from the Publication's files or from publishing is reported as the same write
    // failure.
    try {
        published_output::Publication publication;
        std::optional<QString> problem;
        switch (format) {
        case Format::Pdf:
            problem = writePdf(layout, path, paper, progress, publication);
            break;
        case Format::Svg:
            problem = writeSvg(layout, path, progress, publication);
            break;
        case Format::Png:
            problem = writePng(layout, path, progress, publication);
            break;
        }
        // The hidden file takes the target's place only when the writer reported no problem.
        if (!problem) {
            publication.publish();
        }
        return problem;
    } catch (const published_output::PublishError&) {
        return cannotWrite(path);
    }
}

// The characters are gathered inside the callback, so addMissingCharacters decides when the work
// is done.
void mendPdfText(const QString& path, const ChartLayout& layout) {
    // The list of names after the tiles draws them in a font of its own.
    pdf_text_map::addMissingCharacters(
        path, [&layout] { return charactersBeyondBmp({&layout}, {listFont().font()}); });
}

void paintSheets(QPainter& painter, QPagedPaintDevice& device, const ChartLayout& layout,
                 const TilePlan& plan, const ProgressStep& progress) {
    // The device's pixels, whatever its resolution, as tenths of a millimetre.
    const double devicePerUnit = device.logicalDpiX() / 25.4 / kUnitsPerMm;
    painter.scale(devicePerUnit, devicePerUnit);
    bool first = true;
    // Every page, including the first, is started by this callback; newPage runs only before the
    // second page and after.
    const auto nextSheet = [&] {
        if (!first) {
            device.newPage();
        }
        first = false;
    };
    // The index map comes first, then the printed tiles row by row, then the name list, all as one
    // run of pages.
    if (plan.hasIndex()) {
        paintIndex(painter, layout, plan, nextSheet);
    }
    // Each printed sheet is an equal share of the bar.
    const qint64 sheets = plan.printedCount();
    qint64 painted = 0;
    for (int row = 0; row < plan.rows(); ++row) {
        for (int column = 0; column < plan.columns(); ++column) {
            // Tiles with nothing drawn on them get no page.
            if (plan.isPrinted(row, column)) {
                nextSheet();
                paintTile(
                    painter, layout, plan, row, column,
                    progressPart(progress, painted * 1000 / sheets, (painted + 1) * 1000 / sheets));
                ++painted;
            }
        }
    }
    if (plan.hasIndex()) {
        const QRectF printable(plan.printable().topLeft() * kUnitsPerMm,
                               plan.printable().size() * kUnitsPerMm);
        paintList(painter, printable, QStringLiteral("人名索引（名前と載っている用紙）"),
                  namesOnTiles(layout, plan), listFont(), nextSheet);
    }
}

double namePointsOnOnePage(const ChartLayout& layout) {
    // The name's em in millimetres after the one-page shrink, in points. For example, a 4 mm em on
    // a chart whose longest side is twice the limit becomes 2 mm, about 5.67 pt.
    return layout.style().name.em() / kUnitsPerMm * shrinkOfOnePage(layout) * 72 / 25.4;
}

double namePixelsInPicture(const ChartLayout& layout) {
    // For example, a 40-unit em at about 0.787 pixels per unit is about 31 pixels tall.
    return layout.style().name.em() * pngPixelsPerUnit(layout);
}

void paintBranchSheets(QPainter& painter, QPagedPaintDevice& device, const BranchSheets& sheets,
                       const ProgressStep& progress) {
    const double devicePerUnit = device.logicalDpiX() / 25.4 / kUnitsPerMm;
    painter.scale(devicePerUnit, devicePerUnit);
    const QRectF printable(sheets.printable().topLeft() * kUnitsPerMm,
                           sheets.printable().size() * kUnitsPerMm);
    // As in paintSheets, newPage runs only between pages.
    bool first = true;
    const auto nextSheet = [&] {
        if (!first) {
            device.newPage();
        }
        first = false;
    };
    std::vector<ListEntry> contents;
    for (const BranchSheets::Part& part : sheets.parts()) {
        QString text = part.title;
        // A part that continues from another part names that part's sheet.
        if (part.from >= 0) {
            text += QStringLiteral("（%1より）").arg(sheets.sheetLabel(sheets.parts()[part.from]));
        }
        if (part.pages > 1) {
            text += QStringLiteral("　%1 枚続き").arg(part.pages);
        }
        contents.push_back({text, sheets.sheetLabel(part)});
    }
    // The total page count over all sheets feeds both the contents title and the progress shares.
    int pages = 0;
    for (const BranchSheets::Sheet& sheet : sheets.sheets()) {
        pages += sheet.pages;
    }
    // The table of contents comes first, then every page of every sheet, then the name index.
    paintList(
        painter, printable,
        QStringLiteral("家系図 目次（全 %1 枚、%2 ページ）").arg(sheets.sheets().size()).arg(pages),
        contents, listFont(), nextSheet);
    qint64 painted = 0;
    for (size_t index = 0; index < sheets.sheets().size(); ++index) {
        for (int page = 0; page < sheets.sheets()[index].pages; ++page) {
            nextSheet();
            paintBranchPage(
                painter, sheets, static_cast<int>(index), page,
                progressPart(progress, painted * 1000 / pages, (painted + 1) * 1000 / pages));
            ++painted;
        }
    }
    std::vector<std::pair<const ChartLayout::Box*, QString>> names;
    for (const BranchSheets::Part& part : sheets.parts()) {
        const std::vector<ChartLayout::Box>& boxes = part.layout->boxes();
        for (size_t b = 0; b < boxes.size(); ++b) {
            // Boxes flagged as repeated are left out, so a person shown on more than one part is
            // listed only under the parts where their box is not flagged.
            if (!part.repeated[b]) {
                names.emplace_back(&boxes[b], sheets.sheetLabel(part));
            }
        }
    }
    paintList(painter, printable, QStringLiteral("人名索引（名前と載っている枚）"),
              inIndexOrder(std::move(names)), listFont(), nextSheet);
}

void mendPdfText(const QString& path, const BranchSheets& sheets) {
    // The layouts are those of the branch parts, gathered when the callback runs.
    pdf_text_map::addMissingCharacters(path, [&sheets] {
        std::vector<const ChartLayout*> layouts;
        for (const BranchSheets::Part& part : sheets.parts()) {
            layouts.push_back(part.layout.get());
        }
        // Names stand also in the lists, in the bands' headings and in the margins of parts
        // on pages of their own.
        return charactersBeyondBmp(
            layouts, {listFont().font(), sheets.markText().font(), chart_fonts::gothic(40)});
    });
}

std::optional<QString> writeBranches(const BranchSheets& sheets, const QString& path,
                                     const ProgressStep& progress) {
    try {
        published_output::Publication publication;
        const QString part = publication.addFile(path);
        {
            // The writer opens the hidden file itself, so a file that cannot be written shows up
            // as a painter that fails to begin.
            QPdfWriter writer(part);
            writer.setResolution(static_cast<int>(std::lround(kUnitsPerMm * 25.4)));
            writer.setCreator(QStringLiteral("ケイフナ"));
            writer.setTitle(QFileInfo(path).completeBaseName());
            // Every page has the sheets' size in millimetres, always portrait.
            writer.setPageLayout(QPageLayout(QPageSize(sheets.page(), QPageSize::Millimeter),
                                             QPageLayout::Portrait, QMarginsF()));
            QPainter painter;
            if (!painter.begin(&writer)) {
                return cannotWrite(path);
            }
            paintBranchSheets(painter, writer, sheets, progress);
            if (!painter.end()) {
                return cannotWrite(path);
            }
        }
        // The writer's block has ended, so the PDF is closed before its text is repaired and the
        // file published.
        mendPdfText(part, sheets);
        publication.publish();
        return std::nullopt;
    } catch (const published_output::PublishError&) {
        return cannotWrite(path);
    }
}

TilePlan planSheets(const ChartLayout& layout, const ChartPaper& paper) {
    TilePlan plan(layout.bounds(), paper);
    // A one-tile plan is kept whole; only tiled plans drop tiles with nothing drawn on them.
    if (plan.tileCount() > 1) {
        std::vector<QRectF> drawn;
        drawn.reserve(layout.boxes().size() + layout.marks().size() + layout.lines().size());
        for (const ChartLayout::Box& box : layout.boxes()) {
            drawn.push_back(box.rect);
        }
        // A sheet crossed only by a line is printed too: the pasted chart would have a gap.
        for (const ChartLayout::Line& line : layout.lines()) {
            // A line's bounding rectangle, normalized because its ends may come in any order. A
            // straight line gives a rectangle of zero width or height.
            drawn.push_back(QRectF(line.line.p1(), line.line.p2()).normalized());
        }
        for (const ChartLayout::Mark& mark : layout.marks()) {
            drawn.push_back(mark.rect);
        }
        plan.keepTilesMeeting(drawn);
    }
    return plan;
}

} // namespace chart_output

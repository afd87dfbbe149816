/*
 * Draws a chart layout through a painter in chart units, in layers. First come the lines that meet
 * the area, then the boxes with their frames, photos and text. Only when names are big enough on
 * the device do the lines' notes and the marks follow. paint reads the device scale from the
 * painter's transform and packs its decisions into a Drawing, which paintBox and paintPhoto read.
 * The painter's state is saved at the start and restored on both ways out.
 */
#include "chart/chart_painter.h"

#include "chart/chart_photos.h"

#include <QPainter>
#include <QPen>
#include <cmath>

namespace chart_painter {

namespace {

const QColor kInk(0x20, 0x20, 0x20);
const QColor kPaper(Qt::white);
const QColor kSelected(0xff, 0xee, 0x99);
const QColor kMarkFrame(0x80, 0x80, 0x80);
const QColor kPhotoSpace(0xdd, 0xdd, 0xdd);
// Device pixels of a name character below which names are not drawn.
constexpr double kSmallestText = 2.5;
// Device pixels of a photo's width below which a grey frame stands for it.
constexpr double kSmallestPhoto = 24;

// What paint decides once for every box it draws, so that no box measures the zoom again.
struct Drawing {
    const ChartStyle& style;
    bool vertical;
    bool withText;
    ChartPhotos* photos; // set whenever a box has a photo
    bool photosAsImages;
    PhotoWaiting waiting;
};

// When photos are not drawn as images, or the image is not ready or not readable, the frame is
// filled grey. Otherwise the image is scaled to fit the frame, keeping its shape, centred across
// the frame and set against its top.
void paintPhoto(QPainter& painter, const Drawing& drawing, const QRectF& frame,
                const QString& file) {
    QImage image;
    if (drawing.photosAsImages) {
        image = drawing.waiting == PhotoWaiting::Wait ? drawing.photos->thumbnail(file)
                                                      : drawing.photos->thumbnailIfReady(file);
    }
    if (image.isNull()) {
        painter.fillRect(frame, kPhotoSpace);
        return;
    }
    const QSizeF fitted = QSizeF(image.size()).scaled(frame.size(), Qt::KeepAspectRatio);
    const QRectF target(frame.center().x() - fitted.width() / 2, frame.top(), fitted.width(),
                        fitted.height());
    painter.drawImage(target, image);
}

void paintBox(QPainter& painter, const Drawing& drawing, const ChartLayout::Box& box,
              bool selected) {
    const ChartStyle& style = drawing.style;
    const bool lineage = box.role == ChartLayout::Role::Lineage;
    // Lineage boxes get a frame twice as thick. The frame is drawn even without text, so a
    // zoomed-out chart keeps its shape.
    painter.setPen(QPen(kInk, lineage ? 3.0 : 1.5));
    painter.setBrush(selected ? kSelected : kPaper);
    painter.drawRect(box.rect);
    if (!drawing.withText) {
        return;
    }
    QRectF inner = box.rect.adjusted(style.padding, style.padding, -style.padding, -style.padding);
    // The photo sits centred at the top of the box, and the text then starts below it and the gap.
    if (!box.photo.isEmpty()) {
        paintPhoto(painter, drawing,
                   QRectF(inner.center().x() - style.photoWidth / 2, inner.top(), style.photoWidth,
                          style.photoHeight),
                   box.photo);
        inner.setTop(inner.top() + style.photoHeight + style.photoGap);
    }
    painter.setPen(kInk);
    const bool related = !box.relation.isEmpty();
    if (drawing.vertical) {
        const double nameLength = style.name.columnLength(box.name);
        const double relationLength =
            related ? style.relationGap + style.relation.columnLength(box.relation) : 0;
        // The name column and the 続柄 under it are centred in height, but never start above the
        // inner top when they are longer than the box.
        const double top =
            inner.top() + std::max(0.0, (inner.height() - nameLength - relationLength) / 2);
        // The columns, the name first on the right, stand in the middle of the box.
        double columns = style.name.em();
        for (const QString* date : {&box.former, &box.birth, &box.death}) {
            columns += date->isEmpty() ? 0 : style.columnGap + style.date.em();
        }
        // The block of columns is centred in the box. Were the name's em 36 and the date's 22,
        // with a 6 gap and two dates, the block would be 36 + 2 × 28 = 92 wide, and the name's
        // centre would sit 46 − 18 = 28 right of the box's centre.
        double x = inner.center().x() + columns / 2 - style.name.em() / 2;
        style.name.drawColumn(painter, QPointF(x, top), box.name);
        if (related) {
            style.relation.drawColumn(painter, QPointF(x, top + nameLength + style.relationGap),
                                      box.relation);
        }
        // This steps from the name column's centre to the first date column's centre. Dates start
        // at the inner top, not centred like the name.
        x -= style.name.em() / 2 + style.columnGap + style.date.em() / 2;
        for (const QString* date : {&box.former, &box.birth, &box.death}) {
            if (!date->isEmpty()) {
                style.date.drawColumn(painter, QPointF(x, inner.top()), *date);
                x -= style.date.em() + style.columnGap;
            }
        }
        return;
    }
    // Across a line, the name, relation and dates are stacked down with 4 units between them; the
    // relation uses relationGap in place of that 4.
    style.name.drawLine(painter, inner.topLeft(), box.name);
    double y = inner.top() + style.name.em() + 4;
    if (related) {
        y += style.relationGap - 4;
        style.relation.drawLine(painter, QPointF(inner.left(), y), box.relation);
        y += style.relation.em() + 4;
    }
    for (const QString* date : {&box.former, &box.birth, &box.death}) {
        if (!date->isEmpty()) {
            style.date.drawLine(painter, QPointF(inner.left(), y), *date);
            y += style.date.em() + 4;
        }
    }
}

} // namespace

void paint(QPainter& painter, const ChartLayout& layout, const QRectF& area,
           std::optional<FamilyGraph::PersonId> selected, PhotoWaiting waiting,
           const ProgressStep& progress) {
    const ChartStyle& style = layout.style();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Flat caps end each stroke exactly at its end points.
    const QPen single(kInk, 2.0, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(single);
    const double half = style.doubleLineGap / 2;
    const std::vector<qint32> lines = layout.linesIn(area);
    for (const qint32 i : lines) {
        const ChartLayout::Line& line = layout.lines()[i];
        if (line.kind == ChartLayout::LineKind::Single) {
            painter.drawLine(line.line);
            continue;
        }
        // Along the line and across it: a leftward chart's marriage lines run down.
        const bool down = std::abs(line.line.dx()) < std::abs(line.line.dy());
        const QPointF along = down ? QPointF(0, half) : QPointF(half, 0);
        const QPointF across = down ? QPointF(half, 0) : QPointF(0, -half);
        painter.drawLine(line.line.translated(-across));
        painter.drawLine(line.line.translated(across));
        if (line.kind == ChartLayout::LineKind::Divorce) {
            // Two strokes across the middle, as charts cross out a marriage that ended.
            const QPointF middle = line.line.center();
            for (const double step : {-1.0, 1.0}) {
                // Each stroke runs from two `across` on one side to two `across` on the other, and
                // twice `along` lengthwise. It reaches a full gap beyond each stroke of the double
                // line, and the two strokes are one `along` apart.
                painter.drawLine(middle + step * along - along - 2 * across,
                                 middle + step * along + along + 2 * across);
            }
        }
    }

    const bool vertical = layout.options().verticalNames;
    // Text too small to read is left out: a whole large chart on screen draws its shape fast.
    const double pixelsPerUnit =
        std::hypot(painter.worldTransform().m11(), painter.worldTransform().m12());
    // Were the name's em 36, text would appear once a chart unit is at least 2.5 / 36 ≈ 0.07
    // pixels.
    const bool withText = style.name.em() * pixelsPerUnit >= kSmallestText;
    // Photos too small to see are not decoded, nor put into a PDF.
    const Drawing drawing{style,
                          vertical,
                          withText,
                          layout.photos(),
                          style.photoWidth * pixelsPerUnit >= kSmallestPhoto,
                          waiting};
    // Scaled thumbnails are filtered smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const std::vector<qint32> boxes = layout.boxesIn(area);
    ProgressTicker ticker(progress, static_cast<qint64>(boxes.size()), 16);
    for (size_t n = 0; n < boxes.size(); ++n) {
        const ChartLayout::Box& box = layout.boxes()[boxes[n]];
        // Without a selection, no box is highlighted.
        paintBox(painter, drawing, box, selected && *selected == box.person);
        ticker.tick(static_cast<qint64>(n) + 1);
    }
    // Notes and marks are text too, so they are skipped along with the names; the painter is
    // restored on this path as well.
    if (!withText) {
        painter.restore();
        return;
    }

    painter.setPen(kInk);
    for (const qint32 i : lines) {
        const ChartLayout::Line& line = layout.lines()[i];
        const QString note = line.note();
        if (note.isEmpty()) {
            continue;
        }
        // The note of an upright line is drawn as a column to the line's left, centred on its
        // middle and 3 units clear of the outer stroke. Otherwise it is drawn as a line, centred
        // above the line and clear of it.
        if (std::abs(line.line.dx()) < std::abs(line.line.dy())) {
            // Down the left of a leftward chart's marriage line.
            const double length = style.mark.columnLength(note);
            style.mark.drawColumn(
                painter, line.line.center() - QPointF(half + 3 + style.mark.em() / 2, length / 2),
                note);
        } else {
            const double width = style.mark.lineWidth(note);
            style.mark.drawLine(
                painter, line.line.center() - QPointF(width / 2, half + 3 + style.mark.em()), note);
        }
    }
    const bool leftward = layout.options().flow == ChartOptions::Flow::Leftward;

    // Each mark gets a grey rounded frame filled white, with its text running down from the top in
    // a leftward chart and across from the top left otherwise.
    for (const qint32 i : layout.marksIn(area)) {
        const ChartLayout::Mark& mark = layout.marks()[i];
        painter.setPen(QPen(kMarkFrame, 1.0));
        painter.setBrush(kPaper);
        painter.drawRoundedRect(mark.rect, 6, 6);
        painter.setPen(kInk);
        if (leftward) {
            style.mark.drawColumn(painter, QPointF(mark.rect.center().x(), mark.rect.top() + 4),
                                  mark.text);
        } else {
            style.mark.drawLine(painter, mark.rect.topLeft() + QPointF(4, 2), mark.text);
        }
    }
    painter.restore();
}

} // namespace chart_painter

#include "chart/chart_painter.h"

#include <QPainter>
#include <QPen>
#include <cmath>

namespace chart_painter {

namespace {

const QColor kInk(0x20, 0x20, 0x20);
const QColor kPaper(Qt::white);
const QColor kSelected(0xff, 0xee, 0x99);
const QColor kMarkFrame(0x80, 0x80, 0x80);
// Device pixels of a name character below which names are not drawn.
constexpr double kSmallestText = 2.5;

void paintBox(QPainter& painter, const ChartStyle& style, bool vertical,
              const ChartLayout::Box& box, bool selected, bool withText) {
    const bool lineage = box.role == ChartLayout::Role::Lineage;
    painter.setPen(QPen(kInk, lineage ? 3.0 : 1.5));
    painter.setBrush(selected ? kSelected : kPaper);
    painter.drawRect(box.rect);
    if (!withText) {
        return;
    }
    painter.setPen(kInk);
    const QRectF inner =
        box.rect.adjusted(style.padding, style.padding, -style.padding, -style.padding);
    if (vertical) {
        const double nameLength = style.name.columnLength(box.name);
        const double top = inner.top() + std::max(0.0, (inner.height() - nameLength) / 2);
        double x = inner.right() - style.name.em() / 2;
        style.name.drawColumn(painter, QPointF(x, top), box.name);
        x -= style.name.em() / 2 + style.columnGap + style.date.em() / 2;
        for (const QString* date : {&box.birth, &box.death}) {
            if (!date->isEmpty()) {
                style.date.drawColumn(painter, QPointF(x, inner.top()), *date);
                x -= style.date.em() + style.columnGap;
            }
        }
        return;
    }
    style.name.drawLine(painter, inner.topLeft(), box.name);
    double y = inner.top() + style.name.em() + 4;
    for (const QString* date : {&box.birth, &box.death}) {
        if (!date->isEmpty()) {
            style.date.drawLine(painter, QPointF(inner.left(), y), *date);
            y += style.date.em() + 4;
        }
    }
}

} // namespace

void paint(QPainter& painter, const ChartLayout& layout, const QRectF& area,
           std::optional<FamilyGraph::PersonId> selected) {
    const ChartStyle& style = layout.style();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const QPen single(kInk, 2.0, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(single);
    const double half = style.doubleLineGap / 2;
    for (const qint32 i : layout.linesIn(area)) {
        const ChartLayout::Line& line = layout.lines()[i];
        if (line.doubled) {
            painter.drawLine(line.line.translated(0, -half));
            painter.drawLine(line.line.translated(0, half));
        } else {
            painter.drawLine(line.line);
        }
    }

    const bool vertical = layout.options().verticalNames;
    // Text too small to read is left out: a whole large chart on screen draws its shape fast.
    const double pixelsPerUnit =
        std::hypot(painter.worldTransform().m11(), painter.worldTransform().m12());
    const bool withText = style.name.em() * pixelsPerUnit >= kSmallestText;
    for (const qint32 i : layout.boxesIn(area)) {
        const ChartLayout::Box& box = layout.boxes()[i];
        paintBox(painter, style, vertical, box, selected && *selected == box.person, withText);
    }
    if (!withText) {
        painter.restore();
        return;
    }

    for (const qint32 i : layout.marksIn(area)) {
        const ChartLayout::Mark& mark = layout.marks()[i];
        painter.setPen(QPen(kMarkFrame, 1.0));
        painter.setBrush(kPaper);
        painter.drawRoundedRect(mark.rect, 6, 6);
        painter.setPen(kInk);
        style.mark.drawLine(painter, mark.rect.topLeft() + QPointF(4, 2), mark.text);
    }
    painter.restore();
}

} // namespace chart_painter

/*
 * Draws a relationship path as fixed-size boxes in rows, as many per row as the width allows, with
 * arrows from each box to the next. boxesPerRow and boxAt are used by both heightForWidth and
 * paintEvent, so the height a layout grants matches the boxes painted. setSteps stores the steps,
 * builds the accessible description from them and asks for a new layout and paint.
 */
#include "ui/details/relationship_path_view.h"

#include "ui/shared/fonts.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// Box sizes, gaps and margin are in pixels.
constexpr int kBoxWidth = 104;
constexpr int kBoxHeight = 52;
constexpr int kGap = 28; // room for the arrow between two boxes
constexpr int kRowGap = 16;
constexpr int kMargin = 6;

} // namespace

RelationshipPathView::RelationshipPathView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("relationshipPath"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void RelationshipPathView::setSteps(QList<Step> steps) {
    steps_ = std::move(steps);
    QStringList spoken;
    for (const Step& step : steps_) {
        // Each step is spoken as its term and name, and the steps are joined for screen readers.
        spoken.append(step.term + QLatin1Char(' ') + step.name);
    }
    setAccessibleName(QStringLiteral("道筋"));
    setAccessibleDescription(spoken.join(QStringLiteral("、")));
    // The size hint depends on the step count, so the layout must ask again.
    updateGeometry();
    update();
}

int RelationshipPathView::boxesPerRow(int width) const {
    // n boxes need 2 margins, n boxes and n - 1 gaps; solving for n gives this. Width 400 gives
    // (400 - 12 + 28) / 132 = 3. There is always at least one box, even when the width is too
    // narrow.
    return std::max(1, (width - 2 * kMargin + kGap) / (kBoxWidth + kGap));
}

QRect RelationshipPathView::boxAt(int index, int perRow) const {
    // Boxes are placed row by row, left to right.
    const int row = index / perRow;
    const int column = index % perRow;
    return {kMargin + column * (kBoxWidth + kGap), kMargin + row * (kBoxHeight + kRowGap),
            kBoxWidth, kBoxHeight};
}

QSize RelationshipPathView::sizeHint() const {
    // An empty path is sized as one box; the width hint fits every box in a single row.
    const auto count = static_cast<int>(std::max<qsizetype>(1, steps_.size()));
    return {2 * kMargin + count * kBoxWidth + (count - 1) * kGap, heightForWidth(width())};
}

QSize RelationshipPathView::minimumSizeHint() const {
    return {2 * kMargin + kBoxWidth, 2 * kMargin + kBoxHeight};
}

int RelationshipPathView::heightForWidth(int width) const {
    const auto count = static_cast<int>(std::max<qsizetype>(1, steps_.size()));
    // Rounds up: 5 steps at 3 per row make 2 rows, 12 + 104 + 16 = 132 pixels high.
    const int rows = (count + boxesPerRow(width) - 1) / boxesPerRow(width);
    return 2 * kMargin + rows * kBoxHeight + (rows - 1) * kRowGap;
}

void RelationshipPathView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int perRow = boxesPerRow(width());
    const QPalette& colours = palette();
    const QFont termFont = gothicFont(11, true);
    const QFont nameFont = gothicFont(9);
    for (int i = 0; i < steps_.size(); ++i) {
        const QRect box = boxAt(i, perRow);
        // The first and last persons get a thicker border and the AlternateBase fill.
        const bool ends = i == 0 || i == steps_.size() - 1;
        painter.setPen(QPen(colours.color(QPalette::WindowText), ends ? 2 : 1));
        painter.setBrush(ends ? colours.color(QPalette::AlternateBase)
                              : colours.color(QPalette::Base));
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 6, 6);
        painter.setPen(colours.color(QPalette::Text));
        painter.setFont(termFont);
        // The term takes the upper half of the box and the name the lower half, each cut with an
        // ellipsis if too long.
        const QRect termArea(box.left() + 4, box.top() + 4, box.width() - 8, box.height() / 2 - 4);
        painter.drawText(
            termArea, Qt::AlignCenter,
            painter.fontMetrics().elidedText(steps_[i].term, Qt::ElideRight, termArea.width()));
        painter.setFont(nameFont);
        const QRect nameArea(box.left() + 4, box.center().y(), box.width() - 8,
                             box.height() / 2 - 4);
        painter.drawText(
            nameArea, Qt::AlignCenter,
            painter.fontMetrics().elidedText(steps_[i].name, Qt::ElideRight, nameArea.width()));
        if (i + 1 < steps_.size()) {
            const QRect next = boxAt(i + 1, perRow);
            painter.setPen(QPen(colours.color(QPalette::WindowText), 1.5));
            // Along the row, or down to the start of the next one.
            const QPointF from = next.top() == box.top()
                                     ? QPointF(box.right() + 3, box.center().y())
                                     : QPointF(box.center().x(), box.bottom() + 2);
            const QPointF to = next.top() == box.top() ? QPointF(next.left() - 3, next.center().y())
                                                       : QPointF(next.center().x(), next.top() - 2);
            QPainterPath line(from);
            if (next.top() != box.top()) {
                const qreal middle = (box.bottom() + next.top()) / 2.0;
                line.lineTo(from.x(), middle);
                line.lineTo(to.x(), middle);
            }
            line.lineTo(to);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(line);
            // A point at 97 percent along the path gives the direction of its last stretch; the
            // two 7-pixel wings turn 28 degrees either side of it, so the head points down on a
            // wrapped arrow.
            const QPointF back = line.pointAtPercent(0.97);
            const QLineF tail(to, back);
            QLineF wing1 = tail;
            wing1.setLength(7);
            wing1.setAngle(tail.angle() + 28);
            QLineF wing2 = tail;
            wing2.setLength(7);
            wing2.setAngle(tail.angle() - 28);
            painter.drawLine(wing1);
            painter.drawLine(wing2);
        }
    }
}

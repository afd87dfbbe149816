/*
 * Paints a fixed backdrop: a vertical colour gradient, a centred title with a light offset shadow,
 * and a three-generation family chart. Every position is a constant fraction of the width or
 * height, mapped through a small lambda, so the picture stretches with any resize. All connecting
 * lines are drawn before any person, so each disc covers the line ends beneath it.
 */
#include "ui/menu/menu_window.h"

#include "ui/shared/fonts.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <array>

namespace {

// The family-tree motif, in fractions of the window: a couple, their three children and
// five grandchildren, joined by the lines of a genealogy chart.
constexpr double kCoupleRow = 0.42;
constexpr double kChildRow = 0.62;
constexpr double kGrandchildRow = 0.82;
constexpr std::array<double, 2> kCouple = {0.45, 0.55};
constexpr std::array<double, 3> kChildren = {0.28, 0.50, 0.72};
// One grandchild group: parent picks an entry of kChildren, and only the first count x positions
// in children are drawn.
struct Family {
    int parent; // index into kChildren
    std::array<double, 3> children;
    int count;
};
// The first group hangs from the left child with two grandchildren. The second hangs from the
// right child with three.
constexpr std::array<Family, 2> kGrandchildren = {
    {{0, {0.20, 0.36, 0.0}, 2}, {2, {0.62, 0.72, 0.82}, 3}}};

const QColor kLineColour(0x6b, 0x4f, 0x2e);

// The disc's gradient runs from a lighter tint at a focus up and left of centre to the full colour
// at 1.4 radii. Its outline is a sixth of the radius wide. A translucent white head and shoulders
// go on top.
void drawPerson(QPainter& painter, QPointF centre, double radius, const QColor& colour) {
    QRadialGradient fill(centre - QPointF(radius / 3, radius / 3), radius * 1.4);
    fill.setColorAt(0, colour.lighter(150));
    fill.setColorAt(1, colour);
    painter.setPen(QPen(kLineColour, radius / 6));
    painter.setBrush(fill);
    painter.drawEllipse(centre, radius, radius);
    // Head and shoulders.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawEllipse(centre - QPointF(0, radius * 0.28), radius * 0.26, radius * 0.26);
    QPainterPath shoulders;
    shoulders.moveTo(centre + QPointF(-radius * 0.5, radius * 0.55));
    shoulders.cubicTo(centre + QPointF(-radius * 0.45, radius * 0.05),
                      centre + QPointF(radius * 0.45, radius * 0.05),
                      centre + QPointF(radius * 0.5, radius * 0.55));
    shoulders.closeSubpath();
    painter.drawPath(shoulders);
}

// A line down from the parent, a bar over the children and a line down to each child.
void drawDescent(QPainter& painter, QPointF from, double barY, const QList<QPointF>& children) {
    painter.drawLine(from, QPointF(from.x(), barY));
    // The bar starts from the parent's x so it always meets the drop line. For example, the
    // couple's midpoint 0.5 over children at 0.28 to 0.72 gives a bar from 0.28 to 0.72, and the
    // parent at 0.28 over 0.20 and 0.36 gives 0.20 to 0.36.
    double left = from.x();
    double right = from.x();
    for (const QPointF& child : children) {
        left = std::min(left, child.x());
        right = std::max(right, child.x());
        painter.drawLine(QPointF(child.x(), barY), child);
    }
    painter.drawLine(QPointF(left, barY), QPointF(right, barY));
}

} // namespace

BackdropWindow::BackdropWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form_Back"));
    setWindowTitle(QStringLiteral("ケイフナ"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(480, 320);
    resize(1024, 700);
}

void BackdropWindow::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();

    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(0xd6, 0xe6, 0xf5));
    sky.setColorAt(0.65, QColor(0xf4, 0xf0, 0xe2));
    sky.setColorAt(1, QColor(0xe3, 0xd5, 0xb0));
    painter.fillRect(rect(), sky);

    // The title, with a soft light shadow.
    QFont titleFont = minchoFont(10, true);
    // 12 percent of the height, never below 24 pixels; at the starting 700 pixels this is 84.
    titleFont.setPixelSize(std::max(24, static_cast<int>(h * 0.12)));
    painter.setFont(titleFont);
    const QString title = QStringLiteral("ケイフナ");
    const QRectF titleRect(0, h * 0.06, w, h * 0.2);
    painter.setPen(QColor(255, 255, 255, 200));
    painter.drawText(titleRect.translated(3, 3), Qt::AlignCenter, title);
    painter.setPen(QColor(0x2a, 0x3d, 0x5c));
    painter.drawText(titleRect, Qt::AlignCenter, title);

    const auto at = [w, h](double x, double y) { return QPointF(x * w, y * h); };
    const double radius = std::min(w, h) * 0.04;
    // Each bar sits this far below its parents' row, halfway to the next row. At 700 pixels high
    // this is (0.62 − 0.42) × 700 / 2 = 70.
    const double halfGap = (kChildRow - kCoupleRow) * h / 2;

    // Lines first, persons over them.
    painter.setPen(QPen(kLineColour, std::max(1.5, radius / 8), Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    const QPointF husband = at(kCouple[0], kCoupleRow);
    const QPointF wife = at(kCouple[1], kCoupleRow);
    const double spacing = radius / 5;
    // Two lines, spacing above and below the centres, join the husband's disc edge to the wife's.
    painter.drawLine(husband + QPointF(radius, -spacing), wife + QPointF(-radius, -spacing));
    painter.drawLine(husband + QPointF(radius, spacing), wife + QPointF(-radius, spacing));
    QList<QPointF> children;
    for (const double x : kChildren) {
        children.append(at(x, kChildRow));
    }
    // The descent starts on the lower of the two lines, midway between the spouses.
    drawDescent(painter, (husband + wife) / 2 + QPointF(0, spacing), kCoupleRow * h + halfGap,
                children);
    QList<QPointF> grandchildren;
    for (const Family& family : kGrandchildren) {
        QList<QPointF> ofFamily;
        for (int i = 0; i < family.count; ++i) {
            ofFamily.append(at(family.children[i], kGrandchildRow));
        }
        drawDescent(painter, children[family.parent], kChildRow * h + halfGap, ofFamily);
        grandchildren += ofFamily;
    }

    // The generations differ in size: 0.85 radius for grandchildren, 1 for children and 1.1 for
    // the couple.
    for (const QPointF& grandchild : grandchildren) {
        drawPerson(painter, grandchild, radius * 0.85, QColor(0x8f, 0xb8, 0x7a));
    }
    for (const QPointF& child : children) {
        drawPerson(painter, child, radius, QColor(0xc9, 0x9a, 0x5b));
    }
    drawPerson(painter, husband, radius * 1.1, QColor(0x5f, 0x86, 0xb8));
    drawPerson(painter, wife, radius * 1.1, QColor(0xc0, 0x6f, 0x7e));
}

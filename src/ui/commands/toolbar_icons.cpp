/*
 * Draws the toolbar's icons in code rather than loading image files. toolbarIcon looks the key up
 * in a fixed table of drawing functions. render then paints the chosen function onto a transparent
 * pixmap scaled up from the 24-unit grid, once at 1× and once at 2×. Every drawing function works
 * only in grid units and sets its own pen and brush, since each render starts a fresh painter.
 * Outlines use iconInk(), so their colour follows that shared helper.
 */
#include "ui/commands/toolbar_icons.h"

#include "ui/shared/icon_ink.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

// Every picture is drawn on a 24×24 grid and rendered at 1× and 2×.
constexpr int kGrid = 24;

using Drawing = std::function<void(QPainter&)>;

const QColor kPerson(70, 110, 170);
const QColor kGreen(30, 140, 60);
const QColor kRed(200, 30, 30);
const QColor kBlue(40, 90, 190);
const QColor kBrown(140, 90, 40);
const QColor kSheetGreen(33, 115, 70);

// Every stroke here goes through this pen, so line ends and corners come out rounded; the width is
// in grid units and doubles in the 2× render.
QPen pen(const QColor& color, qreal width) {
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A head of radius 4 at (9, 6.5) over a body closed by two curves that rise from (1.5, 21.5) to a
// shoulder line at y 12 and fall to (16.5, 21.5). The figure keeps to the left, so drawBadge can
// overlap its lower right.
void drawPerson(QPainter& p) {
    p.setPen(pen(iconInk(), 1));
    p.setBrush(kPerson);
    p.drawEllipse(QPointF(9, 6.5), 4, 4);
    QPainterPath body;
    body.moveTo(1.5, 21.5);
    body.cubicTo(1.5, 14, 5, 12, 9, 12);
    body.cubicTo(13, 12, 16.5, 14, 16.5, 21.5);
    body.closeSubpath();
    p.drawPath(body);
}

// A round badge in the lower right corner, holding a plus or a cross.
void drawBadge(QPainter& p, const QColor& color, bool cross) {
    // The white rim sets the disc off from the person under it; centred at (18, 17) with radius
    // 5.5, it spans 12.5 to 23.5 and stays inside the grid.
    p.setPen(pen(Qt::white, 1));
    p.setBrush(color);
    p.drawEllipse(QPointF(18, 17), 5.5, 5.5);
    p.setPen(pen(Qt::white, 2));
    if (cross) {
        // The cross joins opposite corners of a 5-unit square centred on (18, 17).
        p.drawLine(QPointF(15.5, 14.5), QPointF(20.5, 19.5));
        p.drawLine(QPointF(20.5, 14.5), QPointF(15.5, 19.5));
    } else {
        // The plus reaches 3.2 units each way from the centre (18, 17).
        p.drawLine(QPointF(18, 13.8), QPointF(18, 20.2));
        p.drawLine(QPointF(14.8, 17), QPointF(21.2, 17));
    }
}

void drawNew(QPainter& p) {
    // The person comes first so the badge paints over it.
    drawPerson(p);
    drawBadge(p, kGreen, false);
}

void drawDelete(QPainter& p) {
    drawPerson(p);
    drawBadge(p, kRed, true);
}

void drawPrinter(QPainter& p) {
    // Order matters: the paper goes in before the body, which hides its lower unit (7.5 to 9.5 of
    // 2.5 to 9.5 overlaps 8.5). The printed sheet comes after the body, so it lies in front of the
    // body's lower part.
    p.setPen(pen(iconInk(), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 2.5, 11, 7)); // paper going in
    p.setBrush(QColor(150, 150, 160));
    p.drawRoundedRect(QRectF(2.5, 8.5, 19, 9), 1.5, 1.5); // body
    p.setBrush(kGreen);
    // The lamp is a filled dot with no outline.
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(18.5, 11.5), 1, 1); // power lamp
    p.setPen(pen(iconInk(), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6.5, 14.5, 11, 7)); // printed sheet
    // Two grey strokes stand for print; the second is shorter.
    p.setPen(pen(QColor(120, 120, 120), 1));
    p.drawLine(QPointF(8.5, 17), QPointF(15.5, 17));
    p.drawLine(QPointF(8.5, 19.5), QPointF(13.5, 19.5));
}

// A clipboard with a list ticked off.
void drawFamilyCheck(QPainter& p) {
    // The board is drawn first, then the sheet, then the clip. The clip, from y 1.5 to 5.5, sits
    // over the board's top edge at 3.5 but ends before the sheet at 6.5.
    p.setPen(pen(iconInk(), 1));
    p.setBrush(QColor(205, 170, 120));
    p.drawRoundedRect(QRectF(3.5, 3.5, 17, 19), 1.5, 1.5); // board
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 6.5, 13, 14)); // sheet
    p.setBrush(QColor(150, 150, 160));
    p.drawRoundedRect(QRectF(8.5, 1.5, 7, 4), 1, 1); // clip
    p.setPen(pen(QColor(120, 120, 120), 1));
    // Three text lines on the right of the sheet; the marks go to their left at the same heights.
    for (qreal y : {10.0, 14.0, 18.0}) {
        p.drawLine(QPointF(11.5, y), QPointF(16.5, y));
    }
    p.setPen(pen(kGreen, 1.8));
    // A tick is a short stroke down and right, then a longer one up. At y 10 it runs (7, 10) to
    // (8.3, 11.3) to (10.3, 8.5).
    for (qreal y : {10.0, 14.0}) {
        p.drawLine(QPointF(7, y), QPointF(8.3, y + 1.3));
        p.drawLine(QPointF(8.3, y + 1.3), QPointF(10.3, y - 1.5));
    }
    // The third line gets a cross instead of a tick, centred near (8.6, 18.2).
    p.setPen(pen(kRed, 1.8));
    p.drawLine(QPointF(7.2, 16.8), QPointF(10, 19.6));
    p.drawLine(QPointF(10, 16.8), QPointF(7.2, 19.6));
}

void drawMagnifier(QPainter& p) {
    // The handle is drawn before the lens, so the lens covers its inner end: the lens edge reaches
    // about 14.1 along the diagonal, past the handle's start at 15 minus its round cap.
    p.setPen(pen(kBrown, 4));
    p.drawLine(QPointF(15, 15), QPointF(21, 21));
    p.setPen(pen(iconInk(), 2));
    p.setBrush(QColor(200, 225, 250));
    p.drawEllipse(QPointF(9.5, 9.5), 6.5, 6.5);
    p.setPen(pen(Qt::white, 1.5));
    // Qt measures arcs in sixteenths of a degree, so this starts at 100° and sweeps 70°
    // counter-clockwise across the lens's upper left.
    p.drawArc(QRectF(6, 6, 7, 7), 100 * 16, 70 * 16); // glint
}

// One arrow along a diagonal, from `from` to `to`, with its head at `to`.
void drawDiagonalArrow(QPainter& p, QPointF from, QPointF to) {
    // dx and dy step from the tip back toward the tail, one unit per axis. The shaft stops 2 units
    // short on each axis so its cap does not poke past the tip. The head is a right triangle with
    // legs of 5. Example: (18, 18) to (22.5, 22.5) gives a shaft ending at (20.5, 20.5) and a head
    // at (22.5, 22.5), (17.5, 22.5), (22.5, 17.5).
    const qreal dx = to.x() > from.x() ? -1 : 1;
    const qreal dy = to.y() > from.y() ? -1 : 1;
    p.drawLine(from, QPointF(to.x() + 2 * dx, to.y() + 2 * dy));
    QPolygonF head;
    head << to << QPointF(to.x() + 5 * dx, to.y()) << QPointF(to.x(), to.y() + 5 * dy);
    p.drawPolygon(head);
}

// A screen with four arrows to or from its corners.
void drawArrows(QPainter& p, bool outward) {
    // Outward gives a larger screen with arrows running from 1.5 beyond its corners out to 10.5
    // from the centre. Inward gives a smaller screen with arrows running from 22.5 in to 16.
    const qreal half = outward ? 4.5 : 2.5; // half the side of the screen in the middle
    p.setPen(pen(iconInk(), 1));
    p.setBrush(QColor(235, 240, 250));
    p.drawRect(QRectF(12 - half, 12 - half, 2 * half, 2 * half));
    p.setPen(pen(kBlue, 1.8));
    p.setBrush(kBlue);
    // The corner signs pick a quadrant each, so one formula serves all four arrows.
    for (const QPointF corner : {QPointF(-1, -1), QPointF(1, -1), QPointF(1, 1), QPointF(-1, 1)}) {
        const QPointF nearScreen(12 + corner.x() * (half + 1.5), 12 + corner.y() * (half + 1.5));
        const QPointF nearEdge(12 + corner.x() * 10.5, 12 + corner.y() * 10.5);
        if (outward) {
            drawDiagonalArrow(p, nearScreen, nearEdge);
        } else {
            drawDiagonalArrow(p, nearEdge, nearScreen);
        }
    }
}

void drawSizeFull(QPainter& p) {
    drawArrows(p, true);
}
void drawSizeMin(QPainter& p) {
    drawArrows(p, false);
}

void drawSheet(QPainter& p) {
    p.setPen(pen(kSheetGreen, 1));
    p.setBrush(Qt::white);
    // The outline goes first; the header row and the label column are then filled without a pen,
    // and the grid lines start at their inner edges (x 7.5, y 7.5).
    p.drawRect(QRectF(2.5, 3.5, 19, 17));
    p.setPen(Qt::NoPen);
    p.setBrush(kSheetGreen);
    p.drawRect(QRectF(2.5, 3.5, 19, 4)); // header row
    p.drawRect(QRectF(2.5, 3.5, 5, 17)); // label column
    p.setPen(pen(kSheetGreen, 1));
    for (qreal y : {11.5, 15.5}) {
        p.drawLine(QPointF(7.5, y), QPointF(21.5, y));
    }
    for (qreal x : {12.5, 17.0}) {
        p.drawLine(QPointF(x, 7.5), QPointF(x, 20.5));
    }
}

void drawDoor(QPainter& p) {
    p.setPen(pen(iconInk(), 1));
    p.setBrush(QColor(60, 60, 70));
    // The dark frame shows through on the right, where the leaf, hinged on the left edge, stops at
    // x 14.5.
    p.drawRect(QRectF(5.5, 2.5, 13, 19)); // the frame, dark inside
    QPolygonF leaf;                       // the door swung half open
    leaf << QPointF(5.5, 2.5) << QPointF(14.5, 4.5) << QPointF(14.5, 22.5) << QPointF(5.5, 21.5);
    p.setBrush(kBrown);
    p.drawPolygon(leaf);
    p.setBrush(QColor(240, 200, 60));
    p.drawEllipse(QPointF(12.5, 13), 1.2, 1.2); // knob
}

void drawHouse(QPainter& p) {
    p.setPen(pen(iconInk(), 1));
    p.setBrush(QColor(245, 230, 200));
    // The walls go first so the roof, whose base is at 12.5, covers their top unit.
    p.drawRect(QRectF(5.5, 11.5, 13, 10)); // walls
    QPolygonF roof;
    roof << QPointF(1.5, 12.5) << QPointF(12, 2.5) << QPointF(22.5, 12.5);
    p.setBrush(kRed);
    p.drawPolygon(roof);
    p.setBrush(kBrown);
    p.drawRect(QRectF(10, 15.5, 4, 6)); // door
}

// A blue disc with a white question mark.
void drawQuestion(QPainter& p, QPointF centre, qreal radius) {
    p.setPen(pen(Qt::white, 1));
    p.setBrush(kBlue);
    p.drawEllipse(centre, radius, radius);
    // Every length of the mark is scaled by s. drawHelp's radius of 10.5 gives s 1.05;
    // drawTreeHelp's 7 gives s 0.7, a stroke of 1.82 and a dot of radius 1.05.
    const qreal s = radius / 10.0; // the mark is designed for radius 10
    const qreal x = centre.x();
    const qreal y = centre.y();
    QPainterPath mark;
    // A curve over the top from left to right, then down to a stem ending 2.8s below the centre;
    // the dot sits 6.2s below it.
    mark.moveTo(x - 3.5 * s, y - 3 * s);
    mark.cubicTo(x - 3.5 * s, y - 7.5 * s, x + 3.8 * s, y - 7.5 * s, x + 3.8 * s, y - 3 * s);
    mark.cubicTo(x + 3.8 * s, y + 0.2 * s, x, y - 0.2 * s, x, y + 2.8 * s);
    p.setPen(pen(Qt::white, 2.6 * s));
    p.setBrush(Qt::NoBrush);
    p.drawPath(mark);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(x, y + 6.2 * s), 1.5 * s, 1.5 * s);
}

void drawHelp(QPainter& p) {
    drawQuestion(p, QPointF(12, 12), 10.5);
}

void drawTreeHelp(QPainter& p) {
    // A small family tree: one parent, two children.
    p.setPen(pen(iconInk(), 1.2));
    p.drawLine(QPointF(6, 5), QPointF(6, 10));
    p.drawLine(QPointF(2.5, 10), QPointF(9.5, 10));
    p.drawLine(QPointF(2.5, 10), QPointF(2.5, 14));
    p.drawLine(QPointF(9.5, 10), QPointF(9.5, 14));
    p.setPen(pen(iconInk(), 1));
    p.setBrush(kGreen);
    p.drawRect(QRectF(3.5, 1.5, 5, 4));
    p.drawRect(QRectF(0.5, 14.5, 4, 4));
    p.drawRect(QRectF(7.5, 14.5, 4, 4));
    // The disc spans x 10 to 24 and overlaps the right child's box, which ends at 11.5; it is
    // drawn last so it stays on top.
    drawQuestion(p, QPointF(17, 15), 7);
}

void drawLargeIcons(QPainter& p) {
    p.setPen(pen(iconInk(), 1));
    p.setBrush(kPerson);
    // Four 8-unit squares in a 2×2 grid with gaps of 3.
    for (qreal x : {2.5, 13.5}) {
        for (qreal y : {2.5, 13.5}) {
            p.drawRect(QRectF(x, y, 8, 8));
        }
    }
}

void drawSmallIcons(QPainter& p) {
    // Nine 4-unit squares in a 3×3 grid, with no outline.
    p.setPen(Qt::NoPen);
    p.setBrush(kPerson);
    for (qreal x : {2.0, 10.0, 18.0}) {
        for (qreal y : {3.0, 10.0, 17.0}) {
            p.drawRect(QRectF(x, y, 4, 4));
        }
    }
}

void drawList(QPainter& p) {
    for (qreal x : {1.0, 13.0}) {
        for (qreal y : {3.0, 10.0, 17.0}) {
            // The pen is switched for each row because the square is filled without one and the
            // line beside it needs one.
            p.setPen(Qt::NoPen);
            p.setBrush(kPerson);
            p.drawRect(QRectF(x, y, 4, 4));
            p.setPen(pen(iconInk(), 1.5));
            p.drawLine(QPointF(x + 6, y + 2), QPointF(x + 10, y + 2));
        }
    }
}

void drawDetails(QPainter& p) {
    p.setPen(pen(iconInk(), 1));
    p.setBrush(QColor(210, 215, 225));
    p.drawRect(QRectF(1.5, 2.5, 21, 4)); // column headers
    // The header's divider at 11.5 matches the two text strokes of each row, which sit left and
    // right of it.
    p.drawLine(QPointF(11.5, 2.5), QPointF(11.5, 6.5));
    for (qreal y : {9.0, 14.0, 19.0}) {
        p.setPen(Qt::NoPen);
        p.setBrush(kPerson);
        p.drawRect(QRectF(2, y, 4, 4));
        p.setPen(pen(iconInk(), 1.5));
        p.drawLine(QPointF(7.5, y + 2), QPointF(10, y + 2));
        p.drawLine(QPointF(13, y + 2), QPointF(21.5, y + 2));
    }
}

Drawing drawingFor(const QString& key) {
    // The search is linear and compares each name exactly, so "Size" and "Size_min", or "END" and
    // "END1", never match each other. An unknown key yields an empty function.
    static const std::pair<const char*, void (*)(QPainter&)> drawings[] = {
        {"New", drawNew},
        {"Dele", drawDelete},
        {"print", drawPrinter},
        {"FamilyCheck", drawFamilyCheck},
        {"Search", drawMagnifier},
        {"Size", drawSizeFull},
        {"Size_min", drawSizeMin},
        {"Excel", drawSheet},
        {"END1", drawDoor},
        {"END", drawHouse},
        {"sousa", drawTreeHelp},
        {"Help", drawHelp},
        {"ViewLarge", drawLargeIcons},
        {"ViewSmall", drawSmallIcons},
        {"ViewList", drawList},
        {"ViewDetails", drawDetails},
    };
    for (const auto& [name, draw] : drawings) {
        if (key == QLatin1String(name)) {
            return draw;
        }
    }
    return {};
}

QPixmap render(const Drawing& draw, int scale) {
    // A 2× pixmap is 48 pixels square. It is filled transparent because a new QPixmap's contents
    // are undefined.
    QPixmap pixmap(kGrid * scale, kGrid * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling the painter lets every drawing keep to grid units.
    painter.scale(scale, scale);
    draw(painter);
    // The painter is ended so painting is finished before the pixmap is returned.
    painter.end();
    return pixmap;
}

} // namespace

// An unknown key gives a null icon. Otherwise the icon holds both sizes, and QIcon picks the one
// that suits the size asked of it.
QIcon toolbarIcon(const QString& key) {
    const Drawing draw = drawingFor(key);
    if (!draw) {
        return {};
    }
    QIcon icon;
    icon.addPixmap(render(draw, 1));
    icon.addPixmap(render(draw, 2));
    return icon;
}

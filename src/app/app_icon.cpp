/*
 * Paints the program's icon with QPainter in a fixed 256-unit square scaled to the requested pixel
 * size, and gathers several painted sizes into one QIcon. paintAppIcon draws the rounded frame,
 * then the connecting lines, then the circles, and appIcon calls it once per size.
 */
#include "app/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <array>

namespace {
// In the 256-unit square of desktop/keifuna.svg.
constexpr double kUnits = 256;
const QColor kBackground(0xf6, 0xea, 0xcf);
const QColor kBorder(0x8a, 0x63, 0x32);
const QColor kLine(0x6b, 0x4f, 0x2e);
const QColor kParent(0xc0, 0x39, 0x2b);
const QColor kChild(0x2e, 0x6d, 0xa4);
constexpr std::array<double, 3> kChildX = {64, 128, 192};
} // namespace

QImage paintAppIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling by size/256 lets every coordinate below stay in the 256-unit square: at size 32 the
    // factor is 0.125, so the 240-unit frame becomes 30 pixels.
    painter.scale(size / kUnits, size / kUnits);

    painter.setPen(QPen(kBorder, 8));
    painter.setBrush(kBackground);
    painter.drawRoundedRect(QRectF(8, 8, 240, 240), 40, 40);

    // Parent down to the bar, the bar over the children, a line down to each child.
    painter.setPen(QPen(kLine, 12, Qt::SolidLine, Qt::SquareCap));
    painter.drawLine(QPointF(128, 80), QPointF(128, 128));
    painter.drawLine(QPointF(64, 128), QPointF(192, 128));
    for (const double x : kChildX) {
        painter.drawLine(QPointF(x, 128), QPointF(x, 160));
    }

    // The circles come after the lines so their fill hides the line ends. The parent circle
    // reaches down to 98, past the line start at 80, and the child circles reach up to 158, above
    // the capped line end at 166.
    painter.setPen(QPen(kLine, 8));
    painter.setBrush(kParent);
    painter.drawEllipse(QPointF(128, 68), 30, 30);
    painter.setBrush(kChild);
    for (const double x : kChildX) {
        painter.drawEllipse(QPointF(x, 184), 26, 26);
    }
    return image;
}

QIcon appIcon() {
    QIcon icon;
    // Each size is painted on its own rather than scaled from one image, so small sizes get their
    // own antialiasing.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(QPixmap::fromImage(paintAppIcon(size)));
    }
    return icon;
}

/*
 * Draws the tree-node icons at run time and caches them by number, so each is painted once and
 * then shared.
 */
#include "tree/node_icons.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>

namespace {

QPixmap personPicture(const QColor& fill, const QColor& outline) {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half-pixel coordinates put the one-pixel antialiased outline on pixel centres, keeping the
    // edges sharp in the 16 by 16 picture.
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(5, 1.5, 6, 6));                // head
    painter.drawRoundedRect(QRectF(2.5, 8.5, 11, 6.5), 3, 3); // shoulders
    return picture;
}

QPixmap openFamilyPicture() {
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(120, 80, 20), 1));
    painter.setBrush(QColor(240, 200, 90));
    painter.drawRect(QRectF(1.5, 4.5, 13, 9));
    painter.setBrush(QColor(250, 225, 140));
    painter.drawPolygon(
        QPolygonF({QPointF(1.5, 13.5), QPointF(4.5, 7.5), QPointF(15, 7.5), QPointF(12.5, 13.5)}));
    return picture;
}

} // namespace

QIcon nodeIcon(int number) {
    // Each number is drawn on its first call only; later calls return the stored icon.
    static QHash<int, QIcon> cache;
    const auto found = cache.constFind(number);
    if (found != cache.constEnd()) {
        return found.value();
    }
    QIcon icon;
    switch (number) {
    case 1:
        icon = QIcon(personPicture(QColor(90, 150, 220), QColor(30, 70, 130)));
        break;
    case 2:
        icon = QIcon(openFamilyPicture());
        break;
    case 4:
        icon = QIcon(personPicture(QColor(235, 30, 30), QColor(140, 0, 0)));
        break;
    // Any other number, 0 included, gives an empty icon, which is cached in the same way.
    default:
        break;
    }
    cache.insert(number, icon);
    return icon;
}

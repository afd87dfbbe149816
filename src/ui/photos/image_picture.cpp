/*
 * Holds one image and paints it stretched over the whole widget, repainting on each setImage; a
 * left-button double-click emits doubleClicked.
 */
#include "ui/photos/image_picture.h"

#include <QMouseEvent>
#include <QPainter>

ImagePicture::ImagePicture(QWidget* parent) : QWidget(parent) {}

void ImagePicture::setImage(const QImage& image) {
    image_ = image;
    update();
}

void ImagePicture::paintEvent(QPaintEvent* event) {
    if (image_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Only the exposed part is drawn, so a zoomed picture much larger than its view stays cheap.
    const QRectF target = rect();
    const QRectF exposed = QRectF(event->rect()) & target;
    // Example: a 100x50 image on a 400x200 widget gives sx = sy = 0.25, so the exposed rect (40,
    // 20, 80, 40) draws source (10, 5, 20, 10).
    const double sx = image_.width() / target.width();
    const double sy = image_.height() / target.height();
    const QRectF source(exposed.x() * sx, exposed.y() * sy, exposed.width() * sx,
                        exposed.height() * sy);
    painter.drawImage(exposed, image_, source);
}

void ImagePicture::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Q_EMIT doubleClicked();
    }
}

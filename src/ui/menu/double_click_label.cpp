/*
 * Emits doubleClicked for a left-button double-click and consumes the event; double-clicks with
 * any other button get QLabel's own handling.
 */
#include "ui/menu/double_click_label.h"

#include <QMouseEvent>

void DoubleClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Q_EMIT doubleClicked();
        event->accept();
        return;
    }
    QLabel::mouseDoubleClickEvent(event);
}

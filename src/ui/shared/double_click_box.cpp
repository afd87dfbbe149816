/*
 * A read-only line edit that turns a left double-click into doubleClicked instead of word
 * selection; other buttons keep QLineEdit's handling.
 */
#include "ui/shared/double_click_box.h"

#include <QMouseEvent>

DoubleClickBox::DoubleClickBox(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setReadOnly(true);
    setCursorPosition(0);
}

void DoubleClickBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        event->accept();
        Q_EMIT doubleClicked();
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
}

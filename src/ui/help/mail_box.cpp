#include "ui/help/mail_box.h"

#include <QMouseEvent>

MailBox::MailBox(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setReadOnly(true);
    setCursorPosition(0);
}

void MailBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // A left double-click starts the mail instead of selecting a word of the address.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        Q_EMIT doubleClicked();
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
}

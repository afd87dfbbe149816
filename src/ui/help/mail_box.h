#pragma once

#include <QLineEdit>

// A read-only box that reports double-clicks; the inquiry address uses it to start a mail.
class MailBox : public QLineEdit {
    Q_OBJECT
public:
    explicit MailBox(const QString& text, QWidget* parent = nullptr);

Q_SIGNALS:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

#pragma once

#include <QLineEdit>

// A read-only text box that reports left double-clicks (the inquiry address, the selection
// line) instead of selecting a word.
class DoubleClickBox : public QLineEdit {
    Q_OBJECT
public:
    explicit DoubleClickBox(const QString& text = {}, QWidget* parent = nullptr);

Q_SIGNALS:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};

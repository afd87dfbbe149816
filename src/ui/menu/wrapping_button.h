#pragma once

#include <QPushButton>

// A push button whose caption wraps onto further lines when it is wider than the button,
// as the captions of the backup panel's task buttons are laid out to do.
class WrappingButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent* event) override;
};

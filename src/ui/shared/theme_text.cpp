#include "ui/shared/theme_text.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace theme_text {

namespace {

class ThemeFollower : public QObject {
public:
    ThemeFollower(QWidget* widget, const QColor& onLight, const QColor& onDark)
        : QObject(widget), widget_(widget), onLight_(onLight), onDark_(onDark) {
        widget->installEventFilter(this);
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The desktop switched between a light and a dark theme.
        if (watched == widget_ && event->type() == QEvent::ApplicationPaletteChange) {
            apply();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void apply() {
        // A style sheet, as the widget's own palette would be replaced by the theme's.
        const QColor colour = darkTheme() ? onDark_ : onLight_;
        widget_->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    }

    QWidget* widget_;
    QColor onLight_;
    QColor onDark_;
};

} // namespace

bool darkTheme() {
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void follow(QWidget* widget, const QColor& onLight, const QColor& onDark) {
    new ThemeFollower(widget, onLight, onDark);
}

} // namespace theme_text

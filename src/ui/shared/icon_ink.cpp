/*
 * Light ink when the window background's lightness is below 128, dark otherwise.
 */
#include "ui/shared/icon_ink.h"

#include <QGuiApplication>
#include <QPalette>

QColor iconInk() {
    const bool darkTheme = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    return darkTheme ? QColor(225, 225, 225) : QColor(40, 40, 40);
}

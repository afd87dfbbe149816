#pragma once

#include <QColor>

class QWidget;

// Text colours the program sets itself, each in one tone for a light theme and one for a dark
// one, so that the text stands out from the theme's window and field colours (a contrast of
// 4.5:1 at least) in either.
namespace theme_text {

// The hints' blue.
inline const QColor kHintOnLight(0, 0, 160);
inline const QColor kHintOnDark(150, 190, 255);
// The red of lineage codes and warnings.
inline const QColor kRedOnLight(192, 0, 0);
inline const QColor kRedOnDark(255, 140, 140);

// Whether the application's palette is a dark one.
bool darkTheme();

// Writes `widget`'s text in `onLight` or `onDark` now and again whenever the theme changes.
void follow(QWidget* widget, const QColor& onLight, const QColor& onDark);

} // namespace theme_text

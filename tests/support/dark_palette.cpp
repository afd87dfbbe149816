/*
 * Starts from a default QPalette and sets dark greys for window, field, button and tooltip
 * backgrounds, light grey text, and blue shades for selection and links; roles not set here keep
 * their defaults.
 */
#include "support/dark_palette.h"

QPalette darkDesktopPalette() {
    QPalette dark;
    const QColor window(45, 45, 48);
    const QColor text(230, 230, 230);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    // AlternateBase and Button reuse the window grey, so alternate rows and buttons match the
    // window background.
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Highlight, QColor(38, 79, 120));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(60, 60, 63));
    dark.setColor(QPalette::ToolTipText, text);
    dark.setColor(QPalette::Link, QColor(120, 170, 255));
    dark.setColor(QPalette::LinkVisited, QColor(190, 150, 255));
    return dark;
}

#pragma once

#include <QString>

class QFrame;
class QLabel;
class QRect;
class QToolButton;
class QWidget;

// The look the floating panels over the main window share (registration screen, reorder
// panel, search chooser and search panel), so they stay alike.
namespace panel_chrome {

// A raised panel with a filled background, in the program's gothic face.
void makeFloating(QFrame* panel, const char* objectName);

// The navy title strip by which the caller drags the panel.
QLabel* addTitleStrip(QFrame* panel, const char* objectName, const QString& text,
                      const QRect& where);

// A plain label at a fixed place, left-aligned.
QLabel* addLabel(QWidget* parent, const char* objectName, const QString& text, const QRect& where);

// The "?" icon that asks for the panel's help page.
QToolButton* addHelpIcon(QFrame* panel, const char* objectName, const QRect& where);

} // namespace panel_chrome

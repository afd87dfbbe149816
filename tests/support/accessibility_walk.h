#pragma once

#include <QStringList>

class QWidget;

// Every control below `window` (the window itself included) that a user can reach with the
// mouse or the keyboard and that a screen reader would announce without a name, each as
// "objectName (class)". Controls with only a picture must also carry a tooltip and a
// description. Parts that belong to a control (a view's scroll bars and header, a tab strip's
// arrows) are the control's own and not listed.
QStringList unnamedControls(QWidget* window);

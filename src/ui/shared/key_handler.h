#pragma once

#include <QList>
#include <functional>

class QWidget;

// Runs `action` when one of `keys` (without modifiers) is pressed while `widget` has the
// focus, before the widget's own handling. For keys that a view would otherwise keep for
// itself (Enter, Delete on a list), where a window shortcut never sees them.
void onKeys(QWidget* widget, const QList<int>& keys, const std::function<void()>& action);

#pragma once

#include <functional>

class QKeySequence;
class QWidget;

// A shortcut of `window` (object name `name`, so tests can find it) that runs `action` only
// while the window is enabled: a window waiting for another one takes no keys.
void addWindowShortcut(QWidget* window, const QKeySequence& keys, const char* name,
                       const std::function<void()>& action);

#pragma once

#include <functional>

class QWidget;

// F1 and Escape in a photo window, as the main window has them: F1 opens the window's help
// page, Escape does what the back button in front does. Neither acts while the window is
// disabled.
namespace photo_keys {

void install(QWidget* window, const std::function<void()>& help,
             const std::function<void()>& escape);

} // namespace photo_keys

/*
 * Binds the help-contents key and Escape on a window to the two given callbacks through
 * addWindowShortcut, one shortcut each.
 */
#include "ui/photos/photo_keys.h"

#include "ui/shared/window_shortcut.h"

#include <QKeySequence>

namespace photo_keys {

void install(QWidget* window, const std::function<void()>& help,
             const std::function<void()>& escape) {
    addWindowShortcut(window, QKeySequence::HelpContents, "Key_Help", help);
    addWindowShortcut(window, QKeySequence(Qt::Key_Escape), "Key_Escape", escape);
}

} // namespace photo_keys

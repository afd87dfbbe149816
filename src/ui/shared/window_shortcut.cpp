/*
 * Creates a window-scoped QShortcut owned by the window and named for lookup. Its activation runs
 * the action only while the window is enabled.
 */
#include "ui/shared/window_shortcut.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

void addWindowShortcut(QWidget* window, const QKeySequence& keys, const char* name,
                       const std::function<void()>& action) {
    auto* shortcut = new QShortcut(keys, window);
    shortcut->setObjectName(QLatin1String(name));
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [window, action] {
        if (window->isEnabled()) {
            action();
        }
    });
}

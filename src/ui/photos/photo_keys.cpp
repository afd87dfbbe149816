#include "ui/photos/photo_keys.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace photo_keys {

namespace {

void addShortcut(QWidget* window, const QKeySequence& keys, const char* name,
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

} // namespace

void install(QWidget* window, const std::function<void()>& help,
             const std::function<void()>& escape) {
    addShortcut(window, QKeySequence::HelpContents, "Key_Help", help);
    addShortcut(window, QKeySequence(Qt::Key_Escape), "Key_Escape", escape);
}

} // namespace photo_keys

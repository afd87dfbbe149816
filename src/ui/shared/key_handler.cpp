/*
 * onKeys attaches a KeyHandler as an event filter parented to the widget, so it lives as long as
 * the widget; it swallows matching unmodified key presses after running the action.
 */
#include "ui/shared/key_handler.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace {

class KeyHandler : public QObject {
public:
    KeyHandler(QWidget* widget, const QList<int>& keys, const std::function<void()>& action)
        : QObject(widget), keys_(keys), action_(action) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<const QKeyEvent*>(event);
            // Keypad keys count as unmodified: Enter on the number pad arrives as Qt::Key_Enter
            // with only KeypadModifier set, and still matches.
            const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
            if (modifiers == Qt::NoModifier && keys_.contains(key->key())) {
                action_();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<int> keys_;
    std::function<void()> action_;
};

} // namespace

void onKeys(QWidget* widget, const QList<int>& keys, const std::function<void()>& action) {
    new KeyHandler(widget, keys, action);
}

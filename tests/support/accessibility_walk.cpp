/*
 * Finds the controls in a window that assistive tools cannot name. unnamedControls walks the
 * window and all its child widgets, skipping those that are not interactive or that a composite
 * control creates for itself. It asks QAccessible for the name of each remaining widget. Widgets
 * with no name, or the name "?", are reported as "objectName (ClassName)". Icon-only tool buttons,
 * tool buttons with at most one character of text, and item views are also reported unless they
 * have both a tooltip and an accessible description.
 */
#include "support/accessibility_walk.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QWidget>

namespace {

// Besides the listed control types, any widget that can take focus counts as interactive.
bool isInteractive(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) != nullptr ||
           qobject_cast<const QAbstractItemView*>(widget) != nullptr ||
           qobject_cast<const QLineEdit*>(widget) != nullptr ||
           qobject_cast<const QComboBox*>(widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
           qobject_cast<const QTabBar*>(widget) != nullptr ||
           qobject_cast<const QAbstractScrollArea*>(widget) != nullptr ||
           qobject_cast<const QScrollBar*>(widget) != nullptr ||
           widget->focusPolicy() != Qt::NoFocus;
}

// A part that a composite control makes for itself.
bool isPartOfAControl(const QWidget* widget) {
    if (widget->objectName().startsWith(QLatin1String("qt_")) ||
        qobject_cast<const QHeaderView*>(widget) != nullptr) {
        return true;
    }
    // Climbs the ancestors up to and including the enclosing window, and stops there.
    for (const QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (qobject_cast<const QTabBar*>(up) != nullptr ||
            qobject_cast<const QComboBox*>(up) != nullptr ||
            qobject_cast<const QAbstractSpinBox*>(up) != nullptr ||
            qobject_cast<const QAbstractItemView*>(up) != nullptr) {
            return true;
        }
        // A scroll bar anywhere under a scroll area belongs to that area, whatever lies between
        // them.
        if (qobject_cast<const QScrollBar*>(widget) != nullptr &&
            qobject_cast<const QAbstractScrollArea*>(up) != nullptr) {
            return true;
        }
        if (up->isWindow()) {
            break;
        }
    }
    return false;
}

QString describeWidget(const QWidget* widget) {
    return QStringLiteral("%1 (%2)").arg(widget->objectName(),
                                         QString::fromLatin1(widget->metaObject()->className()));
}

} // namespace

QStringList unnamedControls(QWidget* window) {
    QStringList unnamed;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // findChildren leaves out the window itself, so it is added to be checked too.
    widgets.prepend(window);
    for (QWidget* widget : std::as_const(widgets)) {
        if (!isInteractive(widget) || isPartOfAControl(widget)) {
            continue;
        }
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        const QString name = face != nullptr ? face->text(QAccessible::Name).trimmed() : QString();
        // A name of "?" counts as no name, just like empty text.
        if (name.isEmpty() || name == QLatin1String("?")) {
            unnamed.append(describeWidget(widget));
            continue;
        }
        const auto* tool = qobject_cast<const QToolButton*>(widget);
        const bool pictureOnly =
            (tool != nullptr && (tool->toolButtonStyle() == Qt::ToolButtonIconOnly ||
                                 tool->text().trimmed().size() <= 1)) ||
            qobject_cast<const QAbstractItemView*>(widget) != nullptr;
        if (pictureOnly &&
            (widget->toolTip().isEmpty() || widget->accessibleDescription().isEmpty())) {
            unnamed.append(describeWidget(widget) +
                           QStringLiteral(" without tooltip or description"));
        }
    }
    return unnamed;
}

/*
 * Sets the screen-reader name of a control; describe also gives it a description that doubles as
 * its tooltip.
 */
#include "ui/shared/accessible.h"

#include <QWidget>

namespace accessible {

void name(QWidget* control, const QString& accessibleName) {
    control->setAccessibleName(accessibleName);
}

void describe(QWidget* control, const QString& accessibleName, const QString& description) {
    control->setAccessibleName(accessibleName);
    control->setAccessibleDescription(description);
    control->setToolTip(description);
}

} // namespace accessible

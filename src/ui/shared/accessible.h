#pragma once

#include <QString>

class QWidget;

// What a screen reader says for a control whose text does not say it: its name, and for a
// control that shows no words (a tree, a table, an icon), a description that is also its
// tooltip.
namespace accessible {

void name(QWidget* control, const QString& accessibleName);
void describe(QWidget* control, const QString& accessibleName, const QString& description);

} // namespace accessible

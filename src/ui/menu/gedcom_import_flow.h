#pragma once

#include "ui/shared/ui_services.h"

#include <QString>

class QPushButton;
class QWidget;

// The menu screen's GEDCOM import: the questions, the writing of the new family with a
// progress dialog, and the report at the end.
namespace gedcom_import_flow {

// The button "GEDCOM取込" in the right column of the menu screen, above "実　行".
QPushButton* makeButton(QWidget* menu);

// Runs the import into the data folder; the name of the family file written, empty when the
// user cancelled or writing failed (the user was told why).
QString run(QWidget* parent, UiServices services, const QString& dataFolder);

} // namespace gedcom_import_flow

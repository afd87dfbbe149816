#pragma once

#include "ui/shared/ui_services.h"

#include <QString>
#include <functional>

struct AppState;
class QPushButton;
class QWidget;

// The menu screen's GEDCOM export of the chosen family: where to save it, how to protect
// living persons, the writing with a progress dialog, and the summary at the end.
namespace gedcom_export_flow {

// The save dialog, offered `suggested` (a full path); tests put a chooser of their own here.
// Empty for the user's cancel.
inline std::function<QString(QWidget* parent, const QString& suggested)> chooseTarget;

// The button "GEDCOM出力" in the right column of the menu screen, beside the family list. It
// steps aside while `coveringPanel` (the new-family panel, which reaches down to it) shows.
QPushButton* makeButton(QWidget* menu, QWidget* coveringPanel);

// Exports the family chosen in `state` (the user is told when none is); the summary or the
// reason for a failure is told through the prompter.
void run(QWidget* parent, UiServices services, const AppState& state);

} // namespace gedcom_export_flow

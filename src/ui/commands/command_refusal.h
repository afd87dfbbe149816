#pragma once

#include <QString>

class FamilyTrees;
class Prompter;
class QWidget;
class WorkspaceSurface;

// Refuses a command that writes the family while the user still has something open over it:
// edits not saved in a details table, or a panel over the trees. Tells why in a box over
// `parent` and answers true; answers false when the command may go on.
bool refusedWhileEditing(WorkspaceSurface& surface, const FamilyTrees& trees, Prompter& prompter,
                         QWidget* parent, const QString& caption = {});

// Tells that the open family file predates the change log, so what `consequence` names cannot
// be done ("共有はできません。").
void tellChangeLogMissing(Prompter& prompter, QWidget* parent, const QString& consequence,
                          const QString& caption);

#pragma once

#include <QString>
#include <QStringList>

class Prompter;
class QWidget;

// Finds the hidden work folders that a backup or restore killed part way left beside the
// folders `targets` (a data folder, a backup folder; also beside what a link points to). Incomplete
// copies are removed; one that holds the only copy of a data folder (the kill came while the
// folders were swapped) is offered to be put back in its place. Failures are told, never thrown.
void tidyLeftoverWorkFolders(QWidget* parent, Prompter& prompter, const QStringList& targets);

// Removes the scratch files that an import or a format update killed part way left in the
// data folder `dataFolder`; tells the user what could not be removed.
void tidyLeftoverFiles(QWidget* parent, Prompter& prompter, const QString& dataFolder);

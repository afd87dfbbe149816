#pragma once

#include <QStringList>

class Prompter;
class QWidget;

// Finds the hidden work folders that a backup or restore killed part way left beside the
// folders `targets` (a data folder, a backup folder; also beside what a link points to). Incomplete
// copies are removed; one that holds the only copy of a data folder (the kill came while the
// folders were swapped) is offered to be put back in its place. Failures are told, never thrown.
void tidyLeftoverWorkFolders(QWidget* parent, Prompter& prompter, const QStringList& targets);

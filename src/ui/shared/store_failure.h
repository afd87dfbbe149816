#pragma once

#include <QString>

class Prompter;
class QWidget;
class StoreError;

// Tells the user that a command on the family file failed, and what became of the change:
// `notAppliedNote` (e.g. "何も削除していません。") when the file is as before, a note that the
// change was saved when it reached the file after all, and that the family is opened again
// when the file could not be read back.
void reportStoreFailure(Prompter& prompter, QWidget* parent, const StoreError& error,
                        const QString& notAppliedNote, const QString& caption = {});

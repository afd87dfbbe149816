#pragma once

#include <QString>
#include <QStringList>

// keifuna --import-gedcom IN.ged FAMILY.mdb [--top @I12@]
// Makes a new family file from a GEDCOM file without a window, writes the import report beside
// it and prints the report's summary. Never writes over a family file.

// Whether the command line asks for an import (its first argument is --import-gedcom).
bool isImportCommand(const QStringList& arguments);

// Runs the import; the exit status: 0 imported, 1 not imported, 2 a wrong command line.
int runImportCommand(int& argc, char** argv);

// The lines --help adds for the import command.
QString importCommandHelp();

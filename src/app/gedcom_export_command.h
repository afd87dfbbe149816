#pragma once

#include <QString>
#include <QStringList>

// keifuna --export-gedcom FAMILY.mdb OUT.ged [--protect-living]
// Writes a family as a GEDCOM file without a window and prints the summary. The family file is
// only read: nothing in it or beside it changes.

// Whether the command line asks for an export (its first argument is --export-gedcom).
bool isGedcomExportCommand(const QStringList& arguments);

// Runs the export; the exit status: 0 written, 1 not written, 2 a wrong command line.
// `programVersion` goes into the file's header.
int runGedcomExportCommand(int& argc, char** argv, const QString& programVersion);

// The lines --help adds for the export command.
QString gedcomExportCommandHelp();

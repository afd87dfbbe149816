#pragma once

#include <QString>
#include <QStringList>

// keifuna --export-changes FAMILY.mdb OUT [--all]
// keifuna --apply-changes FAMILY.mdb IN
// The family change file for scripts: the batches of this copy since the last exchange (or
// all), and another copy's batches merged in.

// Whether the command line asks for one of the two (its first argument names it).
bool isChangeCommand(const QStringList& arguments);

// Runs it; the exit status: for an export 0 written, 2 not written or a wrong command line;
// for an apply 0 all applied, 1 applied with conflicts kept for the user, 2 an error with
// nothing changed.
int runChangeCommand(int& argc, char** argv);

// The lines --help adds for the two commands.
QString changeCommandHelp();

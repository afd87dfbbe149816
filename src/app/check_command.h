#pragma once

#include <QString>
#include <QStringList>

// keifuna --check FAMILY.mdb
// Prints the findings of the family check, one a line: the person's code, a tab and the
// description (a warning's description starts with "（注意）"). The family file is opened
// only for reading: nothing is migrated, repaired or written, and no journal is made.

// Whether the command line asks for the check (its first argument is --check).
bool isFamilyCheckCommand(const QStringList& arguments);

// Runs the check; the exit status: 0 no problem found (warnings may be printed), 1 problems
// found, 2 the family could not be read or the command line is wrong (a message on stderr).
int runFamilyCheckCommand(const QStringList& arguments);

// The lines --help adds for the command.
QString familyCheckCommandHelp();

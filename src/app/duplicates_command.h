#pragma once

#include <QString>
#include <QStringList>

// keifuna --duplicates FAMILY.mdb
// Prints the persons that are likely entered twice, one pair a line, highest score first:
// the code of one, a tab, the code of the other, a tab, the score, a tab and the reasons
// ("読み一致・生年一致・父の名一致"). Pairs marked 別人 are left out. The family file is opened
// only for reading: nothing is migrated, repaired or written.

// Whether the command line asks for the duplicates (its first argument is --duplicates).
bool isDuplicatesCommand(const QStringList& arguments);

// Lists them; the exit status: 0 when the family was read (with or without pairs), 2 when it
// could not be read or the command line is wrong (a message on stderr).
int runDuplicatesCommand(const QStringList& arguments);

// The lines --help adds for the command.
QString duplicatesCommandHelp();

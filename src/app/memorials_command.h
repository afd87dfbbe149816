#pragma once

#include <QString>
#include <QStringList>

// keifuna --memorials FAMILY.mdb YEAR
// Prints the year's 法要 of the family, one tab-separated line each, by date: the date
// (YYYY-MM-DD), the person's lineage code, name, the rite (三回忌…) and the day of death
// (YYYY-MM-DD). The family file is only read.

// Whether the command line asks for the memorials (its first argument is --memorials).
bool isMemorialsCommand(const QStringList& arguments);

// Runs the command; the exit status: 0 printed (also when the year has none), 1 the family
// could not be read, 2 a wrong command line or year.
int runMemorialsCommand(const QStringList& arguments);

// The lines --help adds for the command.
QString memorialsCommandHelp();

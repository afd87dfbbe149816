#pragma once

#include <QString>
#include <QStringList>

// keifuna --relationship FAMILY.mdb CODE_A CODE_B
// Prints what the person CODE_B is to the person CODE_A as one tab-separated line: term,
// reading, 親等 (empty where none), kind, path. The family file is only read.

// Whether the command line asks for a relationship (its first argument is --relationship).
bool isRelationshipCommand(const QStringList& arguments);

// Runs the command; the exit status: 0 printed, 1 the family or a person could not be read,
// 2 a wrong command line.
int runRelationshipCommand(const QStringList& arguments);

// The lines --help adds for the command.
QString relationshipCommandHelp();

#pragma once

#include <QString>
#include <QStringList>

// keifuna --chart FAMILY.mdb OUT.pdf|OUT.svg|OUT.png [--paper A3] [--landscape]
//         [--right-to-left] [--horizontal-names] [--photos] [--protect-living] [--relationship-from
//         CODE]
// Draws the family's chart into a file without a window and without changing the family file.

// Whether the command line asks for a chart (its first argument is --chart).
bool isChartCommand(const QStringList& arguments);

// Runs the chart command; the exit status: 0 written, 1 not written, 2 a wrong command line.
int runChartCommand(int& argc, char** argv);

// The lines --help adds for the chart command.
QString chartCommandHelp();

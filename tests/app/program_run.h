#pragma once

#include <QString>
#include <QStringList>

// What the program printed and how it ended; -1 for a crash or a run that did not end.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built program as a terminal user runs it, with no display at all (the command-line
// work must not need one), in `folder` when one is given.
ProgramRun runProgram(const QStringList& arguments, const QString& folder = {});

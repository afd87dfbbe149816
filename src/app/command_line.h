#pragma once

#include <QString>
#include <QStringList>

// What the program was asked to do by its command line:
//   keifuna [--from-desktop-menu] [FAMILY-FILE] | --help | --version
struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Fail };
    Action action = Action::Run;
    QString familyFile;           // absolute path of the family file to open; empty for the menu
    bool fromDesktopMenu = false; // started by the desktop's launcher, not from a terminal
    QString error;                // one line, for Fail
};

// The option the desktop entry passes.
inline const QString kFromDesktopMenuOption = QStringLiteral("from-desktop-menu");

// `arguments` as the process received them, the program name first. Relative file names are
// taken relative to `startFolder`.
CommandLine parseCommandLine(const QStringList& arguments, const QString& startFolder);

// The text --help prints.
QString commandLineHelp(const QString& programName);

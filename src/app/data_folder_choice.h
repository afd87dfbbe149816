#pragma once

#include <QString>

struct CommandLine;

// The folder dataFolder names that a start of the program works in (without a trailing "/"):
// the folder of a family file given on the command line; "ケイフナ" in the documents folder
// when started from the desktop menu, where the launcher's working folder means nothing to
// the user; otherwise "DataBase" under the folder the program was started from.
QString chooseDataFolder(const CommandLine& commandLine, const QString& startFolder,
                         const QString& documentsFolder);

// The data folder in the user's documents folder: the launcher's choice, and the one offered
// when the chosen folder cannot be created.
QString documentsDataFolder(const QString& documentsFolder);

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

// The folder a start works in, with the folder remembered from earlier runs taken into account.
struct StartFolder {
    QString folder;
    // The folder is the launcher's first choice: it is remembered once it is in use.
    bool rememberOnceInUse = false;
    // The remembered folder, when it is no longer there (a USB stick taken out, a folder
    // renamed); the start tells the user which folder it opened instead.
    QString rememberedButMissing;
};

// From the desktop menu the remembered folder is used while it exists, so that renaming the
// documents folder never hides the families; otherwise, and for every other start,
// chooseDataFolder decides.
StartFolder chooseStartFolder(const CommandLine& commandLine, const QString& startFolder,
                              const QString& documentsFolder, const QString& rememberedFolder);

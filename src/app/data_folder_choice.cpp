/*
 * Picks the folder a start works in, in a fixed order. A family file on the command line wins. A
 * desktop-menu start uses the documents subfolder or a remembered folder. Otherwise
 * data_folder::kFolderName under the start folder is used. chooseStartFolder builds on
 * chooseDataFolder and only changes the desktop-menu case.
 */
#include "app/data_folder_choice.h"

#include "app/command_line.h"
#include "store/data_folder.h"

#include <QDir>
#include <QFileInfo>

QString documentsDataFolder(const QString& documentsFolder) {
    return QDir::cleanPath(documentsFolder + QStringLiteral("/ケイフナ"));
}

QString chooseDataFolder(const CommandLine& commandLine, const QString& startFolder,
                         const QString& documentsFolder) {
    if (!commandLine.familyFile.isEmpty()) {
        return QFileInfo(commandLine.familyFile).absolutePath();
    }
    if (commandLine.fromDesktopMenu) {
        return documentsDataFolder(documentsFolder);
    }
    return QDir::cleanPath(data_folder::withSeparator(startFolder) + data_folder::kFolderName);
}

StartFolder chooseStartFolder(const CommandLine& commandLine, const QString& startFolder,
                              const QString& documentsFolder, const QString& rememberedFolder) {
    StartFolder start;
    start.folder = chooseDataFolder(commandLine, startFolder, documentsFolder);
    // A remembered folder is consulted only for a desktop-menu start without a family file.
    if (!commandLine.familyFile.isEmpty() || !commandLine.fromDesktopMenu) {
        return start;
    }
    if (rememberedFolder.isEmpty()) {
        start.rememberOnceInUse = true;
    } else if (QFileInfo(rememberedFolder).isDir()) {
        start.folder = QDir::cleanPath(rememberedFolder);
    } else {
        // Kept in memory: the stick may be back next time.
        start.rememberedButMissing = QDir::cleanPath(rememberedFolder);
    }
    return start;
}

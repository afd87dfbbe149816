#pragma once

#include "store/folder_copy.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// Saving the data folder as a backup and reading a backup back into it, as whole family
// files: a family file travels with its journal and the other files SQLite keeps beside it,
// never without them and never paired with another's. Nothing is done while another program
// holds a family of the data folder; the families stay locked until the copy is done.
// Failures throw StoreError with a message naming the family or path.
namespace data_backup {

// A finished save or restore, for telling the user.
struct Finished {
    QString folder;       // the folder that now holds the data
    std::uint64_t bytes;  // the size of its files
    QStringList followed; // links that led out of the data folder, copied as their data
    // The families of the data folder a restore replaced, moved to the desktop's trash
    // before with their photo folders, and the trash they went to.
    QStringList trashed;
    QString trashFolder;
};

// A family of the data folder that restoring a backup replaces with a different file.
struct ReplacedFamily {
    QString file; // its name, the same in both folders
    // The data folder's file was written after the backup's was: restoring loses that work.
    bool changedAfterBackup = false;
};

// The families of `dataFolder` that restoring `backupFolder` replaces, in name order: those of
// the same name in both whose content differs (the file or what SQLite keeps beside it).
// Throws StoreError naming a file it cannot read.
std::vector<ReplacedFamily> replacedFamilies(const QString& backupFolder,
                                             const QString& dataFolder);

// What becomes of the families a restore replaces.
enum class Replaced {
    ToTrash,     // moved to the desktop's trash, with their photo folders
    Overwritten, // gone (there is no trash to move them to; the user agreed)
};

// Copies the data folder `dataFolder` into the new folder `backupFolder`. None when cancelled.
std::optional<Finished> save(const QString& dataFolder, const QString& backupFolder,
                             const folder_copy::ProgressCallback& progress);

// Copies the backup `backupFolder` over the data folder (into what it points to when it is a
// link). Families and photos only in the data folder stay. Refused while a family of the data
// folder has a hot journal: that family is to be opened first, which puts it right. The
// families it replaces (replacedFamilies) go to the trash, made whole on their own first,
// once the copy is complete and just before it takes the data folder's place; when the copy
// fails after all they are taken back out. None when cancelled.
std::optional<Finished> restore(const QString& backupFolder, const QString& dataFolder,
                                const folder_copy::ProgressCallback& progress,
                                Replaced replaced = Replaced::ToTrash);

} // namespace data_backup

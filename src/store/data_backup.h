#pragma once

#include "store/folder_copy.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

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
};

// Copies the data folder `dataFolder` into the new folder `backupFolder`. None when cancelled.
std::optional<Finished> save(const QString& dataFolder, const QString& backupFolder,
                             const folder_copy::ProgressCallback& progress);

// Copies the backup `backupFolder` over the data folder (into what it points to when it is a
// link). Families and photos only in the data folder stay. Refused while a family of the data
// folder has a hot journal: that family is to be opened first, which puts it right. None when
// cancelled.
std::optional<Finished> restore(const QString& backupFolder, const QString& dataFolder,
                                const folder_copy::ProgressCallback& progress);

} // namespace data_backup

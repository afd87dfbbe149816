#include "store/data_backup.h"

#include "store/data_folder.h"
#include "store/family_file_set.h"
#include "store/family_lock.h"
#include "store/store_error.h"

#include <QDir>
#include <QFileInfo>

namespace data_backup {

namespace {

// Family files lie at the top of the data folder; so do their companions.
bool isTopLevel(const QString& relative) {
    return !relative.contains(QLatin1Char('/'));
}

bool exists(const QString& folder, const QString& name) {
    const QFileInfo info(QDir(folder).filePath(name));
    return info.exists() || info.isSymLink();
}

// A companion is copied only together with its own family file.
folder_copy::Rules companionsOnlyWithTheirFamily(const QString& source, const QString& target) {
    folder_copy::Rules rules;
    rules.leaveOut = [source](const QString& relative) {
        const auto owner = isTopLevel(relative) ? family_file_set::ownerOf(relative) : std::nullopt;
        return owner && !exists(source, *owner);
    };
    // The target's companion stays only while its family file stays: one that the copy
    // replaces or that is gone would be taken for the journal of the file now there.
    rules.keepFromTarget = [source, target](const QString& relative) {
        const auto owner = isTopLevel(relative) ? family_file_set::ownerOf(relative) : std::nullopt;
        return !owner || (exists(target, *owner) && !exists(source, *owner));
    };
    return rules;
}

std::optional<Finished> copy(const QString& source, const QString& target,
                             const folder_copy::ProgressCallback& progress) {
    folder_copy::Summary summary;
    if (folder_copy::copyInto(source, target, progress,
                              companionsOnlyWithTheirFamily(source, target),
                              &summary) == folder_copy::Result::Cancelled) {
        return std::nullopt;
    }
    return Finished{target, folder_copy::sizeOf(target), summary.followedLinks};
}

} // namespace

std::optional<Finished> save(const QString& dataFolder, const QString& backupFolder,
                             const folder_copy::ProgressCallback& progress) {
    // Held for the whole copy: no family changes half way through being copied.
    const FamilyLocks locks = FamilyLocks::take(dataFolder, data_folder::familyFiles(dataFolder));
    return copy(dataFolder, backupFolder, progress);
}

std::optional<Finished> restore(const QString& backupFolder, const QString& dataFolder,
                                const folder_copy::ProgressCallback& progress) {
    // The families of the data folder are replaced or kept: none may be open elsewhere, or
    // that program would go on writing to a file nobody sees any more.
    const QString realFolder = QFileInfo(dataFolder).canonicalFilePath().isEmpty()
                                   ? dataFolder
                                   : QFileInfo(dataFolder).canonicalFilePath();
    const QStringList families = data_folder::familyFiles(realFolder);
    const FamilyLocks locks = FamilyLocks::take(realFolder, families);
    for (const QString& family : families) {
        if (family_file_set::hasHotJournal(realFolder, family)) {
            throw StoreError(
                QStringLiteral("家系図ファイル [ %1 ] は書き込みの途中で止まったままです。"
                               "先にこのファイルを開いて元に戻してから、読み出しを行って"
                               "ください。")
                    .arg(family));
        }
    }
    std::optional<Finished> finished = copy(backupFolder, realFolder, progress);
    if (finished) {
        finished->folder = dataFolder;
    }
    return finished;
}

} // namespace data_backup

#include "store/data_backup.h"

#include "store/data_folder.h"
#include "store/desktop_trash.h"
#include "store/family_file_set.h"
#include "store/family_lock.h"
#include "store/store_error.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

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

// The folder a data folder given as a link stands for.
QString realFolderOf(const QString& dataFolder) {
    const QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    return canonical.isEmpty() ? dataFolder : canonical;
}

// Whether two files hold the same bytes; a missing file is the same only as another one.
bool sameContent(const QString& a, const QString& b) {
    QFile first(a);
    QFile second(b);
    const bool firstThere = first.exists();
    if (firstThere != second.exists()) {
        return false;
    }
    if (!firstThere) {
        return true;
    }
    if (first.size() != second.size()) {
        return false;
    }
    if (!first.open(QIODevice::ReadOnly)) {
        throw StoreError(QStringLiteral("[ %1 ] を読み込めませんでした。").arg(a));
    }
    if (!second.open(QIODevice::ReadOnly)) {
        throw StoreError(QStringLiteral("[ %1 ] を読み込めませんでした。").arg(b));
    }
    constexpr qint64 kChunk = 1 << 20;
    while (!first.atEnd()) {
        if (first.read(kChunk) != second.read(kChunk)) {
            return false;
        }
    }
    return true;
}

// The family file and what SQLite keeps beside it, as one.
bool sameFamily(const QString& folderA, const QString& folderB, const QString& familyFile) {
    const QDir a(folderA);
    const QDir b(folderB);
    for (const QString& suffix : QStringList{QString()} + family_file_set::companionSuffixes()) {
        if (!sameContent(a.filePath(familyFile + suffix), b.filePath(familyFile + suffix))) {
            return false;
        }
    }
    return true;
}

// When the family (its file or what SQLite keeps beside it) was last written.
QDateTime lastWritten(const QString& folder, const QString& familyFile) {
    QDateTime last = QFileInfo(QDir(folder).filePath(familyFile)).lastModified();
    for (const QString& companion : family_file_set::presentCompanions(folder, familyFile)) {
        last = std::max(last, QFileInfo(QDir(folder).filePath(companion)).lastModified());
    }
    return last;
}

// A family with a hot journal is damaged without it; only opening it puts it right.
void refuseHotJournals(const QString& folder, const QStringList& families) {
    for (const QString& family : families) {
        if (family_file_set::hasHotJournal(folder, family)) {
            throw StoreError(
                QStringLiteral("家系図ファイル [ %1 ] は書き込みの途中で止まったままです。"
                               "先にこのファイルを開いて元に戻してから、読み出しを行って"
                               "ください。")
                    .arg(family));
        }
    }
}

// The families moved to the trash so far, taken back out when the restore fails after all.
class TrashedFamilies {
public:
    explicit TrashedFamilies(const QString& folder) : folder_(data_folder::withSeparator(folder)) {}

    // The family file goes first, then its photo folder; SQLite's files beside it hold nothing
    // once it was made whole, and are removed.
    void trash(const QString& familyFile) {
        const auto photoFolder = data_folder::photoFolderOf(folder_, familyFile);
        const auto file = desktop_trash::moveToTrashTracked(folder_ + familyFile);
        if (!file) {
            throw StoreError(
                QStringLiteral("家系図ファイル [ %1 ] をごみ箱に移せませんでした。読み出しは"
                               "行っていません。")
                    .arg(familyFile));
        }
        moved_.push_back({folder_ + familyFile, *file});
        names_.append(familyFile);
        trashFolder_ = file->trashFolder;
        family_file_set::removeStrayCompanions(folder_, familyFile);
        if (photoFolder) {
            const auto photos = desktop_trash::moveToTrashTracked(folder_ + *photoFolder);
            if (!photos) {
                throw StoreError(QStringLiteral("写真フォルダ [ %1 ] をごみ箱に移せませんでした。"
                                                "読み出しは行っていません。")
                                     .arg(*photoFolder));
            }
            moved_.push_back({folder_ + *photoFolder, *photos});
        }
    }

    // Everything back where it was, the last moved first.
    void takeBack() {
        for (auto it = moved_.rbegin(); it != moved_.rend(); ++it) {
            desktop_trash::takeBack(it->second, it->first);
        }
        moved_.clear();
        names_.clear();
    }

    const QStringList& names() const { return names_; }
    const QString& trashFolder() const { return trashFolder_; }

private:
    QString folder_;
    std::vector<std::pair<QString, desktop_trash::InTrash>> moved_; // from where, to where
    QStringList names_;
    QString trashFolder_;
};

} // namespace

std::vector<ReplacedFamily> replacedFamilies(const QString& backupFolder,
                                             const QString& dataFolder) {
    const QString realFolder = realFolderOf(dataFolder);
    const QStringList families = data_folder::familyFiles(realFolder);
    {
        // What the restore would refuse is refused before anyone is asked about it.
        const FamilyLocks locks = FamilyLocks::take(realFolder, families);
        refuseHotJournals(realFolder, families);
    }
    const QStringList backed = data_folder::familyFiles(backupFolder);
    std::vector<ReplacedFamily> replaced;
    for (const QString& family : families) {
        if (!backed.contains(family) || sameFamily(backupFolder, realFolder, family)) {
            continue;
        }
        // Copies keep the time a file was written, so a backup's file is as old as the data
        // folder's was when it was saved.
        const QDateTime saved = QFileInfo(QDir(backupFolder).filePath(family)).lastModified();
        replaced.push_back({family, lastWritten(realFolder, family) > saved});
    }
    std::sort(replaced.begin(), replaced.end(),
              [](const ReplacedFamily& a, const ReplacedFamily& b) { return a.file < b.file; });
    return replaced;
}

std::optional<Finished> save(const QString& dataFolder, const QString& backupFolder,
                             const folder_copy::ProgressCallback& progress) {
    // Held for the whole copy: no family changes half way through being copied.
    const FamilyLocks locks = FamilyLocks::take(dataFolder, data_folder::familyFiles(dataFolder));
    folder_copy::Summary summary;
    if (folder_copy::copyInto(dataFolder, backupFolder, progress,
                              companionsOnlyWithTheirFamily(dataFolder, backupFolder),
                              &summary) == folder_copy::Result::Cancelled) {
        return std::nullopt;
    }
    return Finished{backupFolder, folder_copy::sizeOf(backupFolder), summary.followedLinks, {}, {}};
}

std::optional<Finished> restore(const QString& backupFolder, const QString& dataFolder,
                                const folder_copy::ProgressCallback& progress, Replaced replaced) {
    // The families of the data folder are replaced or kept: none may be open elsewhere, or
    // that program would go on writing to a file nobody sees any more.
    const QString realFolder = realFolderOf(dataFolder);
    const QStringList families = data_folder::familyFiles(realFolder);
    // A family bound for the trash is made whole on its own first, so that it goes there as
    // one file; that needs it to itself, before the locks below.
    QStringList toTrash;
    std::vector<FamilyLocks> claims;
    if (replaced == Replaced::ToTrash) {
        for (const ReplacedFamily& family : replacedFamilies(backupFolder, realFolder)) {
            toTrash.append(family.file);
            claims.push_back(family_file_set::claimForRemoval(realFolder, family.file));
        }
    }
    const FamilyLocks locks = FamilyLocks::take(realFolder, families);
    refuseHotJournals(realFolder, families);
    TrashedFamilies trashed(realFolder);
    folder_copy::Rules rules = companionsOnlyWithTheirFamily(backupFolder, realFolder);
    rules.beforeSwap = [&] {
        try {
            for (const QString& family : toTrash) {
                trashed.trash(family);
            }
        } catch (...) {
            trashed.takeBack();
            throw;
        }
    };
    folder_copy::Summary summary;
    try {
        if (folder_copy::copyInto(backupFolder, realFolder, progress, rules, &summary) ==
            folder_copy::Result::Cancelled) {
            return std::nullopt;
        }
    } catch (...) {
        trashed.takeBack();
        throw;
    }
    return Finished{dataFolder, folder_copy::sizeOf(realFolder), summary.followedLinks,
                    trashed.names(), trashed.trashFolder()};
}

} // namespace data_backup

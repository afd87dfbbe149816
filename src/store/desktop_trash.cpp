#include "store/desktop_trash.h"

#include "store/data_folder.h"
#include "store/family_file_set.h"
#include "store/schema_migration.h"
#include "store/store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace desktop_trash {

namespace {

// The trash entry Qt writes beside the moved file: <trash>/info/<name>.trashinfo.
QString infoOf(const QString& inTrash) {
    const QFileInfo moved(inTrash);
    return moved.path() + QStringLiteral("/../info/") + moved.fileName() +
           QStringLiteral(".trashinfo");
}

// Qt cannot tell when it failed to make the home trash: it then moves the file into "files"
// below the working directory and reports success. So the trash is made first, and only an
// absolute place in the trash counts.
bool homeTrashReady() {
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome)) {
        return false;
    }
    const QString trash = dataHome + QStringLiteral("/Trash");
    return QDir().mkpath(trash + QStringLiteral("/files")) &&
           QDir().mkpath(trash + QStringLiteral("/info"));
}

} // namespace

std::optional<InTrash> moveToTrashTracked(const QString& path) {
    if (!homeTrashReady()) {
        return std::nullopt;
    }
    // The trash keeps "<name>.trashinfo", or "<name>-0001.trashinfo" when the name is taken
    // there; Qt tries numbers for ever when that name cannot be written, so such a move is not
    // offered to it.
    constexpr qsizetype kNameBytes = 255;
    constexpr qsizetype kInfoSuffixBytes = sizeof(".trashinfo") - 1;
    constexpr qsizetype kUniqueNumberBytes = sizeof("-0001") - 1;
    const QString name = QFileInfo(path).fileName();
    const qsizetype infoBytes = name.toUtf8().size() + kInfoSuffixBytes;
    const bool nameTaken =
        QFileInfo::exists(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                          QStringLiteral("/Trash/info/") + name + QStringLiteral(".trashinfo"));
    if (infoBytes > kNameBytes || (nameTaken && infoBytes + kUniqueNumberBytes > kNameBytes)) {
        return std::nullopt;
    }
    QString inTrash;
    if (!QFile::moveToTrash(path, &inTrash)) {
        return std::nullopt;
    }
    if (!QDir::isAbsolutePath(inTrash)) {
        // Not a trash at all: everything goes back where it was.
        QFile::remove(infoOf(inTrash));
        QDir().rename(inTrash, path);
        return std::nullopt;
    }
    // <trash>/files/<name>: the trash is the folder above "files".
    return InTrash{QDir::cleanPath(QFileInfo(inTrash).absolutePath() + QStringLiteral("/..")),
                   inTrash};
}

std::optional<QString> moveToTrash(const QString& path) {
    const auto moved = moveToTrashTracked(path);
    return moved ? std::optional<QString>(moved->trashFolder) : std::nullopt;
}

bool takeBack(const InTrash& moved, const QString& original) {
    const QFileInfo there(original);
    if (there.exists() || there.isSymLink() || !QDir().rename(moved.path, original)) {
        return false;
    }
    QFile::remove(infoOf(moved.path));
    return true;
}

bool available(const QString& folder) {
    QTemporaryFile probe(data_folder::withSeparator(folder) +
                         QStringLiteral(".trash-probe-XXXXXX"));
    if (!probe.open()) {
        return false;
    }
    probe.close();
    const QString name = QFileInfo(probe.fileName()).fileName();
    const auto trash = moveToTrash(probe.fileName());
    if (!trash) {
        return false;
    }
    const QString inTrash = *trash + QStringLiteral("/files/") + name;
    QFile::remove(inTrash);
    QFile::remove(infoOf(inTrash));
    return true;
}

TrashedFamily trashFamily(const QString& dataFolder, const QString& familyFile) {
    const QString folder = data_folder::withSeparator(dataFolder);
    if (familyFile.isEmpty() || !QFileInfo(folder + familyFile).isFile()) {
        throw StoreError(QStringLiteral("ファイル [ %1 ] が見つかりません。").arg(familyFile));
    }
    if (!QFileInfo(folder + familyFile).isWritable()) {
        throw StoreError(
            QStringLiteral("ファイル [ %1 ] は読み取り専用のため削除できません。").arg(familyFile));
    }
    // Looked up while the file is still there, so that its letter case can be told apart from
    // another family's.
    TrashedFamily trashed{QString(), data_folder::photoFolderOf(folder, familyFile), {}};
    // Whole on its own once a hot journal is rolled back, the file goes to the trash alone;
    // what SQLite kept beside it then holds nothing and is removed, so that it can neither
    // part from the file in the trash nor meet a new family of the same name.
    const FamilyLocks locks = family_file_set::claimForRemoval(folder, familyFile);
    const auto trash = moveToTrash(folder + familyFile);
    if (!trash) {
        throw StoreError(
            QStringLiteral("ファイル [ %1 ] をごみ箱に移せませんでした。").arg(familyFile));
    }
    family_file_set::removeStrayCompanions(folder, familyFile);
    trashed.trashFolder = *trash;
    // The copies from before a format update are this family's old data: they go with it.
    for (const QString& copy : schema_migration::keptCopiesOf(folder, familyFile)) {
        if (!moveToTrash(folder + copy)) {
            throw StoreError(QStringLiteral("ファイル [ %1 ] はごみ箱に移しましたが、更新前の控え "
                                            "[ %2 ] を移せませんでした。")
                                 .arg(familyFile, copy));
        }
        trashed.keptCopies.append(copy);
    }
    if (trashed.photoFolder && !moveToTrash(folder + *trashed.photoFolder)) {
        throw StoreError(QStringLiteral("ファイル [ %1 ] はごみ箱に移しましたが、写真フォルダ "
                                        "[ %2 ] を移せませんでした。")
                             .arg(familyFile, *trashed.photoFolder));
    }
    return trashed;
}

} // namespace desktop_trash

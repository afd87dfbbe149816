#include "store/data_folder.h"

#include "store/change_log_tables.h"
#include "store/family_file.h"
#include "store/family_file_set.h"
#include "store/schema_migration.h"
#include "store/store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace data_folder {

namespace {

// The longest name a file-system entry may have, in the bytes the file system stores.
constexpr qsizetype kMaxNameBytes = 255;

// Upper-casing can change the length (ß becomes SS): compare both ways.
bool sameIgnoringCase(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0 || a.toUpper() == b.toUpper();
}

QString stemOf(const QString& familyFile) {
    return familyFile.left(familyFile.size() - kFamilyExtension.size());
}

// Why a folder could not be created, in the user's words.
QString folderFailureReason(const std::error_code& error) {
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted) {
        return QStringLiteral("このフォルダを作成する権限がありません。");
    }
    if (error == std::errc::read_only_file_system) {
        return QStringLiteral("書き込みのできない場所です。");
    }
    if (error == std::errc::no_space_on_device) {
        return QStringLiteral("ディスクに空きがありません。");
    }
    if (error == std::errc::not_a_directory) {
        return QStringLiteral("途中のフォルダの名前でファイルがあります。");
    }
    if (error == std::errc::file_exists || !error) {
        return QStringLiteral("同じ名前のファイルがあります。");
    }
    return QString::fromLocal8Bit(error.message());
}

// The photo folder a family file would have, named exactly after it.
QString ownPhotoFolder(const QString& familyFile) {
    return stemOf(familyFile) + kPhotoFolderSuffix;
}

// Whether a family file other than `familyFile` has the photo folder `photoFolder` by its
// exact name: that folder is the other family's, whatever letter case `familyFile` uses.
bool belongsToAnotherFamily(const QString& folder, const QString& photoFolder,
                            const QString& familyFile) {
    const QStringList families = familyFiles(folder);
    return std::any_of(families.begin(), families.end(), [&](const QString& other) {
        return other != familyFile && ownPhotoFolder(other) == photoFolder;
    });
}

bool isDirectory(const QString& folder, const QString& name) {
    return QFileInfo(withSeparator(folder) + name).isDir();
}

} // namespace

QString withSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

std::optional<QString> resolveIgnoringCase(const QString& folder, const QString& name) {
    // Only an entry of the folder itself: a stored photo name such as "../x.jpg" or "/etc/x"
    // must not reach a file elsewhere.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QStringLiteral(".") ||
        name == QStringLiteral("..")) {
        return std::nullopt;
    }
    const QDir dir(folder);
    if (dir.exists(name)) {
        return name;
    }
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (sameIgnoringCase(entry, name)) {
            return entry;
        }
    }
    return std::nullopt;
}

QStringList familyFiles(const QString& folder) {
    QStringList names;
    const QStringList entries = QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& entry : entries) {
        if (entry.endsWith(kFamilyExtension, Qt::CaseInsensitive) &&
            entry.size() > kFamilyExtension.size()) {
            names.append(entry);
        }
    }
    return names;
}

QString realFamilyFileName(const QString& dataFolder, const QString& familyFileName,
                           const QString& familyFileOnDisk) {
    if (!familyFileOnDisk.isEmpty() && sameIgnoringCase(familyFileOnDisk, familyFileName)) {
        return familyFileOnDisk;
    }
    return resolveIgnoringCase(dataFolder, familyFileName).value_or(familyFileName);
}

std::optional<QString> photoFolderOf(const QString& dataFolder, const QString& familyFile) {
    const QString own = ownPhotoFolder(familyFile);
    if (isDirectory(dataFolder, own)) {
        return own;
    }
    const QStringList folders = QDir(dataFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : folders) {
        if (sameIgnoringCase(entry, own) &&
            !belongsToAnotherFamily(dataFolder, entry, familyFile)) {
            return entry;
        }
    }
    return std::nullopt;
}

QString photoFolderPath(const QString& dataFolder, const QString& photoFolderName,
                        const QString& familyFileOnDisk) {
    const QString folder = withSeparator(dataFolder);
    QString name = photoFolderName;
    if (familyFileOnDisk.isEmpty()) {
        if (const auto found = resolveIgnoringCase(folder, photoFolderName);
            found && isDirectory(folder, *found)) {
            name = *found;
        }
    } else if (const auto found = photoFolderOf(folder, familyFileOnDisk)) {
        name = *found;
    } else if (belongsToAnotherFamily(folder, photoFolderName, familyFileOnDisk)) {
        // sato.mdb beside SATO.mdb: SATO写真 is the other family's, so photos go to sato写真.
        name = ownPhotoFolder(familyFileOnDisk);
    }
    return folder + name + QLatin1Char('/');
}

std::optional<QString> templateProblem(const QString& dataFolder) {
    const QString folder = withSeparator(dataFolder);
    const auto name = resolveIgnoringCase(folder, kTemplateFileName);
    if (!name) {
        return QStringLiteral("雛形ファイル [ %1 ] が見つかりません。").arg(kTemplateFileName);
    }
    // Opened as a private copy under the same name: opening takes locks on the file and
    // refuses a read-only one, yet a read-only template is a perfectly good source to copy.
    const QTemporaryDir scratch;
    const QString copy = scratch.path() + QLatin1Char('/') + *name;
    if (!scratch.isValid() || !QFile::copy(folder + *name, copy) ||
        !QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        return QStringLiteral("雛形ファイル [ %1 ] を読み込めません。").arg(*name);
    }
    try {
        const FamilyFile file = FamilyFile::open(copy);
    } catch (const StoreError& error) {
        return error.message();
    }
    return std::nullopt;
}

QString templateAsideName(const QString& dataFolder) {
    const QString folder = withSeparator(dataFolder);
    const QString base =
        resolveIgnoringCase(folder, kTemplateFileName).value_or(kTemplateFileName) +
        QStringLiteral(".unusable");
    QString name = base;
    for (int n = 2; QFileInfo::exists(folder + name); ++n) {
        name = base + QStringLiteral("-%1").arg(n);
    }
    return name;
}

QString replaceTemplate(const QString& dataFolder) {
    const QString folder = withSeparator(dataFolder);
    const auto present = resolveIgnoringCase(folder, kTemplateFileName);
    QString aside;
    if (present) {
        aside = templateAsideName(folder);
        if (!QDir(folder).rename(*present, aside)) {
            throw StoreError(QStringLiteral("雛形ファイル [ %1 ] の名前を [ %2 ] に変えられません"
                                            "でした。")
                                 .arg(*present, aside));
        }
    }
    try {
        FamilyFile::writeTemplate(folder + kTemplateFileName);
    } catch (const StoreError&) {
        if (present) {
            QDir(folder).rename(aside, *present);
        }
        throw;
    }
    return aside;
}

void ensureTemplate(const QString& dataFolder) {
    std::error_code error;
    const std::filesystem::path path(QFile::encodeName(dataFolder).toStdString());
    std::filesystem::create_directories(path, error);
    if (error || !std::filesystem::is_directory(path, error)) {
        throw StoreError(
            QStringLiteral("データフォルダ [ %1 ] を作成できませんでした。\r\n%2")
                .arg(QDir::toNativeSeparators(dataFolder), folderFailureReason(error)));
    }
    if (!resolveIgnoringCase(dataFolder, kTemplateFileName)) {
        FamilyFile::writeTemplate(withSeparator(dataFolder) + kTemplateFileName);
    }
}

std::optional<QString> newFamilyNameProblem(const QString& name) {
    if (name.trimmed().isEmpty()) {
        return QStringLiteral("新規登録ファイル名を入力してください。");
    }
    if (name.size() > kMaxFamilyNameLength) {
        return QStringLiteral("ファイル名が長すぎます。%1文字以内で入力してください。")
            .arg(kMaxFamilyNameLength);
    }
    // The file system counts bytes, not characters: kanji and kana take three each, and the
    // photo folder adds "写真" (six) to the name, the family file ".mdb" (four).
    const qsizetype nameLimit =
        kMaxNameBytes - std::max(QFile::encodeName(kPhotoFolderSuffix).size(),
                                 QFile::encodeName(kFamilyExtension).size());
    if (const qsizetype bytes = QFile::encodeName(name).size(); bytes > nameLimit) {
        return QStringLiteral("ファイル名が長すぎます（%1 バイト）。%2 バイト（漢字やかなでは "
                              "%3 文字）以内で入力し直してください。")
            .arg(bytes)
            .arg(nameLimit)
            .arg(nameLimit / 3);
    }
    if (name.startsWith(QLatin1Char('.'))) {
        return QStringLiteral("ファイル名の先頭に「.」は使えません。入力し直してください。");
    }
    if (name.contains(QStringLiteral(".."))) {
        return QStringLiteral("ファイル名に「..」は使えません。入力し直してください。");
    }
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    for (const QChar ch : name) {
        if (ch.category() == QChar::Other_Control || ch.category() == QChar::Other_Format ||
            forbidden.contains(ch)) {
            return QStringLiteral("ファイル名に使えない文字が含まれています。"
                                  "（/ \\ : * ? \" < > | や制御文字）入力し直してください。");
        }
    }
    if (name != name.trimmed()) {
        return QStringLiteral("ファイル名の前後に空白は使えません。入力し直してください。");
    }
    return std::nullopt;
}

void createFamily(const QString& dataFolder, const QString& name) {
    if (const auto problem = newFamilyNameProblem(name)) {
        throw StoreError(*problem);
    }
    const QString folder = withSeparator(dataFolder);
    const QString fileName = name + kFamilyExtension;
    const QString photoFolder = name + kPhotoFolderSuffix;
    if (resolveIgnoringCase(folder, fileName)) {
        throw StoreError(QStringLiteral("同名のファイルが存在します。入力し直してください。"));
    }
    // An unusable template would only give an unusable family: refuse before creating anything.
    if (const auto problem = templateProblem(folder)) {
        throw StoreError(*problem);
    }
    const auto templateName = resolveIgnoringCase(folder, kTemplateFileName);
    if (!templateName) {
        throw StoreError(
            QStringLiteral("雛形ファイル [ %1 ] が見つかりません。").arg(kTemplateFileName));
    }

    // An existing photo folder of the same name is kept and used: it may hold the photos of
    // a family whose file was lost, and deleting or refusing would help nobody.
    const bool photoFolderExisted = resolveIgnoringCase(folder, photoFolder).has_value();
    if (!photoFolderExisted && !QDir(folder).mkdir(photoFolder)) {
        throw StoreError(
            QStringLiteral("写真フォルダ [ %1 ] を作成できませんでした。").arg(photoFolder));
    }

    // A journal left by a family of this name deleted long ago would be rolled into the new
    // file the first time it is opened.
    try {
        family_file_set::removeStrayCompanions(folder, fileName);
    } catch (const StoreError&) {
        if (!photoFolderExisted) {
            QDir(folder).rmdir(photoFolder);
        }
        throw;
    }

    // Copy beside the target and rename, so a full disk never leaves half a family file. The
    // scratch name is short: the family's own name may already use up the length a name may have.
    const QString target = folder + fileName;
    const QString scratch = folder + QStringLiteral(".new-family.tmp");
    QFile::remove(scratch);
    // Every family made from the template is a family of its own, with an id of its own.
    const bool copied = QFile::copy(folder + *templateName, scratch) &&
                        QFile(scratch).setPermissions(QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ReadGroup | QFile::ReadOther) &&
                        change_log_tables::renewFamilyId(scratch) && QFile::rename(scratch, target);
    if (!copied) {
        QFile::remove(scratch);
        if (!photoFolderExisted) {
            QDir(folder).rmdir(photoFolder);
        }
        throw StoreError(
            QStringLiteral("家系図ファイル [ %1 ] を作成できませんでした。").arg(fileName));
    }
}

void deleteFamily(const QString& dataFolder, const QString& familyFile) {
    const QString folder = withSeparator(dataFolder);
    // Exactly this file: of sato.mdb and SATO.mdb, the other one is another family.
    if (familyFile.isEmpty() || !QFileInfo(folder + familyFile).isFile()) {
        throw StoreError(QStringLiteral("ファイル [ %1 ] が見つかりません。").arg(familyFile));
    }
    if (!QFileInfo(folder + familyFile).isWritable()) {
        throw StoreError(
            QStringLiteral("ファイル [ %1 ] は読み取り専用のため削除できません。").arg(familyFile));
    }
    // Looked up while the file is still there, so that its letter case can be told apart from
    // another family's.
    const auto photoName = photoFolderOf(folder, familyFile);
    const FamilyLocks locks = family_file_set::claimForRemoval(folder, familyFile);
    if (!QFile::remove(folder + familyFile)) {
        throw StoreError(
            QStringLiteral("ファイル [ %1 ] を削除できませんでした。").arg(familyFile));
    }
    family_file_set::removeStrayCompanions(folder, familyFile);
    // The copies from before a format update are this family's old data: they go with it.
    for (const QString& copy : schema_migration::keptCopiesOf(folder, familyFile)) {
        if (!QFile::remove(folder + copy)) {
            throw StoreError(
                QStringLiteral("更新前の控え [ %1 ] を削除できませんでした。").arg(copy));
        }
    }
    if (photoName) {
        QDir photos(folder + *photoName);
        // Read-only photos go too: make every file writable before removing the tree.
        const QStringList files = photos.entryList(QDir::Files | QDir::Hidden);
        for (const QString& file : files) {
            QFile(photos.filePath(file)).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        if (!photos.removeRecursively()) {
            throw StoreError(
                QStringLiteral("写真フォルダ [ %1 ] を削除できませんでした。").arg(*photoName));
        }
    }
}

} // namespace data_folder

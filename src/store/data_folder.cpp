#include "store/data_folder.h"

#include "store/family_file.h"
#include "store/store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace data_folder {

QString withSeparator(const QString& folder) {
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

std::optional<QString> resolveIgnoringCase(const QString& folder, const QString& name) {
    if (name.isEmpty()) {
        return std::nullopt;
    }
    const QDir dir(folder);
    if (dir.exists(name)) {
        return name;
    }
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        // Upper-casing can change the length (ß becomes SS): compare both ways.
        if (entry.compare(name, Qt::CaseInsensitive) == 0 || entry.toUpper() == name.toUpper()) {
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

void ensureTemplate(const QString& dataFolder) {
    if (!QDir().mkpath(dataFolder)) {
        throw StoreError(
            QStringLiteral("データフォルダ [ %1 ] を作成できませんでした。").arg(dataFolder));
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

    // Copy beside the target and rename, so a full disk never leaves half a family file.
    const QString target = folder + fileName;
    const QString scratch = target + QStringLiteral(".tmp");
    QFile::remove(scratch);
    const bool copied = QFile::copy(folder + *templateName, scratch) &&
                        QFile(scratch).setPermissions(QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ReadGroup | QFile::ReadOther) &&
                        QFile::rename(scratch, target);
    if (!copied) {
        QFile::remove(scratch);
        if (!photoFolderExisted) {
            QDir(folder).rmdir(photoFolder);
        }
        throw StoreError(
            QStringLiteral("家系図ファイル [ %1 ] を作成できませんでした。").arg(fileName));
    }
}

void deleteFamily(const QString& dataFolder, const QString& familyFileName) {
    const QString folder = withSeparator(dataFolder);
    const auto fileName = resolveIgnoringCase(folder, familyFileName);
    if (!fileName) {
        throw StoreError(QStringLiteral("ファイル [ %1 ] が見つかりません。").arg(familyFileName));
    }
    if (!QFileInfo(folder + *fileName).isWritable()) {
        throw StoreError(QStringLiteral("ファイル [ %1 ] は読み取り専用のため削除できません。")
                             .arg(familyFileName));
    }
    if (!QFile::remove(folder + *fileName)) {
        throw StoreError(
            QStringLiteral("ファイル [ %1 ] を削除できませんでした。").arg(familyFileName));
    }
    const QString photoFolder =
        familyFileName.left(familyFileName.size() - kFamilyExtension.size()) + kPhotoFolderSuffix;
    if (const auto photoName = resolveIgnoringCase(folder, photoFolder)) {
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

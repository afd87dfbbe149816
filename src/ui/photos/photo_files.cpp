/*
 * Wraps QDir and QFile for the photo window: lists folder contents sorted ignoring case, computes
 * 1-based page starts in steps of kPageSize, finds names equal ignoring case, and copies or
 * deletes files, turning failures into Japanese messages with native separators. An empty folder
 * path lists nothing rather than the current directory.
 */
#include "ui/photos/photo_files.h"

#include "store/data_folder.h"
#include "store/desktop_trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace photo_files {

namespace {

QString reasonOf(const QFileDevice& file) {
    return file.errorString();
}

} // namespace

QStringList listPictures(const QString& folder) {
    if (folder.isEmpty()) {
        return {};
    }
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("*.bmp"), QStringLiteral("*.jpg"), QStringLiteral("*.gif")});
    // Hidden is included so hidden picture files are listed as well.
    dir.setFilter(QDir::Files | QDir::Hidden);
    dir.setSorting(QDir::Name | QDir::IgnoreCase);
    return dir.entryList();
}

QStringList listFiles(const QString& folder) {
    if (folder.isEmpty()) {
        return {};
    }
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System,
                                  QDir::Name | QDir::IgnoreCase);
}

int nextPageFirst(int pageFirst, int count) {
    // Example with 120 pictures: 1 → 51 → 101, then 151 > 120 wraps to 1; with exactly 100, 51 +
    // 50 = 101 > 100 wraps, so no empty page appears.
    return pageFirst + kPageSize > count ? 1 : pageFirst + kPageSize;
}

int previousPageFirst(int pageFirst) {
    // Example: 51 goes to 1, and 20 also goes to 1 instead of below it.
    return pageFirst - kPageSize < 1 ? 1 : pageFirst - kPageSize;
}

std::optional<QString> sameNameIn(const QStringList& names, const QString& name) {
    const QString wanted = name.toLower();
    for (const QString& candidate : names) {
        // Lowercasing both sides makes "IMG.JPG" match "img.jpg"; the first match in list order is
        // returned.
        if (candidate.toLower() == wanted) {
            return candidate;
        }
    }
    return std::nullopt;
}

QString nameOnDisk(const QString& folder, const QString& name) {
    return data_folder::resolveIgnoringCase(folder, name).value_or(name);
}

QString folderKey(const QString& folder) {
    if (folder.isEmpty()) {
        return {};
    }
    // Example: "C:\photos\..\pics" becomes "C:/pics/", and "/" stays "/".
    QString cleaned = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    if (!cleaned.endsWith(QLatin1Char('/'))) {
        cleaned += QLatin1Char('/');
    }
    return cleaned;
}

std::optional<QString> copyPicture(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.exists()) {
        return QStringLiteral("画像ファイル「%1」が見つからないため、コピーできませんでした。")
            .arg(QDir::toNativeSeparators(from));
    }
    // QFile::copy does not overwrite an existing target, so a copy onto an existing name fails
    // here.
    if (!source.copy(to)) {
        return QStringLiteral("画像ファイル「%1」を「%2」にコピーできませんでした。\r\n%3")
            .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), reasonOf(source));
    }
    return std::nullopt;
}

std::optional<QString> deletePicture(const QString& path) {
    // Into the trash where there is one, so that a picture deleted by mistake can come back.
    if (desktop_trash::moveToTrash(path)) {
        return std::nullopt;
    }
    // When moving to the trash fails, the file is removed outright.
    QFile file(path);
    if (!file.remove()) {
        return QStringLiteral("画像ファイル「%1」を削除できませんでした。\r\n%2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    }
    return std::nullopt;
}

} // namespace photo_files

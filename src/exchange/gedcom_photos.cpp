/*
 * Finds the photos a GEDCOM file refers to and plans how they are copied into the photo folder.
 * The constructor records the GEDCOM folder, its canonical path, an export photo folder beside it,
 * and the lower-cased names already in the photo folder. plan() calls locate() to choose a
 * readable image inside the GEDCOM folder, then picks a free name, reusing a name whose content is
 * already present or already planned. copyAll() must come after planning, and on a failed copy it
 * removes what it copied before throwing.
 */
#include "exchange/gedcom_photos.h"

#include "store/data_folder.h"
#include "store/store_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>

namespace {

// A file that cannot be opened yields an empty hash.
QByteArray contentHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

} // namespace

GedcomPhotos::GedcomPhotos(const QString& gedcomPath, const QString& photoFolder)
    : photoFolder_(data_folder::withSeparator(photoFolder)) {
    const QFileInfo info(gedcomPath);
    gedcomFolder_ = data_folder::withSeparator(info.absolutePath());
    // This is empty when the folder cannot be resolved, and locate() then refuses every candidate.
    canonicalGedcomFolder_ = QFileInfo(info.absolutePath()).canonicalFilePath();
    exportPhotoFolder_ =
        data_folder::withSeparator(gedcomFolder_ + info.completeBaseName() + QLatin1Char('_') +
                                   data_folder::kPhotoFolderSuffix);
    // Names are kept lower-cased, so a name that differs only in case still counts as taken.
    for (const QString& name : QDir(photoFolder_).entryList(QDir::Files | QDir::Hidden)) {
        takenNames_.insert(name.toLower());
    }
}

GedcomPhotos::Located GedcomPhotos::locate(const QString& reference) const {
    // Windows programs write "C:\\写真\\太郎.jpg" or "写真\\太郎.jpg".
    QString path = reference;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QStringLiteral("file://"))) {
        path = path.mid(7);
    }
    // For "C:\\写真\\太郎.jpg" the candidates are "C:/写真/太郎.jpg", then 太郎.jpg in the export photo
    // folder, then 太郎.jpg in the GEDCOM folder, tried in that order.
    const QString name = QFileInfo(path).fileName();
    QStringList candidates;
    if (QDir::isAbsolutePath(path)) {
        candidates.append(path);
    } else {
        candidates.append(gedcomFolder_ + path);
    }
    if (!name.isEmpty()) {
        candidates.append(exportPhotoFolder_ + name);
        candidates.append(gedcomFolder_ + name);
    }
    // Only the first reason is kept. It stays empty when no candidate exists at all.
    QString refusal;
    for (const QString& candidate : candidates) {
        // Links are followed first, so that none leads out of the folder unseen.
        const QString canonical = QFileInfo(candidate).canonicalFilePath();
        if (canonical.isEmpty()) {
            continue;
        }
        // The prefix ends with a separator, so a sibling folder whose name merely begins with the
        // GEDCOM folder's name does not pass.
        if (canonicalGedcomFolder_.isEmpty() ||
            !canonical.startsWith(data_folder::withSeparator(canonicalGedcomFolder_))) {
            if (refusal.isEmpty()) {
                refusal =
                    QStringLiteral("GEDCOM ファイルのフォルダーの外にあるため読みませんでした");
            }
            continue;
        }
        const QFileInfo info(canonical);
        QImageReader reader(canonical);
        reader.setDecideFormatFromContent(true);
        if (!info.isFile() || !info.isReadable() || !reader.canRead()) {
            if (refusal.isEmpty()) {
                refusal = QStringLiteral("画像として読めないため取り込みませんでした");
            }
            continue;
        }
        return {canonical, {}};
    }
    return {{}, refusal};
}

bool GedcomPhotos::sameContent(const QString& a, const QString& b) const {
    return QFileInfo(a).size() == QFileInfo(b).size() && contentHash(a) == contentHash(b);
}

GedcomPhotos::Plan GedcomPhotos::plan(const QString& reference) {
    const Located located = locate(reference);
    if (located.path.isEmpty()) {
        return {std::nullopt, located.refusal};
    }
    const QString& source = located.path;
    // A second reference to the same resolved file gets the same name and no second copy.
    if (const auto known = nameBySource_.constFind(source); known != nameBySource_.constEnd()) {
        return {*known, {}};
    }
    const QFileInfo info(source);
    QString name = info.fileName();
    // If 太郎.jpg is taken and differs in content, 太郎_2.jpg is tried, then 太郎_3.jpg, until a free
    // name or identical content is found.
    for (int n = 2; takenNames_.contains(name.toLower()); ++n) {
        // The same photo already in the folder (an earlier import, or the same picture under
        // two references) is used as it is.
        if (QFileInfo::exists(photoFolder_ + name) && sameContent(source, photoFolder_ + name)) {
            nameBySource_.insert(source, name);
            return {name, {}};
        }
        // A copy planned earlier is not on disk yet, so it is compared through its source file.
        if (const auto same = std::find_if(copies_.begin(), copies_.end(),
                                           [&name](const Copy& copy) { return copy.name == name; });
            same != copies_.end() && sameContent(source, same->source)) {
            nameBySource_.insert(source, name);
            return {name, {}};
        }
        const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
        name = info.completeBaseName() + QStringLiteral("_%1").arg(n) + suffix;
    }
    takenNames_.insert(name.toLower());
    nameBySource_.insert(source, name);
    copies_.push_back({source, name});
    return {name, {}};
}

void GedcomPhotos::copyAll() {
    for (const Copy& copy : copies_) {
        const QString target = photoFolder_ + copy.name;
        // Copies follow plan order. A failure removes every file listed in copied_, including
        // those from earlier calls, before throwing.
        if (!QFile::copy(copy.source, target)) {
            removeCopied();
            throw StoreError(QStringLiteral("写真 [ %1 ] を写真フォルダにコピーできませんでした。")
                                 .arg(copy.source));
        }
        copied_.append(target);
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                     QFile::ReadOther);
    }
}

void GedcomPhotos::removeCopied() {
    for (const QString& path : copied_) {
        QFile::remove(path);
    }
    copied_.clear();
}

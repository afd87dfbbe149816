/*
 * Puts a 写し into the family's photo folder without overwriting anything. A file already in the
 * folder is returned as it is. Otherwise keepScan makes the folder, drops leading dots, and walks
 * the names "name", "name (2)", "name (3)" … up to 999. A name already taken, matched in any
 * letter case, is reused when sameContent finds equal bytes and skipped when it does not. The
 * first free name receives the copy.
 */
#include "records/koseki_scan.h"

#include "store/data_folder.h"
#include "store/store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace koseki {

namespace {

// Whether the two files hold the same bytes.
bool sameContent(const QString& a, const QString& b) {
    // Sizes are compared before opening, so files of different lengths are never read, and a file
    // that cannot be opened counts as different.
    QFile first(a);
    QFile second(b);
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) ||
        !second.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Reads in 64 KiB chunks; the files are equal only when every chunk matches and both end
    // together.
    constexpr qint64 kChunk = 1 << 16;
    while (!first.atEnd()) {
        if (first.read(kChunk) != second.read(kChunk)) {
            return false;
        }
    }
    return second.atEnd();
}

// The n-th name to try for `name`: itself, then "scan (2).pdf", "scan (3).pdf" …
QString candidate(const QString& name, int n) {
    // A dot at position 0 is not taken as an extension start. Example: "scan.pdf" with n = 3 gives
    // "scan (3).pdf", and "scan" gives "scan (3)".
    if (n == 1) {
        return name;
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    return QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(extension);
}

} // namespace

KeptScan keepScan(const QString& source, const QString& photoFolder) {
    const QFileInfo from(source);
    if (!from.isFile()) {
        throw StoreError(QStringLiteral("写しのファイル「%1」が見つかりません。")
                             .arg(QDir::toNativeSeparators(source)));
    }
    const QDir folder(photoFolder);
    // A source already in the folder is used in place, unless its name is hidden, in which case it
    // is copied under a visible name.
    if (from.absoluteDir().canonicalPath() == folder.canonicalPath() &&
        !from.fileName().startsWith(QLatin1Char('.'))) {
        return {from.fileName(), false};
    }
    if (!folder.exists() && !QDir().mkpath(folder.absolutePath())) {
        throw StoreError(QStringLiteral("写真フォルダ「%1」を作れないため、写しをコピーできません"
                                        "でした。")
                             .arg(QDir::toNativeSeparators(folder.absolutePath())));
    }
    // A hidden name would not be listed as a 写し: its leading dots go.
    QString name = from.fileName();
    while (name.startsWith(QLatin1Char('.'))) {
        name.remove(0, 1);
    }
    if (name.isEmpty()) {
        name = QStringLiteral("写し");
    }
    // At most 999 names are tried; when every one is taken by a different file, the throw after
    // the loop reports it.
    constexpr int kMostNames = 999;
    for (int n = 1; n <= kMostNames; ++n) {
        const QString wanted = candidate(name, n);
        if (const std::optional<QString> held =
                data_folder::resolveIgnoringCase(folder.absolutePath(), wanted)) {
            // Equal bytes under a taken name: that file is reused and nothing is copied.
            if (sameContent(folder.filePath(*held), source)) {
                return {*held, false};
            }
            continue;
        }
        QFile file(source);
        // QFile::copy never replaces a file, and removes its own partial copy on failure.
        if (file.copy(folder.filePath(wanted))) {
            return {wanted, true};
        }
        // The copy failed while the name stayed free, so the failure was not a race and is
        // reported. When the name now exists, another program took it and the loop goes on.
        if (!QFileInfo::exists(folder.filePath(wanted))) {
            throw StoreError(QStringLiteral("写しのファイル「%1」を写真フォルダ「%2」にコピー"
                                            "できませんでした。\r\n%3")
                                 .arg(QDir::toNativeSeparators(source),
                                      QDir::toNativeSeparators(folder.absolutePath()),
                                      file.errorString()));
        }
        // Another program made that name meanwhile: the next one.
    }
    throw StoreError(QStringLiteral("写真フォルダに「%1」と同じ名前のファイルが多すぎるため、"
                                    "写しをコピーできませんでした。")
                         .arg(name));
}

} // namespace koseki

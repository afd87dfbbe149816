#include "ui/photos/photo_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <algorithm>

namespace photo_files {

namespace {

void limitAllocations() {
    // Process-wide; a hostile header must not make any reader allocate gigabytes.
    static const bool done = [] {
        QImageReader::setAllocationLimit(kAllocationLimitMb);
        return true;
    }();
    Q_UNUSED(done);
}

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
    return pageFirst + kPageSize > count ? 1 : pageFirst + kPageSize;
}

int previousPageFirst(int pageFirst) {
    return pageFirst - kPageSize < 1 ? 1 : pageFirst - kPageSize;
}

std::optional<QString> sameNameIn(const QStringList& names, const QString& name) {
    const QString wanted = name.toLower();
    for (const QString& candidate : names) {
        if (candidate.toLower() == wanted) {
            return candidate;
        }
    }
    return std::nullopt;
}

QString withJpgEnding(const QString& name) {
    if (name.right(3).toLower() == QLatin1String("bmp")) {
        return name.left(name.size() - 3) + QStringLiteral("jpg");
    }
    return name;
}

QSize registeredSize(const QSize& picture) {
    if (picture.isEmpty()) {
        return {};
    }
    const double longer = std::max(picture.width(), picture.height());
    const double factor = kRegisteredSide / longer;
    return {std::max(1, qRound(picture.width() * factor)),
            std::max(1, qRound(picture.height() * factor))};
}

std::optional<QString> nameProblem(const QString& name) {
    const QString rule = QStringLiteral("画像名「%1」はファイル名に使えません。").arg(name);
    if (name.trimmed().isEmpty()) {
        return QStringLiteral("画像名が入力されていません。");
    }
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QStringLiteral(".."))) {
        return rule + QStringLiteral("\r\n「/」「\\」「..」を含まない名前にしてください。");
    }
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) {
            return rule + QStringLiteral("\r\n制御文字を含まない名前にしてください。");
        }
    }
    static const QString reserved = QStringLiteral(":*?\"<>|");
    for (const QChar c : name) {
        if (reserved.contains(c)) {
            return rule + QStringLiteral("\r\n「:*?\"<>|」を含まない名前にしてください。");
        }
    }
    if (name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char('.')) ||
        name.endsWith(QLatin1Char(' '))) {
        return rule +
               QStringLiteral("\r\n「.」で始まる名前や、「.」か空白で終わる名前は使えません。");
    }
    if (name.toUtf8().size() > 255) {
        return rule + QStringLiteral("\r\n名前が長すぎます。");
    }
    return std::nullopt;
}

QString folderKey(const QString& folder) {
    if (folder.isEmpty()) {
        return {};
    }
    QString cleaned = QDir::cleanPath(QDir::fromNativeSeparators(folder));
    if (!cleaned.endsWith(QLatin1Char('/'))) {
        cleaned += QLatin1Char('/');
    }
    return cleaned;
}

QImage readPicture(const QString& path, const QSize& scaledTo) {
    limitAllocations();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true); // older files hold bitmaps under ".jpg" names
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || static_cast<qint64>(size.width()) * size.height() > kMaxPixels) {
        return {};
    }
    if (scaledTo.isValid() && !scaledTo.isEmpty()) {
        reader.setScaledSize(scaledTo);
        // For a thumbnail the JPEG decoder may take its fast path (fast DCT, plain upsampling).
        reader.setQuality(kThumbnailQuality);
    }
    return reader.read();
}

std::optional<QString> copyPicture(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.exists()) {
        return QStringLiteral("画像ファイル「%1」が見つからないため、コピーできませんでした。")
            .arg(QDir::toNativeSeparators(from));
    }
    if (!source.copy(to)) {
        return QStringLiteral("画像ファイル「%1」を「%2」にコピーできませんでした。\r\n%3")
            .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), reasonOf(source));
    }
    return std::nullopt;
}

std::optional<QString> saveRegisteredCopy(const QImage& picture, const QString& to) {
    const QString failed = QStringLiteral("画像ファイル「%1」を保存できませんでした。\r\n%2");
    // Written aside and renamed, so a full disk never leaves half a file under the name.
    QSaveFile file(to);
    if (!file.open(QIODevice::WriteOnly)) {
        return failed.arg(QDir::toNativeSeparators(to), file.errorString());
    }
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB32))) {
        file.cancelWriting();
        return failed.arg(QDir::toNativeSeparators(to), writer.errorString());
    }
    if (!file.commit()) {
        return failed.arg(QDir::toNativeSeparators(to), file.errorString());
    }
    return std::nullopt;
}

std::optional<QString> deletePicture(const QString& path) {
    QFile file(path);
    if (!file.remove()) {
        return QStringLiteral("画像ファイル「%1」を削除できませんでした。\r\n%2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    }
    return std::nullopt;
}

} // namespace photo_files

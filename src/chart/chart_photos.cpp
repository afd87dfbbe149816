/*
 * Finds the photo files in one folder and decodes them into small thumbnails. These are kept in a
 * memory-bounded cache shared by the painting thread and two decoding threads. rescan builds the
 * name tables; fileOf maps a photo name to a listed file; keyOf turns that file into a cache key.
 * thumbnail decodes at once on a miss, while thumbnailIfReady hands the miss to the pool, whose
 * thread stores the result with keep and sends thumbnailReady.
 */
#include "chart/chart_photos.h"

#include "tree/picture_reading.h"

#include <QDir>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QMutexLocker>

namespace {
// Some 500 thumbnails: more than a screen shows, little beside a chart's own memory.
constexpr int kCacheKilobytes = 64 * 1024;
} // namespace

ChartPhotos::ChartPhotos(const QString& folder, QObject* parent)
    : QObject(parent), folder_(folder), cache_(kCacheKilobytes) {
    decoders_.setMaxThreadCount(2);
    rescan();
}

ChartPhotos::~ChartPhotos() {
    // Queued decodes are dropped and running ones awaited before the members they use go away.
    decoders_.clear();
    decoders_.waitForDone();
}

void ChartPhotos::rescan() {
    exact_.clear();
    folded_.clear();
    if (folder_.isEmpty()) {
        return;
    }
    const QFileInfoList entries =
        QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    exact_.reserve(entries.size());
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // The key holds size and modification time, so a replaced file gets a new key and is
        // decoded again.
        exact_.insert(name, QStringLiteral("%1|%2|%3")
                                .arg(name)
                                .arg(entry.size())
                                .arg(entry.lastModified().toMSecsSinceEpoch()));
        folded_.insert(name.toUpper(), name);
    }
}

QString ChartPhotos::fileOf(const QString& name) const {
    if (name.isEmpty() || exact_.isEmpty()) {
        return {};
    }
    // An exact match comes first; only then is the name compared ignoring case.
    if (exact_.contains(name)) {
        return name;
    }
    // Only a plain name is in the listing, so "../x.jpg" reaches nothing outside the folder.
    return folded_.value(name.toUpper());
}

QString ChartPhotos::keyOf(const QString& file) const {
    return exact_.value(file);
}

QImage ChartPhotos::thumbnail(const QString& file) {
    const QString key = keyOf(file);
    if (key.isEmpty()) {
        return {};
    }
    {
        // The lock is held only for the lookup, so no other thread waits on a decode.
        const QMutexLocker locked(&lock_);
        if (const QImage* kept = cache_.object(key)) {
            return *kept;
        }
    }
    const QImage decoded = decode(QDir(folder_).filePath(file));
    keep(key, decoded);
    return decoded;
}

QImage ChartPhotos::thumbnailIfReady(const QString& file) {
    const QString key = keyOf(file);
    if (key.isEmpty()) {
        return {};
    }
    const QMutexLocker locked(&lock_);
    if (const QImage* kept = cache_.object(key)) {
        return *kept;
    }
    // At most one background decode is queued for each key until keep removes it.
    if (!decoding_.contains(key)) {
        decoding_.insert(key);
        const QString path = QDir(folder_).filePath(file);
        decoders_.start([this, key, path] {
            keep(key, decode(path));
            Q_EMIT thumbnailReady();
        });
    }
    return {};
}

void ChartPhotos::keep(const QString& key, const QImage& thumbnail) {
    const QMutexLocker locked(&lock_);
    decoding_.remove(key);
    // An unreadable file is kept too, as a null image, so that it is not read again and again.
    cache_.insert(key, new QImage(thumbnail),
                  std::max<qsizetype>(1, thumbnail.sizeInBytes() / 1024));
}

QImage ChartPhotos::decode(const QString& path) {
    QImageReader reader(path);
    picture_reading::prepare(reader);
    const QSize shown = picture_reading::shownSize(reader);
    if (shown.isEmpty()) {
        return {};
    }
    const QSize fitted =
        shown.scaled(kPixels, Qt::KeepAspectRatio).boundedTo(shown).expandedTo(QSize(1, 1));
    // The decoder scales the picture as stored; it is turned upright afterwards.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    // A picture stored turned a quarter is scaled in its stored orientation, so the fitted size is
    // transposed.
    reader.setScaledSize(turned ? fitted.transposed() : fitted);
    return reader.read();
}

#pragma once

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QStringList>
#include <QThreadPool>
#include <atomic>
#include <functional>

// Makes the thumbnails of one page of a folder away from the window's thread. Camera photos
// are read at thumbnail size: from the thumbnail the camera embedded when it is big enough,
// otherwise decoded scaled down by the JPEG decoder itself; either way turned upright.
// Leaving a page drops its decodes not yet started; thumbnails of the open folder are kept
// (within a memory bound) so that going back to a page costs no decoding.
class ThumbnailLoader : public QObject {
    Q_OBJECT
public:
    // Makes the thumbnail of the picture at `path` for a slot of `box` pixels.
    using Decoder = std::function<QImage(const QString& path, QSize box)>;

    explicit ThumbnailLoader(QObject* parent = nullptr);
    ~ThumbnailLoader() override;

    // The picture at `path` scaled, keeping its proportions, to the smallest size that covers
    // `box` (never enlarged), upright; a null image when it cannot be read.
    static QImage decode(const QString& path, QSize box);

    // Starts the thumbnails of `names` in `folder` (ending in "/"); thumbnailReady reports
    // each by its index in `names`, then pageLoaded. A page still loading is dropped.
    void loadPage(const QString& folder, const QStringList& names, QSize box);
    // Drops the page being loaded: no more of its thumbnails are reported.
    void cancel();
    bool loading() const { return pending_ > 0; }

    // Replaces the decoder, so that tests can watch and hold decodes.
    void setDecoder(Decoder decoder);

Q_SIGNALS:
    void thumbnailReady(int index, const QImage& thumbnail);
    void pageLoaded();

private:
    void deliver(int page, int index, const QImage& thumbnail);
    QImage cached(const QString& key);
    void remember(const QString& key, const QImage& thumbnail);

    QThreadPool decoders_;
    Decoder decoder_;
    std::atomic<int> page_ = 0; // the page now loading; older pages' work is dropped
    int pending_ = 0;           // its thumbnails not reported yet
    QString folder_;            // the folder whose thumbnails the cache holds
    QMutex cacheLock_;
    QCache<QString, QImage> cache_;
};

#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>

// The persons' photos as small pictures for the boxes of a chart. A photo is decoded already
// scaled down by the decoder (a camera's 4000 × 3000 JPEG never becomes a full-size image) and
// turned upright by its orientation tag, once: the thumbnails are kept in a cache bounded in
// memory, keyed by the file's name, size and time, so that a replaced photo is read again.
// Files and paper wait for each photo; a window asks without waiting, the photo is decoded
// in the background and thumbnailReady tells it to draw again.
class ChartPhotos : public QObject {
    Q_OBJECT
public:
    // The size in pixels a thumbnail is decoded to fit: about 300 dpi on paper.
    static constexpr QSize kPixels{150, 200};

    // `folder`: the family's photo folder; it is listed at once.
    explicit ChartPhotos(const QString& folder, QObject* parent = nullptr);
    ~ChartPhotos() override;

    const QString& folder() const { return folder_; }
    // Lists the folder again, so that photos added or replaced since are seen.
    void rescan();
    // The file in the folder that photo `name` names, matched ignoring case as everywhere a
    // photo name is; empty when there is none.
    QString fileOf(const QString& name) const;

    // The thumbnail of `file` (a name fileOf gave), decoded now when it is not kept; null
    // when the file cannot be read as a picture.
    QImage thumbnail(const QString& file);
    // The thumbnail of `file` when it is kept; otherwise a null image, and the file is decoded
    // in the background.
    QImage thumbnailIfReady(const QString& file);

    // The picture at `path` scaled while decoding to fit kPixels (never enlarged), upright;
    // a null image when it cannot be read or passes the pictures' allocation limit.
    static QImage decode(const QString& path);

Q_SIGNALS:
    // A thumbnail asked for by thumbnailIfReady is kept now (sent from a decoding thread).
    void thumbnailReady();

private:
    QString keyOf(const QString& file) const;
    void keep(const QString& key, const QImage& thumbnail);

    QString folder_;
    QHash<QString, QString> exact_;  // file name → cache key
    QHash<QString, QString> folded_; // upper-cased name → the first file of that name
    QMutex lock_;                    // guards cache_ and decoding_
    QCache<QString, QImage> cache_;  // cost in kilobytes
    QSet<QString> decoding_;
    QThreadPool decoders_;
};

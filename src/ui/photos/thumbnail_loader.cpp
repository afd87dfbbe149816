#include "ui/photos/thumbnail_loader.h"

#include "tree/picture_reading.h"
#include "ui/photos/jpeg_exif.h"
#include "ui/photos/progressive_jpeg.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>

namespace {

// Two decoders: a page fills quickly on a small machine, and the decoders' working memory (a
// progressive JPEG holds all its coefficients while decoding, about 36 MB for 12 megapixels)
// stays bounded however many cores there are.
constexpr int kDecoderThreads = 2;
// About 1500 thumbnails of a 80-pixel slot: thirty pages.
constexpr int kCacheKilobytes = 48 * 1024;
// An embedded thumbnail is used when its proportions are those of the picture (some cameras
// pad it with black bars to 160 × 120).
constexpr double kAspectTolerance = 0.03;
// Below the JPEG decoder's high-quality threshold: fast inverse DCT, scaling while decoding.
constexpr int kFastJpegQuality = 25;

// The size that covers `box` with the proportions of `picture`, never larger than `picture`.
QSize coverSize(QSize picture, QSize box) {
    const double scale = std::min(1.0, std::max(double(box.width()) / picture.width(),
                                                double(box.height()) / picture.height()));
    return QSize(std::max(1, qRound(picture.width() * scale)),
                 std::max(1, qRound(picture.height() * scale)));
}

bool quarterTurned(int orientation) {
    return orientation >= 5;
}

double aspect(QSize size) {
    return double(size.width()) / size.height();
}

// The embedded thumbnail upright at the cover size, or null when it is missing, damaged, too
// small for `box` or of other proportions than the picture of `uprightSize`.
QImage fromEmbedded(const jpeg_exif::Header& exif, QSize uprightSize, QSize box) {
    if (exif.thumbnail.isEmpty()) {
        return {};
    }
    QBuffer buffer;
    buffer.setData(exif.thumbnail);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QImage embedded = jpeg_exif::oriented(reader.read(), exif.orientation);
    if (embedded.isNull() ||
        std::abs(aspect(embedded.size()) / aspect(uprightSize) - 1) > kAspectTolerance) {
        return {};
    }
    const QSize wanted = coverSize(uprightSize, box);
    if (embedded.width() < wanted.width() || embedded.height() < wanted.height()) {
        return {};
    }
    return embedded.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The JPEG decoder scales by 1/2, 1/4 or 1/8 while decoding, which skips most of the work, but
// only on its fast path (quality under 50) and only to exactly that size; it would resize the
// rest coarsely. So it is asked for the smallest such size that still covers `wanted`.
QSize reduced(QSize stored, int denominator) {
    return QSize((stored.width() + denominator - 1) / denominator,
                 (stored.height() + denominator - 1) / denominator);
}

int jpegDenominator(QSize stored, QSize wanted) {
    int denominator = 8;
    while (denominator > 1 && (reduced(stored, denominator).width() < wanted.width() ||
                               reduced(stored, denominator).height() < wanted.height())) {
        denominator /= 2;
    }
    return denominator;
}

// `image` turned by `orientation` and smoothed to `wanted`.
QImage finished(const QImage& image, int orientation, QSize wanted) {
    const QImage upright = jpeg_exif::oriented(image, orientation);
    return upright.isNull() || upright.size() == wanted
               ? upright
               : upright.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

ThumbnailLoader::ThumbnailLoader(QObject* parent)
    : QObject(parent), decoder_(&ThumbnailLoader::decode), cache_(kCacheKilobytes) {
    decoders_.setMaxThreadCount(kDecoderThreads);
}

ThumbnailLoader::~ThumbnailLoader() {
    decoders_.clear();
    decoders_.waitForDone();
}

QImage ThumbnailLoader::decode(const QString& path, QSize box) {
    QFile file(path);
    if (box.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const jpeg_exif::Header exif = jpeg_exif::read(file.read(jpeg_exif::kHeaderBytes));
    file.seek(0);
    QImageReader reader(&file);
    picture_reading::prepare(reader);
    // A header claiming more than the limit is refused: the decoder allocates for it even
    // when scaling while reading.
    if (picture_reading::shownSize(reader).isEmpty()) {
        return {};
    }
    reader.setAutoTransform(false); // a JPEG is turned here, whichever way it is read
    const QSize stored = reader.size();
    if (reader.format() != "jpeg") {
        reader.setScaledSize(coverSize(stored, box));
        return reader.read();
    }
    const bool turned = quarterTurned(exif.orientation);
    const QSize upright = turned ? stored.transposed() : stored;
    if (QImage embedded = fromEmbedded(exif, upright, box); !embedded.isNull()) {
        return embedded;
    }
    const QSize wanted = coverSize(upright, box);
    const int denominator = jpegDenominator(stored, turned ? wanted.transposed() : wanted);
    if (denominator == 8) {
        if (const QImage eighth = progressive_jpeg::readEighth(path); !eighth.isNull()) {
            return finished(eighth, exif.orientation, wanted);
        }
    }
    reader.setQuality(kFastJpegQuality);
    reader.setScaledSize(reduced(stored, denominator));
    return finished(reader.read(), exif.orientation, wanted);
}

void ThumbnailLoader::setDecoder(Decoder decoder) {
    decoder_ = std::move(decoder);
}

void ThumbnailLoader::cancel() {
    ++page_;
    pending_ = 0;
    // Decodes not yet started are dropped at once; the few running finish unseen.
    decoders_.clear();
}

void ThumbnailLoader::loadPage(const QString& folder, const QStringList& names, QSize box) {
    cancel();
    if (folder != folder_) {
        const QMutexLocker locker(&cacheLock_);
        cache_.clear();
        folder_ = folder;
    }
    if (names.isEmpty()) {
        Q_EMIT pageLoaded();
        return;
    }
    pending_ = static_cast<int>(names.size());
    const int page = page_;
    for (int index = 0; index < names.size(); ++index) {
        const QString path = folder + names[index];
        decoders_.start([this, page, index, path, box, decoder = decoder_] {
            if (page != page_) {
                return; // left before its turn came
            }
            // A file replaced under the same name is decoded again.
            const QFileInfo info(path);
            const QString key = QStringLiteral("%1\n%2\n%3\n%4x%5")
                                    .arg(path)
                                    .arg(info.lastModified().toMSecsSinceEpoch())
                                    .arg(info.size())
                                    .arg(box.width())
                                    .arg(box.height());
            QImage thumbnail = cached(key);
            if (thumbnail.isNull()) {
                thumbnail = decoder(path, box);
                remember(key, thumbnail);
            }
            QMetaObject::invokeMethod(
                this, [this, page, index, thumbnail] { deliver(page, index, thumbnail); },
                Qt::QueuedConnection);
        });
    }
}

void ThumbnailLoader::deliver(int page, int index, const QImage& thumbnail) {
    if (page != page_) {
        return;
    }
    Q_EMIT thumbnailReady(index, thumbnail);
    if (--pending_ == 0) {
        Q_EMIT pageLoaded();
    }
}

QImage ThumbnailLoader::cached(const QString& key) {
    const QMutexLocker locker(&cacheLock_);
    const QImage* found = cache_.object(key);
    return found != nullptr ? *found : QImage();
}

void ThumbnailLoader::remember(const QString& key, const QImage& thumbnail) {
    if (thumbnail.isNull()) {
        return; // an unreadable file is tried again, in case it was being written
    }
    const QMutexLocker locker(&cacheLock_);
    cache_.insert(key, new QImage(thumbnail),
                  std::max<qsizetype>(1, thumbnail.sizeInBytes() / 1024));
}

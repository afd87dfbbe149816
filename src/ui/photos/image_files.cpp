/*
 * Reads pictures through picture_reading, optionally scaled while decoding, writes JPEG files
 * through a save file that replaces the target only on commit, and checks names for the photo
 * folder. Every failure comes back as a Japanese message naming the file or name; std::nullopt
 * means success.
 */
#include "ui/photos/image_files.h"

#include "tree/picture_reading.h"

#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

namespace image_files {

QImage loadScaled(const QString& path, QSize size) {
    QImageReader reader(path);
    picture_reading::prepare(reader);
    // A header that claims more than the limit is refused whatever the format: a JPEG decoder
    // scaling while reading still allocates for the claimed size.
    if (picture_reading::shownSize(reader).isEmpty() || size.isEmpty()) {
        // An empty requested size also returns a null image, so the decoder is never asked to
        // scale to nothing.
        return {};
    }
    // The decoder scales the pixels as stored; turning them upright comes after.
    const bool quarterTurn =
        reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    // Example: a picture stored 4000x3000 with a quarter-turn flag shows 3000x4000; asking for
    // 300x400 upright sets 400x300 on the decoder, which matches the stored layout before turning.
    reader.setScaledSize(quarterTurn ? size.transposed() : size);
    // For a small picture the JPEG decoder may take its fast path (fast DCT, plain upsampling).
    if (size.width() * size.height() <= kFastDecodeArea) {
        // Example: 160x160 is 25600 pixels and qualifies; 161x160 does not.
        reader.setQuality(kFastDecodeQuality);
    }
    return reader.read();
}

QSize sizeOf(const QString& path) {
    QImageReader reader(path);
    picture_reading::prepare(reader);
    return picture_reading::shownSize(reader);
}

std::optional<QString> saveJpeg(const QImage& image, const QString& path) {
    const auto failure = [&path](const QString& reason) {
        return QStringLiteral("画像ファイル「%1」を保存できませんでした。\r\n%2").arg(path, reason);
    };
    if (image.isNull()) {
        return failure(QStringLiteral("保存する画像がありません。"));
    }
    // QSaveFile writes to a temporary file, so an existing picture of that name is left as it was
    // until commit() succeeds.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return failure(file.errorString());
    }
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(kJpegQuality);
    // Converting to RGB32 drops any alpha before the JPEG writer sees the pixels.
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
        // Discards the partial temporary file so the existing picture stays untouched.
        file.cancelWriting();
        return failure(writer.errorString());
    }
    if (!file.commit()) {
        return failure(file.errorString());
    }
    return std::nullopt;
}

QString jpgName(const QString& name) {
    // Example: "Photo.BMP" becomes "Photo.jpg"; only the last three characters are checked, so
    // "abmp" becomes "ajpg" too.
    if (name.right(3).toLower() == QStringLiteral("bmp")) {
        return name.left(name.size() - 3) + QStringLiteral("jpg");
    }
    return name;
}

std::optional<QString> photoNameProblem(const QString& name) {
    const auto refuse = [&name](const QString& reason) {
        return QStringLiteral("画像名「%1」はファイル名に使えません。\r\n%2").arg(name, reason);
    };
    // Checks run in this order, so a name with several problems reports only the first one found.
    if (name.trimmed().isEmpty()) {
        return QStringLiteral("画像名が入力されていません。名前を入力してください。");
    }
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        return refuse(QStringLiteral("名称に「/」や「\\」は使えません。"));
    }
    if (name.contains(QStringLiteral(".."))) {
        return refuse(QStringLiteral("名称に「..」は使えません。"));
    }
    for (const QChar c : name) {
        // Only C0 codes below 0x20 and DEL count as control characters here.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return refuse(QStringLiteral("名称に制御文字は使えません。"));
        }
        if (QStringLiteral(":*?\"<>|").contains(c)) {
            return refuse(QStringLiteral("名称に「: * ? \" < > |」は使えません。"));
        }
    }
    if (name.startsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char('.')) ||
        name.endsWith(QLatin1Char(' '))) {
        return refuse(QStringLiteral("名称は「.」で始めたり、「.」や空白で終えたりできません。"));
    }
    // The limit counts UTF-8 bytes, not characters: 85 three-byte kana (255 bytes) pass, 86 (258
    // bytes) are refused.
    if (name.toUtf8().size() > 255) {
        return refuse(QStringLiteral("名称が長すぎます。"));
    }
    return std::nullopt;
}

} // namespace image_files

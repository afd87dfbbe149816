#include "ui/photos/image_files.h"

#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

namespace image_files {

namespace {

// A reader that trusts the content, not the extension, and stops at the allocation limit.
void prepare(QImageReader& reader) {
    // The limit is global to the program; set once, before the first reader, from any thread.
    static const bool limited = [] {
        QImageReader::setAllocationLimit(kAllocationLimitMb);
        return true;
    }();
    Q_UNUSED(limited);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
}

bool withinLimit(QSize size) {
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    return size.isValid() && !size.isEmpty() && bytes <= qint64(kAllocationLimitMb) * 1024 * 1024;
}

} // namespace

QImage load(const QString& path) {
    QImageReader reader(path);
    prepare(reader);
    if (!withinLimit(reader.size())) {
        return {};
    }
    return reader.read();
}

QImage loadScaled(const QString& path, QSize size) {
    QImageReader reader(path);
    prepare(reader);
    // A header that claims more than the limit is refused whatever the format: a JPEG decoder
    // scaling while reading still allocates for the claimed size.
    if (!withinLimit(reader.size()) || size.isEmpty()) {
        return {};
    }
    reader.setScaledSize(size);
    // For a small picture the JPEG decoder may take its fast path (fast DCT, plain upsampling).
    if (size.width() * size.height() <= kFastDecodeArea) {
        reader.setQuality(kFastDecodeQuality);
    }
    return reader.read();
}

QSize sizeOf(const QString& path) {
    QImageReader reader(path);
    prepare(reader);
    const QSize size = reader.size();
    return size.isValid() ? size : QSize();
}

std::optional<QString> saveJpeg(const QImage& image, const QString& path) {
    const auto failure = [&path](const QString& reason) {
        return QStringLiteral("画像ファイル「%1」を保存できませんでした。\r\n%2").arg(path, reason);
    };
    if (image.isNull()) {
        return failure(QStringLiteral("保存する画像がありません。"));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return failure(file.errorString());
    }
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) {
        file.cancelWriting();
        return failure(writer.errorString());
    }
    if (!file.commit()) {
        return failure(file.errorString());
    }
    return std::nullopt;
}

QString jpgName(const QString& name) {
    if (name.right(3).toLower() == QStringLiteral("bmp")) {
        return name.left(name.size() - 3) + QStringLiteral("jpg");
    }
    return name;
}

std::optional<QString> photoNameProblem(const QString& name) {
    const auto refuse = [&name](const QString& reason) {
        return QStringLiteral("画像名「%1」はファイル名に使えません。\r\n%2").arg(name, reason);
    };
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
    if (name.toUtf8().size() > 255) {
        return refuse(QStringLiteral("名称が長すぎます。"));
    }
    return std::nullopt;
}

} // namespace image_files

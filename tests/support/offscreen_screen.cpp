/*
 * Writes a one-screen JSON configuration for Qt's offscreen platform into `folder` and returns the
 * platform argument that points at it; the file name carries the size, so 1280x800 gives
 * screen-1280x800.json.
 */
#include "support/offscreen_screen.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QByteArray offscreenPlatformWithScreen(QSize size, const QString& folder) {
    const QString path =
        QStringLiteral("%1/screen-%2x%3.json").arg(folder).arg(size.width()).arg(size.height());
    // 96 dpi and a device pixel ratio of 1 keep logical pixels equal to device pixels.
    const QJsonObject screen{{QStringLiteral("name"), QStringLiteral("Screen")},
                             {QStringLiteral("x"), 0},
                             {QStringLiteral("y"), 0},
                             {QStringLiteral("width"), size.width()},
                             {QStringLiteral("height"), size.height()},
                             {QStringLiteral("logicalDpi"), 96},
                             {QStringLiteral("logicalBaseDpi"), 96},
                             {QStringLiteral("dpr"), 1}};
    const QJsonObject config{{QStringLiteral("screens"), QJsonArray{screen}}};
    QFile file(path);
    // The platform argument is returned whether or not the file could be written.
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(config).toJson());
    }
    return "offscreen:configfile=" + QFile::encodeName(path);
}

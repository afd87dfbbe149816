/*
 * Saves a widget's rendering as <name>.png in a build-configured folder, creating the folder
 * first.
 */
#include "support/screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

void saveScreenshot(QWidget* window, const QString& name) {
    const QString folder = QStringLiteral(KEIFUNA_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

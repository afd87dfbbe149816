/*
 * Keeps this installation's author in QSettings under two keys. load creates and stores the
 * installation id the first time it finds none. saveName also updates the process-wide
 * Author::current, so batches logged afterwards carry the new name.
 */
#include "sync/author_settings.h"

#include <QSettings>
#include <QUuid>

namespace author_settings {

namespace {
const QString kName = QStringLiteral("author/name");
const QString kInstallation = QStringLiteral("author/installation");
} // namespace

family_sync::Author load() {
    QSettings settings;
    QString installation = settings.value(kInstallation).toString();
    if (installation.isEmpty()) {
        installation = QUuid::createUuid().toString(QUuid::WithoutBraces);
        settings.setValue(kInstallation, installation);
    }
    return {settings.value(kName).toString(), installation};
}

void saveName(const QString& name) {
    QSettings settings;
    settings.setValue(kName, name);
    family_sync::Author author = family_sync::Author::current();
    author.name = name;
    family_sync::Author::setCurrent(author);
}

} // namespace author_settings

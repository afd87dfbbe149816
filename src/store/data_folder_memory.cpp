/*
 * Keeps the chosen data folder under a single settings key, either in the user's native settings
 * or in a given INI file. Reading syncs first so that another running copy's choice is seen, and
 * writing syncs at once so the result can be reported.
 */
#include "store/data_folder_memory.h"

#include <QDir>
#include <QSettings>

namespace {
const QString kFolderKey = QStringLiteral("dataFolder");
} // namespace

DataFolderMemory::DataFolderMemory(const QString& settingsFile)
    : settings_(settingsFile.isEmpty()
                    ? std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                  QStringLiteral("keifuna"),
                                                  QStringLiteral("keifuna"))
                    : std::make_unique<QSettings>(settingsFile, QSettings::IniFormat)) {}

DataFolderMemory::~DataFolderMemory() = default;

QString DataFolderMemory::folder() const {
    // Another running copy may have chosen a folder since this one started.
    settings_->sync();
    const QString folder = settings_->value(kFolderKey).toString();
    return folder.isEmpty() ? folder : QDir::cleanPath(folder);
}

bool DataFolderMemory::remember(const QString& folder) {
    // Stored cleaned, so "/home/u/DataBase/" is kept as "/home/u/DataBase".
    settings_->setValue(kFolderKey, QDir::cleanPath(folder));
    // Written now rather than later, so that status() below reflects this write.
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

#pragma once

#include <QString>
#include <memory>

class QSettings;

// The family folder a user last chose, or was given on the first start from the launcher,
// kept in the program's settings. The next start from the launcher finds the families there
// even after the desktop's documents folder was renamed or moved elsewhere.
class DataFolderMemory {
public:
    // `settingsFile` empty: the user's own settings file (~/.config/keifuna/keifuna.conf).
    explicit DataFolderMemory(const QString& settingsFile = {});
    ~DataFolderMemory();
    DataFolderMemory(const DataFolderMemory&) = delete;
    DataFolderMemory& operator=(const DataFolderMemory&) = delete;

    // The folder remembered, without a trailing "/"; empty when none is.
    QString folder() const;
    // Keeps `folder` for the next start. False when the settings could not be written.
    bool remember(const QString& folder);

private:
    std::unique_ptr<QSettings> settings_;
};

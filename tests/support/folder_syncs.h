#pragma once

#include <QString>
#include <functional>

// Hears every sync of a folder this process makes (fsync or fdatasync of a folder's
// descriptor, by the program or by SQLite) while an instance lives, before the sync is made:
// what a power cut would keep of the names in a folder.
class FolderSyncs {
public:
    explicit FolderSyncs(std::function<void(const QString& folder)> heard);
    ~FolderSyncs();
    FolderSyncs(const FolderSyncs&) = delete;
    FolderSyncs& operator=(const FolderSyncs&) = delete;
};

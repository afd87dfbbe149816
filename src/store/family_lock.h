#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// Keeps other programs (another running copy of this one, too) away from the family files of
// a folder while they are copied, replaced or deleted. A program that has a family open holds
// SQLite's lock on it; these locks clash with that lock, so a family held elsewhere is found
// before anything is touched, and nobody can open or write one until the work is done.
class FamilyLocks {
public:
    // Locks the family files `familyFiles` of `folder` (names of files that exist). Throws
    // StoreError naming the first family another program holds; nothing is locked then.
    static FamilyLocks take(const QString& folder, const QStringList& familyFiles);

    FamilyLocks(FamilyLocks&& other) noexcept;
    FamilyLocks& operator=(FamilyLocks&&) = delete;
    FamilyLocks(const FamilyLocks&) = delete;
    FamilyLocks& operator=(const FamilyLocks&) = delete;
    ~FamilyLocks();

private:
    FamilyLocks() = default;
    std::vector<int> descriptors_;
};

#pragma once

#include "store/family_lock.h"

#include <QString>
#include <QStringList>
#include <optional>

// A family file is its .mdb together with the files SQLite keeps beside it while it writes:
// the rollback journal, the write-ahead log and its shared-memory index. They belong to that
// file alone; paired with another file of the same name they corrupt it. Deleting, moving,
// restoring, backing up and creating a family treat them as one.
namespace family_file_set {

// "-journal", "-wal" and "-shm", which SQLite appends to the family file's exact name.
const QStringList& companionSuffixes();

// The family file (exact name) that the file `name` belongs to, when it is a companion of one.
std::optional<QString> ownerOf(const QString& name);

// The companions of `familyFile` (its exact name) that exist in `folder`.
QStringList presentCompanions(const QString& folder, const QString& familyFile);

// Whether `familyFile` in `folder` has a hot rollback journal: a write was cut off and its old
// pages wait in the journal to be put back. Only SQLite opening the family puts them back;
// without its journal the file is damaged.
bool hasHotJournal(const QString& folder, const QString& familyFile);

// Whether part of the family lives outside its .mdb: in a hot journal, or in a write-ahead
// log with committed changes not yet written into the file.
bool hasPendingPages(const QString& folder, const QString& familyFile);

// Makes the .mdb of `familyFile` whole on its own by opening the family through SQLite, which
// rolls back a hot journal and writes a write-ahead log into the file; the files beside it
// then hold nothing. Throws StoreError naming the family when it cannot be done.
void settle(const QString& folder, const QString& familyFile);

// Makes the family file whole on its own before it is deleted or moved away: refuses when
// another program holds it, and settles it when it has pending pages. The locks returned keep
// other programs away until the caller is done. Throws StoreError saying why.
FamilyLocks claimForRemoval(const QString& folder, const QString& familyFile);

// Removes the companions that lie in `folder` under the name `familyFile` while no such
// family file exists: left over by a family deleted long ago, they would be taken for the
// journal of a new family of that name. Throws StoreError naming the one that stays.
void removeStrayCompanions(const QString& folder, const QString& familyFile);

} // namespace family_file_set

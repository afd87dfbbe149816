#pragma once

#include "sync/change_log.h"

#include <QString>
#include <vector>

class Records;

namespace pg {
class Connection;
}

// A family shared through a PostgreSQL server: each copy keeps its family file, works on its
// own, and exchanges its change batches with the server, which applies them one at a time
// with a compare-and-set per person and column and numbers them in that order.
namespace shared_family {

// What the server made of one batch.
struct Pushed {
    enum class Status { Applied, Known, Proposed } status = Status::Applied;
    qint64 seq = 0;    // the server's number for an applied or known batch
    int conflicts = 0; // changes the server kept as conflicts
};

// The batch that brings every person of `records` from nothing to his state now.
family_sync::Batch snapshot(Records& records, const QString& command);

// `batch` as batches of at most `limit` changes, each with an id of its own; a person's
// changes are never split (a person with more has a batch to himself). None for no changes.
std::vector<family_sync::Batch> inParts(const family_sync::Batch& batch, size_t limit);

// The batch as the server's apply_batch takes it.
QByteArray batchJson(const family_sync::Batch& batch);

// Sends one batch of the family `familyId`. Throws ServerError with the server's reason for
// a batch it refuses; nothing of it is then applied.
Pushed push(pg::Connection& connection, const QString& familyId, const family_sync::Batch& batch);

// The batches the server numbered after `after`, as far as this member may read them, in the
// server's order; `last` receives the last number the server has given.
std::vector<family_sync::Batch> pull(pg::Connection& connection, qint64 after, qint64* last);

// Sets up the family's database at `address` with the owner's login (the schema brought to
// the program's version) and uploads the family, then records in the family file where it is
// shared. `members` are login=role pairs to admit at once. Throws ServerError, StoreError.
void share(Records& records, family_sync::ChangeLog& log, const QString& address,
           const QStringList& members);

// The invitation file: the server's address (without a login or a password) and the family.
void writeInvitation(const QString& path, const QString& familyId, const QString& address);

struct Invitation {
    QString family;
    QString address;
};
Invitation readInvitation(const QString& path);

// Makes the family file `out` (which must not exist) from the server's copy of the family an
// invitation names, with the login of the user's PostgreSQL settings. The file appears whole
// or not at all.
void join(const QString& invitationPath, const QString& out);

struct SyncOutcome {
    int pushed = 0;          // batches the server applied (or had already)
    int proposed = 0;        // batches waiting for an editor
    int serverConflicts = 0; // changes of this copy's batches the server kept as conflicts
    int pulled = 0;          // batches of others taken in
    int openConflicts = 0;   // conflicts in the family file waiting for the user
};

// Whether the family file is shared.
bool isShared(Records& records);

// Sends the outbox and takes in what others sent since the last time. Throws ServerError
// (unreachable: nothing sent; the outbox stays) or StoreError.
SyncOutcome sync(Records& records, family_sync::ChangeLog& log);

} // namespace shared_family

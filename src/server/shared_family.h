#pragma once

#include "sync/change_log.h"

#include <QString>
#include <functional>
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
std::vector<family_sync::Batch> inParts(family_sync::Batch batch, size_t limit);

// The batch as the server's apply_batch takes it.
QByteArray batchJson(const family_sync::Batch& batch);

// Sends one batch of the family `familyId`. Throws ServerError with the server's reason for
// a batch it refuses; nothing of it is then applied.
Pushed push(pg::Connection& connection, const QString& familyId, const family_sync::Batch& batch);

// The batches the server numbered after `after`, as far as this member may read them, in the
// server's order; `last` receives the last number the server has given.
std::vector<family_sync::Batch> pull(pg::Connection& connection, qint64 after, qint64* last);

// The checks before sharing: the file keeps a change log and is not shared yet. Throws
// StoreError.
void checkShareable(Records& records, family_sync::ChangeLog& log);

// The family's snapshot as the batches of its first upload: a batch is one value on the
// server, whose size is bounded, and a large family is far larger.
std::vector<family_sync::Batch> firstUpload(Records& records);

// Uploads `first` (firstUpload) into the family's database, which has no person yet, inside
// the caller's transaction: the batches numbered in order, their changes streamed, the
// persons and values settled by the server at once, ending as if each had been pushed.
// Returns the server's number for the last; 0 for none. Throws ServerError.
qint64 uploadFirst(pg::Connection& connection, const QString& familyId,
                   const std::vector<family_sync::Batch>& first);

// Sets up the family's database at `address` with the owner's login (the schema brought to
// the program's version), records the family, its owner and `members` (login=role pairs) and
// applies `first` (firstUpload) there; the server's number for the last. `certificate`
// receives the certificate the server showed (empty without TLS). Touches no family file, so
// it may run on a thread of its own. Throws ServerError.
qint64 upload(const QString& address, const QString& password, const QString& familyId,
              const QString& name, const std::vector<family_sync::Batch>& first,
              const QStringList& members, QString* certificate = nullptr);

// Records in the family file that it is shared at `address`, with `first` (applied as the
// server's `seq`) in its log, and the server's `certificate` that every later connection
// checks the server against.
void recordShared(Records& records, const QString& address,
                  const std::vector<family_sync::Batch>& first, qint64 seq,
                  const QString& certificate);

// All three in turn: sets up the family's database at `address` and uploads the family.
// Throws ServerError, StoreError.
void share(Records& records, family_sync::ChangeLog& log, const QString& address,
           const QStringList& members, const QString& password = {});

// Admits `login` to the shared family at `address` (the owner's login) as `role` (editor,
// relative, guest or owner). Throws ServerError.
void admit(const QString& address, const QString& password, const QString& login,
           const QString& role, const QString& certificate = {});

// The invitation file: the server's address (without a login or a password), the family and
// the server's certificate (PEM; none for a server without TLS).
void writeInvitation(const QString& path, const QString& familyId, const QString& address,
                     const QString& certificate = {});

struct Invitation {
    QString family;
    QString address;
    QString certificate;
};
Invitation readInvitation(const QString& path);

// Makes the family file `out` (which must not exist) from the server's copy of the family an
// invitation names, with `login` (none: the login of the user's PostgreSQL settings). The
// file appears whole or not at all. Touches no open family, so it may run on a thread of its
// own.
void join(const QString& invitationPath, const QString& out, const QString& login = {},
          const QString& password = {});

struct SyncOutcome {
    int pushed = 0;          // batches the server applied (or had already)
    int proposed = 0;        // batches waiting for an editor
    int serverConflicts = 0; // changes of this copy's batches the server kept as conflicts
    int pulled = 0;          // batches of others taken in
    int openConflicts = 0;   // conflicts in the family file waiting for the user
};

// Whether the family file is shared.
bool isShared(Records& records);

// What a sync reads from the family file before it meets the server.
struct Outbox {
    QString address;
    QString certificate;
    QString familyId;
    qint64 pulled = 0;                       // the server's last number this copy took in
    qint64 pushedUpTo = 0;                   // the last batch of this copy's log the server has
    qint64 upTo = 0;                         // the last batch of the log now
    std::vector<family_sync::Batch> batches; // those after pushedUpTo
};
// Throws StoreError for a family that is not shared.
Outbox outbox(Records& records);

// What the server said and sent back.
struct Exchange {
    SyncOutcome outcome;
    std::vector<family_sync::Batch> incoming; // the batches of others to take in
    qint64 last = 0;                          // the server's last number
    qint64 pushedUpTo = 0;                    // the last batch of the log the server has now
};
// Meets the server: sends the outbox (unless `send` is false) and fetches what others sent
// since. Touches no family file, so it may run on a thread of its own. Throws ServerError
// (unreachable: nothing sent).
Exchange exchange(const Outbox& outbox, const QString& password, bool send = true);

// Takes the incoming batches in through `merge` (which applies them, as one command of the
// caller's) and records how far this copy is in step. Returns the open conflicts. Throws
// StoreError.
int takeIn(Records& records, const Exchange& exchange,
           const std::function<void(const std::vector<family_sync::Batch>&)>& merge);

// The three in turn: sends the outbox and takes in what others sent since the last time.
// Throws ServerError (unreachable: nothing sent; the outbox stays) or StoreError.
SyncOutcome sync(Records& records, family_sync::ChangeLog& log, const QString& password = {});

} // namespace shared_family

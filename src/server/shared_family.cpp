/*
 * Moves a family file's changes to and from the shared PostgreSQL server, and builds new local
 * copies from invitations. Sharing starts with snapshot, which turns every row into changes from
 * nothing. inParts splits them, upload stores them through COPY, and recordShared marks the file.
 * Each later sync reads an Outbox from the file: address, pinned certificate, the last server
 * number taken in and the last local batch sent. exchange pushes through keifuna.apply_batch and
 * pulls newer batches, and takeIn merges them and records both numbers with recordInStep. join
 * builds a file under a ".part" name and renames it only on success.
 */
#include "server/shared_family.h"

#include "server/pg_connection.h"
#include "server/pg_copy.h"
#include "server/server_error.h"
#include "server/server_schema.h"
#include "store/change_history.h"
#include "store/change_log_tables.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/sharing_tables.h"
#include "store/store_error.h"
#include "sync/change_file.h"
#include "sync/merge.h"
#include "sync/person_state.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUuid>
#include <algorithm>
#include <functional>

namespace shared_family {

using family_sync::Batch;
using family_sync::Change;

namespace {

const QString kInvitationKind = QStringLiteral("keifuna-invitation");
constexpr int kInvitationFormat = 1;
// readInvitation reads at most this much, so a longer file is cut off and fails to parse.
constexpr qint64 kMaxInvitationBytes = 64 * 1024;

// A missing before or after value becomes JSON null, kept apart from an empty string.
QJsonValue jsonOf(const std::optional<QString>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// The server's family, checked against the one this copy belongs to.
void checkFamily(pg::Connection& connection, const QString& familyId) {
    // NULL from keifuna.my_role() means the login is no member; the message names the login
    // actually used.
    const pg::Value role = connection.scalar(QStringLiteral("SELECT keifuna.my_role()"));
    if (!role) {
        throw ServerError(QStringLiteral("ログイン名「%1」は、この共有家系図の参加者として登録"
                                         "されていません。家系図の持ち主に登録を頼んでください。")
                              .arg(connection.user()));
    }
    // A server without a family row is refused the same way as one with another family.
    const pg::Value id = connection.scalar(QStringLiteral("SELECT id::text FROM keifuna.family"));
    if (!id || *id != familyId) {
        throw ServerError(QStringLiteral("サーバーにあるのは別の家系図です。"));
    }
}

// The changes of a family's first upload per batch: a batch is one value on the server, whose
// size is bounded, and a large family is far larger.
constexpr size_t kShareBatchChanges = 100'000;

// The highest local batch number; 0 for an empty log.
qint64 lastBatchNumber(FamilyFile& file) {
    FamilyFile::Statement select(
        file, QStringLiteral("SELECT coalesce(max(\"連番\"), 0) FROM \"変更バッチ\""));
    return select.step() ? select.columnInt(0) : 0;
}

// Remembers how far this copy is in step: the server's last number taken in, and the last
// batch of the log the server has.
void recordInStep(Records& records, const QString& address, qint64 pulled, qint64 pushed,
                  const std::function<void()>& alsoDo = {}) {
    // Everything in one local transaction, so the writes of `alsoDo` and both numbers commit
    // together or not at all.
    FamilyFile& file = records.file();
    Records::Transaction transaction(records);
    if (alsoDo) {
        alsoDo();
    }
    // An empty address keeps the stored one.
    if (!address.isEmpty()) {
        sharing_tables::setValue(file, sharing_tables::kServerKey, address);
    }
    sharing_tables::setValue(file, sharing_tables::kPulledKey, QString::number(pulled));
    // A negative `pushed` means everything logged so far. It is read after `alsoDo`, so batches it
    // writes, like the first upload in recordShared, count as pushed.
    sharing_tables::setValue(file, sharing_tables::kPushedKey,
                             QString::number(pushed < 0 ? lastBatchNumber(file) : pushed));
    transaction.commit();
}

// A missing or non-numeric value reads as 0.
qint64 storedNumber(FamilyFile& file, const QString& key) {
    return sharing_tables::value(file, key).value_or(QString()).toLongLong();
}

} // namespace

Batch snapshot(Records& records, const QString& command) {
    // Two walks over the rows, the codes' holders first: keeping every row's values for a
    // second look held a hundred megabytes for a large family, and walking them again cost
    // more than reading the rows twice.
    QHash<QString, QString> uidOfCode;
    records.forEachRow([&](const Records::RowView& row) {
        const QString uid = row.value(Column::PersonUid).toString();
        if (uid.isEmpty()) {
            return;
        }
        const QString code = row.value(Column::Code).toString();
        // With codes held twice, the first row's person wins.
        if (!uidOfCode.contains(code)) {
            uidOfCode.insert(code, uid);
        }
    });
    const person_state::UidOfCode uidOf = [&](const QString& code) {
        return uidOfCode.value(code);
    };
    family_sync::States after;
    person_state::Values values;
    records.forEachRow([&](const Records::RowView& row) {
        // `values` is reused across rows; every column is overwritten, so no value is carried over
        // from the previous row.
        for (int c = 0; c < kColumnCount; ++c) {
            values[static_cast<size_t>(c)] = row.value(static_cast<Column>(c));
        }
        const QString uid = values[static_cast<size_t>(Column::PersonUid)].toString();
        if (!uid.isEmpty()) {
            // A later row with the same uid replaces the earlier state.
            after[uid] = person_state::stateOf(values, uidOf);
        }
    });
    const family_sync::Author& author = family_sync::Author::current();
    // Fresh id, the current author and installation, and the UTC time. The changes run from an
    // empty family to every person's state.
    return Batch{QUuid::createUuid().toString(QUuid::WithoutBraces),
                 author.name,
                 author.installation,
                 QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                 command,
                 family_sync::changesBetween({}, after)};
}

// A new part starts once the current one has reached `limit`, but never between two changes of the
// same person, so parts can exceed it. With limit 2, changes A,A,A,B give [A,A,A] and [B]. Each
// part gets its own id and copies the rest of the head; a batch without changes gives no parts.
std::vector<Batch> inParts(Batch batch, size_t limit) {
    std::vector<Batch> parts;
    for (Change& change : batch.changes) {
        const bool samePerson =
            !parts.empty() && parts.back().changes.back().person == change.person;
        if (parts.empty() || (parts.back().changes.size() >= limit && !samePerson)) {
            parts.push_back(Batch{QUuid::createUuid().toString(QUuid::WithoutBraces),
                                  batch.author,
                                  batch.installation,
                                  batch.time,
                                  batch.command,
                                  {}});
        }
        parts.back().changes.push_back(std::move(change));
    }
    return parts;
}

// The compact JSON that push hands to keifuna.apply_batch.
QByteArray batchJson(const Batch& batch) {
    QJsonArray changes;
    for (const Change& change : batch.changes) {
        changes.append(QJsonObject{{QStringLiteral("person"), change.person},
                                   {QStringLiteral("column"), change.column},
                                   {QStringLiteral("before"), jsonOf(change.before)},
                                   {QStringLiteral("after"), jsonOf(change.after)}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("id"), batch.id},
                                     {QStringLiteral("author"), batch.author},
                                     {QStringLiteral("installation"), batch.installation},
                                     {QStringLiteral("time"), batch.time},
                                     {QStringLiteral("command"), batch.command},
                                     {QStringLiteral("changes"), changes}})
        .toJson(QJsonDocument::Compact);
}

Pushed push(pg::Connection& connection, const QString& familyId, const Batch& batch) {
    const pg::Value answer =
        connection.scalar(QStringLiteral("SELECT keifuna.apply_batch($1::uuid, $2::jsonb)::text"),
                          {familyId, QString::fromUtf8(batchJson(batch))});
    // A NULL answer parses to an empty object, which reads as Applied with seq 0 and no conflicts.
    const QJsonObject result =
        QJsonDocument::fromJson(answer.value_or(QString()).toUtf8()).object();
    Pushed pushed;
    const QString status = result.value(QStringLiteral("status")).toString();
    // Any status other than "known" or "proposed", missing included, counts as Applied.
    pushed.status = status == QStringLiteral("known")      ? Pushed::Status::Known
                    : status == QStringLiteral("proposed") ? Pushed::Status::Proposed
                                                           : Pushed::Status::Applied;
    pushed.seq = result.value(QStringLiteral("seq")).toInteger();
    pushed.conflicts = result.value(QStringLiteral("conflicts")).toInt();
    return pushed;
}

std::vector<Batch> pull(pg::Connection& connection, qint64 after, qint64* last) {
    return pg::inTransaction(connection, [&] {
        // One snapshot: the last number and the batches up to it agree.
        connection.query(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
        // Compiling the read to machine code costs more than the read.
        connection.query(QStringLiteral("SET LOCAL jit = off"));
        // coalesce keeps the value from being NULL, so it can be dereferenced; an empty server
        // gives 0.
        const qint64 upTo =
            connection.scalar(QStringLiteral("SELECT coalesce(max(seq), 0) FROM keifuna.batches"))
                ->toLongLong();
        // The batches apart from their changes: a join reads a million changes, and each
        // repeating its batch's five texts cost as much as the changes themselves.
        const std::vector<pg::Value> range = {QString::number(after), QString::number(upTo)};
        const std::vector<pg::Row> heads = connection.query(
            QStringLiteral("SELECT seq, id, author, installation, \"time\", command FROM "
                           "keifuna.batches WHERE seq > $1 AND seq <= $2 ORDER BY seq"),
            range);
        const std::vector<pg::Row> rows = connection.query(
            QStringLiteral("SELECT batch, person, \"column\", before, after FROM keifuna.changes "
                           "WHERE batch > $1 AND batch <= $2 ORDER BY batch, ord"),
            range);
        // A batch none of whose changes this member may read does not come.
        QHash<QString, const pg::Row*> headOf;
        for (const pg::Row& head : heads) {
            // Keyed by the seq text, which is the form that the batch column of changes comes back
            // in.
            headOf.insert(*head[0], &head);
        }
        std::vector<Batch> batches;
        QString current;
        for (const pg::Row& row : rows) {
            // Rows come ordered by batch, so a change of batch number starts the next batch.
            if (batches.empty() || *row[0] != current) {
                current = *row[0];
                const pg::Row& head = *headOf.value(current);
                batches.push_back(Batch{*head[1], *head[2], *head[3], *head[4], *head[5], {}});
            }
            batches.back().changes.push_back(Change{*row[1], *row[2], row[3], row[4]});
        }
        // Never moves back: with `after` at 10 and `upTo` at 8, the result stays 10.
        if (last != nullptr) {
            *last = std::max(after, upTo);
        }
        return batches;
    });
}

bool isShared(Records& records) {
    return sharing_tables::value(records.file(), sharing_tables::kServerKey).has_value();
}

void checkShareable(Records& records, family_sync::ChangeLog& log) {
    // A file without the sharing tables, or without a kept change log, is in the older format.
    if (!sharing_tables::present(records.file()) || !log.isKept()) {
        throw StoreError(
            QStringLiteral("この家系図ファイルは古い形式のままのため共有できません。"));
    }
    if (isShared(records)) {
        throw StoreError(QStringLiteral("この家系図はすでに共有されています。"));
    }
}

std::vector<Batch> firstUpload(Records& records) {
    // One snapshot labelled as the start of sharing, in parts of about kShareBatchChanges changes
    // each.
    return inParts(snapshot(records, QStringLiteral("共有の開始")), kShareBatchChanges);
}

qint64 uploadFirst(pg::Connection& connection, const QString& familyId,
                   const std::vector<Batch>& first) {
    // Nothing to upload leaves the server's numbering untouched.
    if (first.empty()) {
        return 0;
    }
    // Numbered as apply_batch numbers batches: one at a time, in the order they commit.
    connection.query(
        QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('keifuna.apply_batch'))"));
    // Runs inside upload's transaction, so the advisory lock holds until commit and the seq
    // numbers of the parts are consecutive in commit order.
    std::vector<qint64> numbers;
    for (const Batch& part : first) {
        numbers.push_back(
            connection
                .scalar(QStringLiteral("INSERT INTO keifuna.batches (id, author, installation, "
                                       "\"time\", command) VALUES ($1::uuid, $2, $3, $4, $5) "
                                       "RETURNING seq"),
                        {part.id, part.author, part.installation, part.time, part.command})
                ->toLongLong());
    }
    pg::CopyIn copy(connection, QStringLiteral("COPY keifuna.changes (batch, ord, person, "
                                               "\"column\", before, after) FROM STDIN"));
    for (size_t i = 0; i < first.size(); ++i) {
        // ord restarts at 1 in each batch; pull reads changes back by batch, then ord.
        qint64 order = 0;
        for (const Change& change : first[i].changes) {
            copy.field(numbers[i]);
            copy.field(++order);
            copy.field(change.person);
            copy.field(change.column);
            copy.field(change.before);
            copy.field(change.after);
            copy.endRow();
        }
    }
    copy.finish();
    // Hands the first part's number to the server and returns the number it answers, which
    // recordShared stores as taken in.
    return connection
        .scalar(QStringLiteral("SELECT keifuna.settle_first_upload($1::uuid, $2)"),
                {familyId, QString::number(numbers.front())})
        ->toLongLong();
}

qint64 upload(const QString& address, const QString& password, const QString& familyId,
              const QString& name, const std::vector<Batch>& first, const QStringList& members,
              QString* certificate) {
    // No pinned certificate yet: this first connection is where the server's chain is read and
    // kept.
    pg::Connection connection(address, password);
    if (certificate != nullptr) {
        *certificate = connection.serverCertificate();
    }
    // migrate commits its own transaction before the family is created.
    server_schema::migrate(connection);
    return pg::inTransaction(connection, [&] {
        const pg::Value held =
            connection.scalar(QStringLiteral("SELECT id::text FROM keifuna.family"));
        // A family row of any id means this database is taken.
        if (held) {
            throw ServerError(*held == familyId
                                  ? QStringLiteral("この家系図はすでにこのサーバーで共有されて"
                                                   "います。参加するには招待状を使ってください。")
                                  : QStringLiteral("このデータベースには別の家系図があります。"));
        }
        connection.query(QStringLiteral("INSERT INTO keifuna.family (id, name) VALUES ($1, $2)"),
                         {familyId, name});
        connection.query(QStringLiteral("INSERT INTO keifuna.members (login, role) VALUES "
                                        "(session_user, 'owner')"));
        for (const QString& member : members) {
            // Each member is "login=role", split at the first '='; "x=y=z" gives login x and role
            // y=z.
            const QString login = member.section(QLatin1Char('='), 0, 0);
            const QString role = member.section(QLatin1Char('='), 1);
            connection.query(QStringLiteral("SELECT keifuna.set_member($1, $2)"), {login, role});
        }
        return uploadFirst(connection, familyId, first);
    });
}

void recordShared(Records& records, const QString& address, const std::vector<Batch>& first,
                  qint64 seq, const QString& certificate) {
    // The pinned certificate, the first batches in the local log and the numbers are written in
    // one transaction. The -1 counts those batches as already on the server.
    recordInStep(records, address, seq, -1, [&] {
        if (!certificate.isEmpty()) {
            sharing_tables::setValue(records.file(), sharing_tables::kCertificateKey, certificate);
        }
        for (const Batch& part : first) {
            family_sync::ChangeLog::write(records.file(), part, true);
        }
    });
}

void share(Records& records, family_sync::ChangeLog& log, const QString& address,
           const QStringList& members, const QString& password) {
    checkShareable(records, log);
    const std::vector<Batch> first = firstUpload(records);
    QString certificate;
    // The family's name is the file's base name. The file is marked shared only after the server
    // has committed.
    const qint64 seq =
        upload(address, password, change_log_tables::familyId(records.file()),
               QFileInfo(records.file().path()).completeBaseName(), first, members, &certificate);
    recordShared(records, address, first, seq, certificate);
}

void admit(const QString& address, const QString& password, const QString& login,
           const QString& role, const QString& certificate) {
    // Connects with the pinned certificate, so a member is only registered with the server this
    // family was shared on.
    pg::Connection connection(address, password, certificate);
    connection.query(QStringLiteral("SELECT keifuna.set_member($1, $2)"), {login, role});
}

void writeInvitation(const QString& path, const QString& familyId, const QString& address,
                     const QString& certificate) {
    // QSaveFile replaces the file only on commit, so a failed write leaves any old invitation as
    // it was.
    QSaveFile out(path);
    QJsonObject invitation{{QStringLiteral("kind"), kInvitationKind},
                           {QStringLiteral("format"), kInvitationFormat},
                           {QStringLiteral("family"), familyId},
                           {QStringLiteral("server"), pg::withoutUser(address)}};
    if (!certificate.isEmpty()) {
        invitation.insert(QStringLiteral("certificate"), certificate);
    }
    const QByteArray text = QJsonDocument(invitation).toJson();
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit()) {
        throw StoreError(QStringLiteral("招待状 [ %1 ] を書けませんでした。").arg(path));
    }
}

Invitation readInvitation(const QString& path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        throw StoreError(QStringLiteral("招待状 [ %1 ] を開けません。").arg(path));
    }
    // Anything that is not a JSON object yields an empty object, and the checks below reject it.
    const QJsonObject object = QJsonDocument::fromJson(in.read(kMaxInvitationBytes)).object();
    Invitation invitation{object.value(QStringLiteral("family")).toString(),
                          object.value(QStringLiteral("server")).toString(),
                          object.value(QStringLiteral("certificate")).toString()};
    // Rejects a wrong kind or format, an id that is not a UUID, an empty address, an address that
    // carries a password, or a certificate that is not PEM.
    if (object.value(QStringLiteral("kind")).toString() != kInvitationKind ||
        object.value(QStringLiteral("format")).toInt() != kInvitationFormat ||
        QUuid::fromString(invitation.family).isNull() || invitation.address.isEmpty() ||
        pg::carriesPassword(invitation.address) ||
        (!invitation.certificate.isEmpty() &&
         !invitation.certificate.startsWith(QStringLiteral("-----BEGIN CERTIFICATE-----")))) {
        throw StoreError(
            QStringLiteral("[ %1 ] はケイフナの招待状ではないか、壊れています。").arg(path));
    }
    return invitation;
}

void join(const QString& invitationPath, const QString& out, const QString& login,
          const QString& password) {
    const Invitation invitation = readInvitation(invitationPath);
    // Checked before connecting, so an existing file is never touched.
    if (QFileInfo::exists(out)) {
        throw StoreError(
            QStringLiteral("[ %1 ] はすでにあります。別の名前を指定してください。").arg(out));
    }
    // A given login replaces the invitation's user; otherwise libpq's defaults choose it.
    pg::Connection connection(login.isEmpty() ? invitation.address
                                              : pg::withUser(invitation.address, login),
                              password, invitation.certificate);
    checkFamily(connection, invitation.family);
    qint64 last = 0;
    // From 0: every batch this member may read, with `last` set to the server's highest number.
    const std::vector<Batch> batches = pull(connection, 0, &last);
    const QString part = out + QStringLiteral(".part");
    // Clears a leftover from an earlier attempt.
    QFile::remove(part);
    try {
        FamilyFile::writeTemplate(part);
        {
            // The inner block closes the file before the rename.
            FamilyFile file = FamilyFile::open(part);
            // The server's family from nothing: no top person of the template's own.
            file.execute(QStringLiteral("DELETE FROM \"登録\""));
            file.execute(QStringLiteral("UPDATE \"家系情報\" SET \"値\" = ? WHERE \"項目\" = ?"),
                         {invitation.family, change_log_tables::kFamilyIdKey});
            Records records(file);
            ChangeHistory history(records);
            family_sync::ChangeLog log(file, history);
            if (!batches.empty()) {
                merge::apply(records, log, batches);
            }
            // The copy syncs with the login that joined, whoever runs it later.
            recordInStep(records, pg::withUser(invitation.address, connection.user()), last, -1,
                         [&] {
                             if (!invitation.certificate.isEmpty()) {
                                 sharing_tables::setValue(file, sharing_tables::kCertificateKey,
                                                          invitation.certificate);
                             }
                         });
        }
        // QFile::rename does not overwrite, so a file that appeared at `out` meanwhile makes this
        // fail.
        if (!QFile::rename(part, out)) {
            throw StoreError(QStringLiteral("[ %1 ] を作れませんでした。").arg(out));
        }
    } catch (...) {
        // Any failure removes the half-built copy and passes the error on.
        QFile::remove(part);
        throw;
    }
}

Outbox outbox(Records& records) {
    FamilyFile& file = records.file();
    // No server address means the file was never shared.
    const std::optional<QString> address = sharing_tables::value(file, sharing_tables::kServerKey);
    if (!address) {
        throw StoreError(QStringLiteral("この家系図は共有されていません。"));
    }
    Outbox outbox;
    outbox.address = *address;
    outbox.certificate =
        sharing_tables::value(file, sharing_tables::kCertificateKey).value_or(QString());
    outbox.familyId = change_log_tables::familyId(file);
    outbox.pulled = storedNumber(file, sharing_tables::kPulledKey);
    outbox.pushedUpTo = storedNumber(file, sharing_tables::kPushedKey);
    // The local batches after the last one the server has; `upTo` is set to the last of them.
    outbox.batches = change_file::batchesAfter(file, outbox.pushedUpTo, &outbox.upTo);
    return outbox;
}

// Touches no local file, so it can run apart from the records that made the outbox.
Exchange exchange(const Outbox& outbox, const QString& password, bool send) {
    pg::Connection connection(outbox.address, password, outbox.certificate);
    checkFamily(connection, outbox.familyId);
    Exchange exchange;
    exchange.pushedUpTo = outbox.pushedUpTo;
    // Without `send`, pushedUpTo stays where it was and only the pull happens.
    if (send) {
        // A batch the server has already (its answer was lost) is known there.
        for (const Batch& batch : outbox.batches) {
            const Pushed pushed = push(connection, outbox.familyId, batch);
            if (pushed.status == Pushed::Status::Proposed) {
                ++exchange.outcome.proposed;
            } else {
                // A batch the server already knew counts as pushed.
                ++exchange.outcome.pushed;
            }
            exchange.outcome.serverConflicts += pushed.conflicts;
        }
        exchange.pushedUpTo = outbox.upTo;
    }
    exchange.last = outbox.pulled;
    // Starts from the last server number taken in, which stays put when nothing new comes.
    exchange.incoming = pull(connection, outbox.pulled, &exchange.last);
    return exchange;
}

int takeIn(Records& records, const Exchange& exchange,
           const std::function<void(const std::vector<Batch>&)>& merge) {
    FamilyFile& file = records.file();
    // Read before the merge writes the incoming batches to the local log.
    const qint64 before = lastBatchNumber(file);
    if (!exchange.incoming.empty()) {
        merge(exchange.incoming);
    }
    // The batches just taken in came from the server; when the server had the whole log
    // before them, it has them too.
    recordInStep(records, QString(), exchange.last,
                 exchange.pushedUpTo >= before ? -1 : exchange.pushedUpTo);
    // The conflicts still open after the merge, whether old or new.
    return static_cast<int>(merge::openConflicts(records).size());
}

SyncOutcome sync(Records& records, family_sync::ChangeLog& log, const QString& password) {
    Exchange done = exchange(outbox(records), password);
    // The merge runs inside takeIn, so the pulled count is the number of batches merge::apply
    // applied.
    done.outcome.openConflicts = takeIn(records, done, [&](const std::vector<Batch>& batches) {
        done.outcome.pulled = merge::apply(records, log, batches).batchesApplied;
    });
    return done.outcome;
}

} // namespace shared_family

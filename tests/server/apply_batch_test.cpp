// The server applies one batch at a time: compare-and-set per person and column, the same
// batch once however often it comes, a forged or malformed batch refused whole.
#include "server/pg_connection.h"
#include "server/server_error.h"
#include "server/server_schema.h"
#include "server/shared_family.h"
#include "store/change_log_tables.h"
#include "store/records.h"
#include "test_server.h"
#include "tree/open_family.h"

#include <QRandomGenerator>
#include <QUuid>
#include <libpq-fe.h>

namespace {

// Turns a UTF-8 literal into a QString; every Japanese column name, value and expected message
// fragment in these tests goes through here.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Each call draws a fresh random id and a fresh second UUID, so two calls with the same changes
// are two distinct batches to the server. A test that wants the server to recognise a resent batch
// must push the same returned object again.
family_sync::Batch batchOf(std::vector<family_sync::Change> changes) {
    return family_sync::Batch{QUuid::createUuid().toString(QUuid::WithoutBraces),
                              q("試験"),
                              QUuid::createUuid().toString(QUuid::WithoutBraces),
                              QStringLiteral("2026-12-14T12:00:00.000Z"),
                              q("上書登録"),
                              std::move(changes)};
}

// Each test gets its own database, holding the sample family as shared at setup, and an owner
// connection to it. The tests count on the shared state being exactly the sample's five persons.
class ApplyBatch : public ServerTest {
protected:
    // Order matters: the family id is read from the opened file before sharing, and the owner
    // connection opens only after sharing has created the schema and rows. An early return leaves
    // owner null; gtest does not run the test body after a skip or a fatal failure in SetUp.
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        address = newFamilyDatabase();
        sample = writeSampleFamily(family, QStringLiteral("sato.mdb"));
        // Scoped to SetUp, so the family file stays open only while its id is read and it is
        // shared.
        OpenFamily open(sample.path);
        familyId = change_log_tables::familyId(open.records().file());
        shared_family::share(open.records(), *open.changeLog(), address, {});
        owner = std::make_unique<pg::Connection>(address);
    }

    // Reads one person's column straight from the server's table. Tests compare the result with
    // std::nullopt to check that a value or a person is gone.
    pg::Value stored(const QString& person, const QString& column) {
        return owner->scalar(QStringLiteral("SELECT value FROM keifuna.person_values WHERE "
                                            "person = $1 AND \"column\" = $2"),
                             {person, column});
    }
    // The table name is spliced into the SQL text, because an identifier cannot be a bound
    // parameter; only literal names from these tests reach it. The count comes back as text, such
    // as "5", or as an empty string when the scalar has no value.
    QString count(const QString& table) {
        return owner->scalar(QStringLiteral("SELECT count(*) FROM keifuna.%1").arg(table))
            .value_or(QString());
    }

    TempFamily family;
    SampleFamily sample;
    QString address;
    QString familyId;
    std::unique_ptr<pg::Connection> owner;
};

TEST_F(ApplyBatch, SharingBringsEveryPersonAndTheSchemaOnce) {
    EXPECT_EQ(count(QStringLiteral("persons")), QStringLiteral("5"));
    EXPECT_EQ(stored(sample.uidOf[q("一郎")], q("備考")), q("秘密の備考一"));
    EXPECT_EQ(server_schema::version(*owner), server_schema::latestVersion());
    // Migrating again finds nothing to do.
    server_schema::migrate(*owner);
    // Each applied migration leaves one row, so the count equals the number of known migrations
    // only if the second migrate added none.
    EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM keifuna.migrations")),
              QString::number(server_schema::migrations().size()));
}

TEST_F(ApplyBatch, ADatabaseOfANewerProgramIsRefused) {
    // Records a version one past the latest this build knows, as if a later program had migrated
    // the database.
    owner->query(QStringLiteral("INSERT INTO keifuna.migrations (version) VALUES ($1)"),
                 {QString::number(server_schema::latestVersion() + 1)});
    try {
        server_schema::migrate(*owner);
        FAIL() << "migrated a newer database";
    } catch (const ServerError& error) {
        EXPECT_TRUE(error.message().contains(q("新しい版"))) << error.message().toStdString();
    }
}

TEST_F(ApplyBatch, ComparesAndSetsEachColumnAndKnowsABatchAgain) {
    const QString ichiro = sample.uidOf[q("一郎")];
    const family_sync::Batch first =
        batchOf({{ichiro, q("備考"), q("秘密の備考一"), q("大工")},
                 {ichiro, q("電話"), q("秘密の電話一"), q("03-1234")}});
    const shared_family::Pushed applied = shared_family::push(*owner, familyId, first);
    EXPECT_EQ(applied.status, shared_family::Pushed::Status::Applied);
    EXPECT_EQ(applied.conflicts, 0);
    EXPECT_EQ(stored(ichiro, q("備考")), q("大工"));
    // Sent again after a lost answer: known, nothing applied twice.
    const shared_family::Pushed again = shared_family::push(*owner, familyId, first);
    EXPECT_EQ(again.status, shared_family::Pushed::Status::Known);
    EXPECT_EQ(again.seq, applied.seq);
    // A stale base: the server keeps its value and records the conflict; the part that still
    // matches its base is applied.
    const family_sync::Batch stale = batchOf({{ichiro, q("備考"), q("秘密の備考一"), q("左官")},
                                              {ichiro, q("名"), q("一郎"), q("一朗")}});
    // Trace: the first change's base is the value from before the first batch, but the server now
    // holds the first batch's value, so it conflicts. The second change's base still matches, so
    // it applies: one conflict.
    EXPECT_EQ(shared_family::push(*owner, familyId, stale).conflicts, 1);
    EXPECT_EQ(stored(ichiro, q("備考")), q("大工"));
    EXPECT_EQ(stored(ichiro, q("名")), q("一朗"));
    const std::vector<pg::Row> conflicts = owner->query(QStringLiteral(
        "SELECT \"column\", base, ours, theirs, batch::text FROM keifuna.conflicts"));
    ASSERT_EQ(conflicts.size(), 1U);
    // A conflict row keeps the stale base, the server's value as ours, the incoming value as
    // theirs, and the id of the batch that brought it.
    EXPECT_EQ(conflicts[0],
              (pg::Row{q("備考"), q("秘密の備考一"), q("大工"), q("左官"), stale.id}));
}

// Two sessions change one person's column at once: the one that comes second waits for the
// first, then finds its base gone and keeps both values as a conflict. Nothing is lost.
TEST_F(ApplyBatch, TwoSessionsChangingOneColumnAtOnce) {
    const QString taro = sample.uidOf[q("太郎")];
    const family_sync::Batch mine = batchOf({{taro, q("備考"), q("公開可の備考"), q("庄屋")}});
    const family_sync::Batch theirs = batchOf({{taro, q("備考"), q("公開可の備考"), q("名主")}});
    pg::Connection second(address);
    // The open transaction makes the first push hold its locks until COMMIT, so the second session
    // has to wait for them.
    owner->query(QStringLiteral("BEGIN"));
    shared_family::push(*owner, familyId, mine);
    const QByteArray family = familyId.toUtf8();
    const QByteArray json = shared_family::batchJson(theirs);
    const char* values[] = {family.constData(), json.constData()};
    // Sent asynchronously, so the test keeps control while the second session blocks inside
    // apply_batch; both parameters go as text and are cast in the statement.
    ASSERT_EQ(PQsendQueryParams(second.handle(),
                                "SELECT keifuna.apply_batch($1::uuid, $2::jsonb)::text", 2, nullptr,
                                values, nullptr, nullptr, 0),
              1);
    // The second session is inside the procedure, waiting for the first to finish.
    pg::Connection watcher(address);
    const QString pid = QString::number(PQbackendPID(second.handle()));
    // A third connection polls pg_stat_activity until the second backend reports a lock wait.
    // Meanwhile the second session must stay busy, since a finished query would mean it never
    // waited; PQconsumeInput lets PQisBusy see any result that has arrived.
    while (
        watcher
            .scalar(QStringLiteral("SELECT wait_event_type FROM pg_stat_activity WHERE pid = $1"),
                    {pid})
            .value_or(QString()) != QStringLiteral("Lock")) {
        PQconsumeInput(second.handle());
        ASSERT_EQ(PQisBusy(second.handle()), 1) << "the second session did not wait";
    }
    // Committing releases the locks, and the waiting apply then finds the first batch's value
    // where its base used to be.
    owner->query(QStringLiteral("COMMIT"));
    PGresult* result = PQgetResult(second.handle());
    ASSERT_EQ(PQresultStatus(result), PGRES_TUPLES_OK) << PQresultErrorMessage(result);
    const QString answer = QString::fromUtf8(PQgetvalue(result, 0, 0));
    PQclear(result);
    // libpq needs the results drained until null before the connection can send another query.
    while ((result = PQgetResult(second.handle())) != nullptr) {
        PQclear(result);
    }
    // The answer is matched as text, so this check relies on the exact JSON text the function
    // returns.
    EXPECT_TRUE(answer.contains(QStringLiteral("\"conflicts\": 1"))) << answer.toStdString();
    EXPECT_EQ(stored(taro, q("備考")), q("庄屋"));
    EXPECT_EQ(owner->query(QStringLiteral("SELECT ours, theirs FROM keifuna.conflicts")),
              (std::vector<pg::Row>{{q("庄屋"), q("名主")}}));
    // Both batches are in the log, the first numbered first.
    EXPECT_EQ(owner->query(QStringLiteral("SELECT id::text FROM keifuna.batches ORDER BY seq "
                                          "DESC LIMIT 2")),
              (std::vector<pg::Row>{{theirs.id}, {mine.id}}));
}

// A batch the server must not take is refused whole: nothing of it applied, nothing logged.
TEST_F(ApplyBatch, ForgedBatchesAreRefusedWhole) {
    const QString guest = newLogin(QStringLiteral("guest"));
    owner->query(QStringLiteral("SELECT keifuna.set_member($1, 'guest')"), {guest});
    const QString taro = sample.uidOf[q("太郎")];
    const family_sync::Change fine{taro, q("備考"), q("公開可の備考"), q("庄屋")};
    const QString otherFamily = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString stranger = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Pushed under the owner first, then edited in memory while keeping its id, so the last case
    // resends a known id with different contents.
    family_sync::Batch known = batchOf({fine});
    shared_family::push(*owner, familyId, known);
    known.changes.front().after = q("書き換え");
    struct Case {
        const char* name;
        QString family;
        QString login; // empty: the owner
        family_sync::Batch batch;
        const char* message;
    };
    // Each case carries one defect, and most also carry a valid change. After each case the batch
    // count and the person count must be unchanged, so a batch that was partly taken, logged or
    // that added a person would show.
    const std::vector<Case> cases = {
        {"another family", otherFamily, {}, batchOf({fine}), "別の家系図"},
        {"a guest", familyId, guest, batchOf({fine}), "閲覧だけ"},
        {"a person the family never had",
         familyId,
         {},
         batchOf({fine, {stranger, q("名"), {}, q("某")}}),
         "いません"},
        {"a huge value",
         familyId,
         {},
         batchOf({fine, {taro, q("電話"), {}, QString(70000, QLatin1Char('x'))}}),
         "長すぎます"},
        {"an unknown column",
         familyId,
         {},
         batchOf({fine, {taro, q("当事者"), {}, q("A09")}}),
         "ありません"},
        {"before equal to after",
         familyId,
         {},
         batchOf({fine, {taro, q("名"), q("太郎"), q("太郎")}}),
         "形が正しくありません"},
        {"a known id with other changes", familyId, {}, known, "内容が違います"},
    };
    // Taken after the known batch was pushed, so that batch is part of the baseline.
    const QString batchesBefore = count(QStringLiteral("batches"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty login connects as the owner; any other connects through as() with that login.
        pg::Connection connection(c.login.isEmpty() ? address : as(address, c.login));
        try {
            shared_family::push(connection, c.family, c.batch);
            ADD_FAILURE() << "taken";
        } catch (const ServerError& error) {
            EXPECT_TRUE(error.message().contains(q(c.message))) << error.message().toStdString();
        }
        EXPECT_EQ(stored(taro, q("備考")), q("庄屋"));
        EXPECT_EQ(count(QStringLiteral("batches")), batchesBefore);
        EXPECT_EQ(count(QStringLiteral("persons")), QStringLiteral("5"));
    }
}

// A link column holds whatever a copy wrote there, as any other column does: a long text that
// no index entry could hold is stored like a short one, not refused by the server's own lookup
// of spouses.
TEST_F(ApplyBatch, ALongTextInALinkColumnIsStoredLikeAnyOther) {
    const QString taro = sample.uidOf[q("太郎")];
    QString text;
    // The fixed seed makes the text identical on every run.
    QRandomGenerator random(7); // varied text, which no compression brings under a page
    for (int n = 0; n < 12000; ++n) {
        // Each character is one of 0x60 code points starting at U+3040, so the 12000 characters
        // take 36000 bytes in UTF-8.
        text.append(QChar(u'぀' + static_cast<char16_t>(random.bounded(0x60))));
    }
    // The change has no before, so no base is compared and the value is simply written.
    shared_family::push(*owner, familyId, batchOf({{taro, q("連帯者(3)"), {}, text}}));
    EXPECT_EQ(stored(taro, q("連帯者(3)")), text);
}

// Persons come and go as on a copy: a removal takes only a person nobody changed since, and a
// change of a person removed here waits as a conflict.
TEST_F(ApplyBatch, PersonsComeAndGoAsOnACopy) {
    const QString jiro = sample.uidOf[q("次郎")];
    const QString grandchild = sample.uidOf[q("孫")];
    const QString taro = sample.uidOf[q("太郎")];
    const QString newcomer = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The batch that removes `person` as its values stand now on the server.
    const auto removal = [&](const QString& person) {
        std::vector<family_sync::Change> changes;
        for (const pg::Row& row : owner->query(
                 QStringLiteral("SELECT \"column\", value FROM keifuna.person_values WHERE "
                                "person = $1 ORDER BY \"column\""),
                 {person})) {
            changes.push_back({person, *row[0], row[1], std::nullopt});
        }
        changes.push_back({person, q("人"), q("1"), std::nullopt});
        return batchOf(changes);
    };
    // Built now, so its base for the column changed next is the old value.
    const family_sync::Batch removesGrandchild = removal(grandchild);
    // Changed here after the other copy read him.
    shared_family::push(*owner, familyId,
                        batchOf({{grandchild, q("備考"), q("秘密の備考孫"), q("書き足し")}}));
    // One batch adds a person (the person column first, then a name) and clears another's value;
    // all bases match, so there are no conflicts.
    const shared_family::Pushed pushed =
        shared_family::push(*owner, familyId,
                            batchOf({{newcomer, q("人"), std::nullopt, q("1")},
                                     {newcomer, q("名"), std::nullopt, q("新")},
                                     {taro, q("備考"), q("公開可の備考"), std::nullopt}}));
    EXPECT_EQ(pushed.conflicts, 0);
    EXPECT_EQ(shared_family::push(*owner, familyId, removal(jiro)).conflicts, 0);
    // The grandchild's removal carries a stale base, so it is not taken. It leaves one conflict,
    // on the person column, with ours "1" and theirs nothing, and the grandchild keeps every
    // value.
    EXPECT_EQ(shared_family::push(*owner, familyId, removesGrandchild).conflicts, 1);
    // Both changes target the person just removed, with bases that match his old values; each
    // becomes a conflict with ours nothing.
    EXPECT_EQ(shared_family::push(*owner, familyId,
                                  batchOf({{jiro, q("備考"), q("公開可の備考次"), q("戻す")},
                                           {jiro, q("名"), q("次郎"), q("次朗")}}))
                  .conflicts,
              2);

    EXPECT_EQ(stored(newcomer, q("名")), q("新"));
    EXPECT_EQ(stored(taro, q("備考")), std::nullopt);
    EXPECT_EQ(stored(jiro, q("名")), std::nullopt);
    EXPECT_EQ(stored(grandchild, q("備考")), q("書き足し"));
    EXPECT_EQ(stored(grandchild, q("名")), q("孫"));
    const auto present = [&](const QString& person) {
        return owner->scalar(QStringLiteral("SELECT present::text FROM keifuna.persons WHERE "
                                            "uid = $1"),
                             {person});
    };
    EXPECT_EQ(present(newcomer), q("true"));
    EXPECT_EQ(present(jiro), q("false"));
    EXPECT_EQ(present(grandchild), q("true"));
    const std::vector<pg::Row> conflicts =
        owner->query(QStringLiteral("SELECT person::text, \"column\", base, ours, theirs FROM "
                                    "keifuna.conflicts ORDER BY seq"));
    EXPECT_EQ(conflicts,
              (std::vector<pg::Row>{{grandchild, q("人"), q("1"), q("1"), std::nullopt},
                                    {jiro, q("備考"), q("公開可の備考次"), std::nullopt, q("戻す")},
                                    {jiro, q("名"), q("次郎"), std::nullopt, q("次朗")}}));
}

// A family's first upload goes in parts, each a batch the server takes whole; no person is
// split between two.
TEST(ShareParts, KeepEveryChangeInOrderAndEachPersonInOnePart) {
    // Needs no database: it only checks how inParts splits one batch.
    struct Case {
        const char* name;
        std::vector<int> changesPerPerson;
        size_t limit;
        std::vector<size_t> partSizes;
    };
    // The expected sizes show a part closing once it holds at least limit changes. With limit 4,
    // {2,2,3} gives 2+2=4, which closes the part, then 3; {3,3} gives 3, under 4, so the next
    // person joins it, making 6.
    const std::vector<Case> cases = {
        {"nothing", {}, 4, {}},
        {"fits in one", {2, 2}, 4, {4}},
        {"a person fills a part", {2, 2, 3}, 4, {4, 3}},
        {"a person is never split", {3, 3}, 4, {6}},
        {"larger than a part alone", {9, 1}, 4, {9, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        family_sync::Batch whole = batchOf({});
        for (size_t person = 0; person < c.changesPerPerson.size(); ++person) {
            for (int n = 0; n < c.changesPerPerson[person]; ++n) {
                // Person and column are indices, so every change reads as a distinct "person/n" in
                // the order check.
                whole.changes.push_back(
                    {QString::number(person), QString::number(n), std::nullopt, q("値")});
            }
        }
        const std::vector<family_sync::Batch> parts = shared_family::inParts(whole, c.limit);
        const auto names = [](const std::vector<family_sync::Change>& changes) {
            QStringList all;
            for (const family_sync::Change& change : changes) {
                all.append(change.person + QLatin1Char('/') + change.column);
            }
            return all;
        };
        std::vector<size_t> sizes;
        QStringList joined;
        QStringList ids;
        for (const family_sync::Batch& part : parts) {
            sizes.push_back(part.changes.size());
            joined += names(part.changes);
            ids.append(part.id);
            EXPECT_EQ(part.command, whole.command);
            EXPECT_EQ(part.author, whole.author);
        }
        EXPECT_EQ(sizes, c.partSizes);
        // Joined in order, the parts must give back the whole batch's changes exactly.
        EXPECT_EQ(joined, names(whole.changes));
        // Each part must carry its own id.
        ids.removeDuplicates();
        EXPECT_EQ(ids.size(), static_cast<qsizetype>(parts.size()));
    }
}

// A relative's batch waits for an editor; it changes nothing by itself.
TEST_F(ApplyBatch, ARelativeProposes) {
    // A relative's push is held as a proposal, so the stored value keeps its old text and one
    // proposal row exists.
    const QString relative = newLogin(QStringLiteral("relative"));
    owner->query(QStringLiteral("SELECT keifuna.set_member($1, 'relative')"), {relative});
    pg::Connection connection(as(address, relative));
    const QString taro = sample.uidOf[q("太郎")];
    const shared_family::Pushed pushed = shared_family::push(
        connection, familyId, batchOf({{taro, q("備考"), q("公開可の備考"), q("庄屋")}}));
    EXPECT_EQ(pushed.status, shared_family::Pushed::Status::Proposed);
    EXPECT_EQ(stored(taro, q("備考")), q("公開可の備考"));
    EXPECT_EQ(count(QStringLiteral("proposals")), QStringLiteral("1"));
}

} // namespace

// A family's first upload is streamed and settled at once, and the policies ask who reads
// once per statement; both must leave the server exactly as pushing batch by batch and
// asking row by row did.
#include "server/pg_connection.h"
#include "server/pg_copy.h"
#include "server/server_error.h"
#include "server/server_schema.h"
#include "server/shared_family.h"
#include "store/change_log_tables.h"
#include "store/records.h"
#include "support/generated_family.h"
#include "test_server.h"
#include "tree/open_family.h"

#include <QUuid>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Every table a batch changes, as text in a fixed order; the times of receipt aside.
const QStringList kSettledTables = {
    QStringLiteral("SELECT uid, present FROM keifuna.persons ORDER BY uid"),
    QStringLiteral("SELECT person, \"column\", value FROM keifuna.person_values ORDER BY 1, 2"),
    QStringLiteral("SELECT seq, id, author, installation, \"time\", command, login = "
                   "current_user FROM keifuna.batches ORDER BY seq"),
    QStringLiteral("SELECT batch, ord, person, \"column\", before, after FROM keifuna.changes "
                   "ORDER BY batch, ord"),
    QStringLiteral("SELECT person, \"column\", base, ours, theirs, batch FROM keifuna.conflicts "
                   "ORDER BY seq"),
};

std::vector<std::vector<pg::Row>> settled(pg::Connection& connection) {
    std::vector<std::vector<pg::Row>> tables;
    for (const QString& sql : kSettledTables) {
        tables.push_back(connection.query(sql));
    }
    return tables;
}

class FirstUpload : public ServerTest {
protected:
    // A database with the schema up to `version` (the latest when 0), the family recorded and
    // its owner; a connection as the owner.
    std::unique_ptr<pg::Connection> preparedDatabase(int version = 0) {
        address = newFamilyDatabase();
        auto owner = std::make_unique<pg::Connection>(address);
        migrateTo(*owner, version);
        recordFamily(*owner, familyId);
        return owner;
    }

    // The family's first upload pushed part by part, as before.
    static qint64 pushEach(pg::Connection& owner, const QString& family,
                           const std::vector<family_sync::Batch>& parts) {
        qint64 last = 0;
        for (const family_sync::Batch& part : parts) {
            last = shared_family::push(owner, family, part).seq;
        }
        return last;
    }

    TempFamily family;
    QString familyId;
    QString address; // of the database prepared last
};

// Streamed and settled, or pushed part by part: the same persons, values, batch numbers,
// logged changes, and no conflicts; afterwards both take a part sent again as known and a new
// batch alike.
TEST_F(FirstUpload, EndsAsPushingEachPartWould) {
    const QString path = family.folder() + QStringLiteral("generated.mdb");
    writeGeneratedFamily(path, 400, 11, false);
    OpenFamily open(path);
    familyId = change_log_tables::familyId(open.records().file());
    // Small parts, so that there are many batches.
    const std::vector<family_sync::Batch> parts =
        shared_family::inParts(shared_family::snapshot(open.records(), q("共有の開始")), 700);
    ASSERT_GT(parts.size(), 3U);

    const std::unique_ptr<pg::Connection> streamed = preparedDatabase();
    const std::unique_ptr<pg::Connection> pushed = preparedDatabase();
    const qint64 last = pg::inTransaction(
        *streamed, [&] { return shared_family::uploadFirst(*streamed, familyId, parts); });
    EXPECT_EQ(last, pushEach(*pushed, familyId, parts));
    const auto expected = settled(*pushed);
    EXPECT_EQ(settled(*streamed), expected);
    EXPECT_GT(expected[1].size(), 4000U);

    const family_sync::Change someone = parts[1].changes.front();
    const family_sync::Batch later{QUuid::createUuid().toString(QUuid::WithoutBraces),
                                   q("試験"),
                                   QUuid::createUuid().toString(QUuid::WithoutBraces),
                                   QStringLiteral("2026-12-14T12:00:00.000Z"),
                                   q("上書登録"),
                                   {{someone.person, q("備考"), std::nullopt, q("後から")}}};
    for (pg::Connection* connection : {streamed.get(), pushed.get()}) {
        const shared_family::Pushed again = shared_family::push(*connection, familyId, parts[2]);
        EXPECT_EQ(again.status, shared_family::Pushed::Status::Known);
        EXPECT_EQ(shared_family::push(*connection, familyId, later).status,
                  shared_family::Pushed::Status::Applied);
    }
    EXPECT_EQ(settled(*streamed), settled(*pushed));
}

// What the copy streams is what the server stores: the characters that end a field or a row,
// the backslash, text that looks like the null mark, and empty text apart from none.
TEST_F(FirstUpload, CopyStoresEveryValueAsWritten) {
    const std::vector<std::optional<QString>> values = {
        q("山田\t太郎"), q("一行目\n二行目\r\n"), q("C:\\家系\\"),
        q("\\N"),        q("\\\t\n\r"),           QString(),
        std::nullopt,    q("末尾の\\"),           q("普通の名前"),
        q("行末だけ\r"), q("改行だけ\n"),
    };
    pg::Connection connection(newFamilyDatabase());
    const std::vector<pg::Row> rows = pg::inTransaction(connection, [&] {
        connection.query(QStringLiteral("CREATE TEMP TABLE copied (ord bigint, value text)"));
        pg::CopyIn copy(connection, QStringLiteral("COPY copied (ord, value) FROM STDIN"));
        for (size_t i = 0; i < values.size(); ++i) {
            copy.field(static_cast<qint64>(i));
            copy.field(values[i]);
            copy.endRow();
        }
        copy.finish();
        return connection.query(QStringLiteral("SELECT value FROM copied ORDER BY ord"));
    });
    ASSERT_EQ(rows.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i][0], values[i]);
    }
}

// What is no first upload is refused whole with the reason, and nothing of it stays.
TEST_F(FirstUpload, RefusesWhatOnlyApplyingCouldSettle) {
    familyId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString person = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString other = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto batch = [](std::vector<family_sync::Change> changes) {
        return family_sync::Batch{QUuid::createUuid().toString(QUuid::WithoutBraces),
                                  q("試験"),
                                  QUuid::createUuid().toString(QUuid::WithoutBraces),
                                  QStringLiteral("2026-12-14T12:00:00.000Z"),
                                  q("共有の開始"),
                                  std::move(changes)};
    };
    const family_sync::Change adds{person, q("人"), std::nullopt, q("1")};
    struct Case {
        const char* name;
        std::vector<family_sync::Batch> parts;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a value it replaces",
         {batch({adds, {person, q("名"), q("前"), q("後")}})},
         "2 番目の変更の形"},
        {"no such column", {batch({adds, {person, q("血液型"), std::nullopt, q("A")}})}, "血液型"},
        {"a value too long",
         {batch({adds, {person, q("備考"), std::nullopt, QString(70000, QLatin1Char('x'))}})},
         "長すぎます"},
        {"a person not added with it",
         {batch({adds}), batch({{person, q("名"), std::nullopt, q("一")}})},
         "いません"},
        {"a column twice",
         {batch({adds,
                 {person, q("名"), std::nullopt, q("一")},
                 {person, q("名"), std::nullopt, q("二")}})},
         "二度"},
    };
    const std::unique_ptr<pg::Connection> owner = preparedDatabase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            pg::inTransaction(
                *owner, [&] { return shared_family::uploadFirst(*owner, familyId, c.parts); });
            ADD_FAILURE() << "taken";
        } catch (const ServerError& error) {
            EXPECT_TRUE(error.message().contains(q(c.reason))) << error.message().toStdString();
        }
        EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM keifuna.batches")), q("0"));
        EXPECT_EQ(owner->scalar(QStringLiteral("SELECT count(*) FROM keifuna.changes")), q("0"));
    }
    // Only into a family that has nobody yet.
    pushEach(*owner, familyId, {batch({adds})});
    try {
        pg::inTransaction(*owner, [&] {
            return shared_family::uploadFirst(*owner, familyId,
                                              {batch({{other, q("人"), std::nullopt, q("1")}})});
        });
        ADD_FAILURE() << "a second first upload was taken";
    } catch (const ServerError& error) {
        EXPECT_TRUE(error.message().contains(q("すでに人物"))) << error.message().toStdString();
    }
}

// A database set up by an older program: the upgrade changes nothing any member reads. The
// rows each role reads are listed before and after, over a generated family and the sample's
// living and dead.
TEST_F(FirstUpload, UpgradingKeepsWhatEachRoleReads) {
    const SampleFamily sample = writeSampleFamily(family, QStringLiteral("sato.mdb"));
    const QString path = family.folder() + QStringLiteral("generated.mdb");
    writeGeneratedFamily(path, 20, 5, false);
    std::vector<family_sync::Batch> parts;
    {
        OpenFamily open(sample.path);
        familyId = change_log_tables::familyId(open.records().file());
        parts.push_back(shared_family::snapshot(open.records(), q("共有の開始")));
    }
    {
        OpenFamily open(path);
        parts.push_back(shared_family::snapshot(open.records(), q("取り込み")));
    }
    const std::unique_ptr<pg::Connection> owner = preparedDatabase(5);
    pushEach(*owner, familyId, parts);
    QStringList readers;
    for (const char* role : {"editor", "relative", "guest"}) {
        readers.append(newLogin(q(role)));
        owner->query(QStringLiteral("SELECT keifuna.set_member($1, $2)"),
                     {readers.back(), q(role)});
    }
    const auto readable = [&](const QString& login) {
        pg::Connection reader(as(address, login));
        std::vector<std::vector<pg::Row>> tables;
        for (const char* sql :
             {"SELECT uid FROM keifuna.persons ORDER BY 1",
              "SELECT person, \"column\", value FROM keifuna.person_values ORDER BY 1, 2",
              "SELECT batch, ord FROM keifuna.changes ORDER BY 1, 2",
              "SELECT * FROM keifuna.persons_view ORDER BY uid"}) {
            tables.push_back(reader.query(q(sql)));
        }
        return tables;
    };
    std::vector<std::vector<std::vector<pg::Row>>> before;
    for (const QString& login : readers) {
        before.push_back(readable(login));
    }
    server_schema::migrate(*owner);
    EXPECT_EQ(server_schema::version(*owner), server_schema::latestVersion());
    for (size_t i = 0; i < readers.size(); ++i) {
        SCOPED_TRACE(readers[static_cast<qsizetype>(i)].toStdString());
        EXPECT_EQ(readable(readers[static_cast<qsizetype>(i)]), before[i]);
    }
    // The rules still tell the roles apart: a relative lacks some values, a guest some persons.
    EXPECT_LT(before[1][1].size(), before[0][1].size());
    EXPECT_LT(before[2][0].size(), before[1][0].size());
    EXPECT_FALSE(before[2][0].empty());
}

} // namespace

// The server keeps what each person's values say of his life as the values change, instead of
// working the living out at every read. Whatever the changes, the living must be those that
// working them out afresh finds.
#include "server/pg_connection.h"
#include "server/server_error.h"
#include "server/shared_family.h"
#include "store/change_log_tables.h"
#include "store/records.h"
#include "support/generated_family.h"
#include "test_server.h"
#include "tree/open_family.h"

#include <QUuid>
#include <random>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

QString newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

family_sync::Batch batchOf(std::vector<family_sync::Change> changes) {
    return family_sync::Batch{newUuid(),     q("試験"),
                              newUuid(),     QStringLiteral("2026-12-15T01:00:00.000Z"),
                              q("上書登録"), std::move(changes)};
}

class Lifespans : public ServerTest {
protected:
    // A database with the schema up to `version` (the latest when 0) holding the family; a
    // connection as its owner.
    std::unique_ptr<pg::Connection> familyDatabase(int version,
                                                   const std::vector<family_sync::Batch>& parts) {
        address = newFamilyDatabase();
        auto owner = std::make_unique<pg::Connection>(address);
        migrateTo(*owner, version);
        recordFamily(*owner, familyId);
        for (const family_sync::Batch& part : parts) {
            shared_family::push(*owner, familyId, part);
        }
        return owner;
    }

    static QString living(pg::Connection& owner) {
        return owner
            .scalar(QStringLiteral("SELECT coalesce(string_agg(l::text, ' ' ORDER BY l::text), '') "
                                   "FROM keifuna.living_persons() AS l"))
            .value_or(QString());
    }

    QString familyId;
    QString address; // of the database made last
};

// Random changes of births, deaths, places, links, persons and the years of life, each applied
// to a server of this version and to one that still works the living out at every read: after
// every batch both find the same living, and what this one keeps equals what it would work
// out afresh for the whole family.
TEST_F(Lifespans, TheLivingAfterEveryChangeAreThoseWorkedOutAfresh) {
    TempFamily family;
    const QString path = family.folder() + QStringLiteral("generated.mdb");
    writeGeneratedFamily(path, 150, 3, false);
    std::vector<family_sync::Batch> parts;
    {
        OpenFamily open(path);
        familyId = change_log_tables::familyId(open.records().file());
        parts =
            shared_family::inParts(shared_family::snapshot(open.records(), q("共有の開始")), 400);
    }
    const std::unique_ptr<pg::Connection> kept = familyDatabase(0, parts);
    const std::unique_ptr<pg::Connection> afresh = familyDatabase(8, parts);
    ASSERT_EQ(living(*kept), living(*afresh));

    std::mt19937 random(20261215);
    const auto pick = [&](const auto& list) {
        return list[std::uniform_int_distribution<size_t>(0, list.size() - 1)(random)];
    };
    const std::vector<std::optional<QString>> births = {
        q("1890"),     q("1915/3/1"),  q("昭和10年"), q("S45"),        q("H2/4/1"),
        q("1960年頃"), q("4/28"),      q("不明"),     q("2001-05-06"), q("明治元年"),
        q("1930"),     q("1950年2月"), q("1985"),     std::nullopt};
    const std::vector<std::optional<QString>> deaths = {
        q("1990"), q("没"), q("不明"), q("存命"), q("昭和50年"), q("?"), std::nullopt};
    const std::vector<QString> links = {q("連帯者(1)"), q("連帯者(2)")};
    std::vector<QString> persons;
    for (const pg::Row& row :
         kept->query(QStringLiteral("SELECT uid::text FROM keifuna.persons ORDER BY uid"))) {
        persons.push_back(*row[0]);
    }
    const auto stored = [&](const QString& person, const QString& column) {
        return kept->scalar(QStringLiteral("SELECT value FROM keifuna.person_values WHERE person "
                                           "= $1 AND \"column\" = $2"),
                            {person, column});
    };
    const auto change = [&](const QString& person, const QString& column,
                            std::optional<QString> after) {
        return family_sync::Change{person, column, stored(person, column), std::move(after)};
    };

    int livingChanged = 0;
    QString before = living(*kept);
    for (int step = 0; step < 120; ++step) {
        SCOPED_TRACE(step);
        const QString person = pick(persons);
        std::vector<family_sync::Change> changes;
        switch (std::uniform_int_distribution<int>(0, 6)(random)) {
        case 0:
            changes.push_back(change(person, q("生年月日"), pick(births)));
            break;
        case 1:
            changes.push_back(change(person, q("没年月日"), pick(deaths)));
            break;
        case 2: // under another parent, as a spouse beside someone, or nowhere one can read
            changes.push_back(change(
                person, q("位置"),
                pick(persons) + pick(std::vector<QString>{q("|*01"), q("|*07"), q("|+01")})));
            break;
        case 3:
            changes.push_back(change(
                person, pick(links),
                pick(std::vector<std::optional<QString>>{pick(persons), std::nullopt, q("誰か")})));
            break;
        case 4: { // a new child, born some time
            const QString child = newUuid();
            changes = {{child, q("人"), std::nullopt, q("1")},
                       {child, q("生年月日"), std::nullopt, pick(births).value_or(q("1999"))},
                       {child, q("位置"), std::nullopt, person + q("|*09")}};
            persons.push_back(child);
            break;
        }
        case 5: // a birth and a place at once, as one command may change them
            changes.push_back(change(person, q("生年月日"), pick(births)));
            changes.push_back(change(pick(persons), q("位置"), person + q("|*02")));
            break;
        default: {
            const QString years =
                QString::number(std::uniform_int_distribution<int>(60, 130)(random));
            for (pg::Connection* owner : {kept.get(), afresh.get()}) {
                owner->query(QStringLiteral("UPDATE keifuna.family SET years_of_life = $1"),
                             {years});
            }
        }
        }
        // A change must change something.
        std::erase_if(changes, [](const family_sync::Change& c) { return c.before == c.after; });
        if (!changes.empty()) {
            const family_sync::Batch batch = batchOf(changes);
            for (pg::Connection* owner : {kept.get(), afresh.get()}) {
                shared_family::push(*owner, familyId, batch);
            }
        }
        const QString now = living(*kept);
        ASSERT_EQ(now, living(*afresh));
        ASSERT_EQ(kept->scalar(QStringLiteral(
                      "SELECT count(*) FROM ((SELECT * FROM keifuna.lifespans EXCEPT SELECT * "
                      "FROM keifuna.all_lifespans()) UNION ALL (SELECT * FROM "
                      "keifuna.all_lifespans() EXCEPT SELECT * FROM keifuna.lifespans)) AS d")),
                  q("0"));
        livingChanged += now != before ? 1 : 0;
        before = now;
    }
    // Both servers took the same changes, and enough of them moved someone across the line.
    const QString values = QStringLiteral("SELECT string_agg(concat_ws('|', person, \"column\", "
                                          "value), ' ' ORDER BY person, \"column\") FROM "
                                          "keifuna.person_values");
    EXPECT_EQ(kept->scalar(values), afresh->scalar(values));
    EXPECT_GT(livingChanged, 10);
}

// A typed date reads as the same latest year, and a death column as saying the same, as on a
// server of the version before: random dates made of the parts the rule knows and of parts it
// must refuse, in the places they may and may not stand.
TEST_F(Lifespans, ATypedDateReadsAsItDidBefore) {
    const std::vector<std::vector<const char*>> parts = {
        {"", "", "", "没", "生死不明 ", "?", " "},
        {"", "", "M", "T", "S", "H", "R", "明治", "大正", "昭和", "平成", "令和", "X", "昭"},
        {"", " ", "　", "\t"},
        {"元", "1", "12", "123", "1960", "０９", "１９６０", "12345", "0999", "2024", ""},
        {"", " ", "年", "/", ".", "-", "／", "．", "－", "月", "日"},
        {"", "1", "12", "123", "３", "元"},
        {"", "月", "/", "-", " ", "年"},
        {"", "1", "31", "４", "001"},
        {"", "", "日", "頃", "日頃", " 頃", "頃頃", "?", "没", " ", "日 "}};
    std::mt19937 random(7);
    QStringList dates = {q(""), q("1960/4/1"), q("明治元年"), q("S45"), q("R元年頃"), q("4/28")};
    while (dates.size() < 4000) {
        QString date;
        for (const std::vector<const char*>& choices : parts) {
            date +=
                q(choices[std::uniform_int_distribution<size_t>(0, choices.size() - 1)(random)]);
        }
        dates.append(date);
    }
    const QString read = QStringLiteral(
        "SELECT string_agg(concat_ws(':', coalesce(keifuna.latest_year(t)::text, '-'), "
        "keifuna.says_died(t)), ' ' "
        "ORDER BY n) FROM unnest(string_to_array($1, E'\\n')) WITH ORDINALITY AS d(t, n)");
    familyId = newUuid();
    const std::unique_ptr<pg::Connection> now = familyDatabase(0, {});
    const std::unique_ptr<pg::Connection> before = familyDatabase(8, {});
    const QString all = dates.join(u'\n');
    const pg::Value expected = before->scalar(read, {all});
    EXPECT_EQ(now->scalar(read, {all}), expected);
    // The dates were of every kind: years with and without an era, and none.
    EXPECT_TRUE(expected->contains(QStringLiteral("1965:")));
    EXPECT_TRUE(expected->contains(QStringLiteral("1868:")));
    EXPECT_TRUE(expected->contains(QStringLiteral("-:f")));
    EXPECT_TRUE(expected->contains(QStringLiteral("-:t")));
}

// What the server keeps of lives tells the year a living person was born, give or take the
// years of life: no member but the owner reads it, or works it out.
TEST_F(Lifespans, NoMemberButTheOwnerReadsThem) {
    familyId = newUuid();
    const QString person = newUuid();
    const std::unique_ptr<pg::Connection> owner =
        familyDatabase(0, {batchOf({{person, q("人"), std::nullopt, q("1")},
                                    {person, q("生年月日"), std::nullopt, q("1990/1/2")}})});
    ASSERT_EQ(owner->scalar(QStringLiteral("SELECT living_until FROM keifuna.lifespans")),
              q("2100"));
    for (const char* role : {"editor", "relative", "guest"}) {
        const QString login = newLogin(q(role));
        owner->query(QStringLiteral("SELECT keifuna.set_member($1, $2)"), {login, q(role)});
        pg::Connection member(as(address, login));
        for (const char* read :
             {"SELECT * FROM keifuna.lifespans", "SELECT * FROM keifuna.all_lifespans()",
              "SELECT * FROM keifuna.lifespans_of(ARRAY[$1::uuid])"}) {
            SCOPED_TRACE(std::string(role) + ": " + read);
            try {
                if (QByteArray(read).contains("$1")) {
                    member.query(q(read), {person});
                } else {
                    member.query(q(read));
                }
                ADD_FAILURE() << "read";
            } catch (const ServerError& error) {
                EXPECT_TRUE(error.message().contains(QStringLiteral("permission denied")))
                    << error.message().toStdString();
            }
        }
    }
}

} // namespace

// What a relative or a guest can read of the shared family, decided by the server: every
// column of every table and view they may read, searched for what they must not receive.
#include "server/pg_connection.h"
#include "server/server_error.h"
#include "server/shared_family.h"
#include "store/change_log_tables.h"
#include "store/records.h"
#include "test_server.h"
#include "tree/open_family.h"

#include <QUuid>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

class Privacy : public ServerTest {
protected:
    void SetUp() override {
        ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        address = newFamilyDatabase();
        sample = writeSampleFamily(family, QStringLiteral("sato.mdb"));
        relative = newLogin(QStringLiteral("relative"));
        guest = newLogin(QStringLiteral("guest"));
        OpenFamily open(sample.path);
        familyId = change_log_tables::familyId(open.records().file());
        shared_family::share(open.records(), *open.changeLog(), address,
                             {relative + q("=relative"), guest + q("=guest")});
        // A later change of a living person's remarks and of a dead person's.
        edit(open, q("A0101"), {{Column::Remarks, q("秘密の備考一その二")}});
        edit(open, q("A01"), {{Column::Remarks, q("公開可の備考その二")}});
        shared_family::sync(open.records(), *open.changeLog());
    }

    // Every row of every table and view in the database that `login` may read, as text.
    QStringList everythingReadable(const QString& login) {
        pg::Connection connection(as(address, login));
        QStringList rows;
        const std::vector<pg::Row> relations = connection.query(QStringLiteral(
            "SELECT format('%I.%I', n.nspname, c.relname) FROM pg_class c JOIN pg_namespace n "
            "ON n.oid = c.relnamespace WHERE c.relkind IN ('r', 'v', 'm', 'p') AND n.nspname "
            "NOT IN ('pg_catalog', 'information_schema') AND has_table_privilege(c.oid, "
            "'SELECT')"));
        EXPECT_FALSE(relations.empty());
        for (const pg::Row& relation : relations) {
            for (const pg::Row& row : connection.query(
                     QStringLiteral("SELECT t::text FROM %1 AS t").arg(*relation[0]))) {
                rows.append(*relation[0] + QLatin1Char(' ') + row[0].value_or(QString()));
            }
        }
        return rows;
    }

    TempFamily family;
    SampleFamily sample;
    QString address;
    QString familyId;
    QString relative;
    QString guest;
};

// The protected texts of the living, and their birth dates, as the sample family has them.
const QStringList kLivingSecrets = {q("秘密"), q("1960/4/1"), q("S38"), q("平成2年3月4日")};

TEST_F(Privacy, ARelativeReceivesNothingProtectedOfTheLiving) {
    const QStringList rows = everythingReadable(relative);
    for (const QString& secret : kLivingSecrets) {
        EXPECT_TRUE(rows.filter(secret).isEmpty()) << rows.filter(secret).join(u'\n').toStdString();
    }
    // The dead's and everyone's names are there: the search above looked at real rows.
    EXPECT_FALSE(rows.filter(q("公開可の備考その二")).isEmpty());
    EXPECT_FALSE(rows.filter(q("1890/1/2")).isEmpty());
    EXPECT_FALSE(rows.filter(q("花子")).isEmpty());
    // What the relative's copy pulls is read through the same rules.
    pg::Connection connection(as(address, relative));
    for (const family_sync::Batch& batch : shared_family::pull(connection, 0, nullptr)) {
        for (const family_sync::Change& change : batch.changes) {
            for (const auto& value : {change.before, change.after}) {
                EXPECT_FALSE(value && value->contains(q("秘密"))) << value->toStdString();
            }
        }
    }
}

TEST_F(Privacy, AGuestReceivesNoLivingPersonAtAll) {
    const QStringList rows = everythingReadable(guest);
    QStringList living = kLivingSecrets;
    for (const char* name : {"一郎", "花子", "孫"}) {
        living << q(name) << sample.uidOf[q(name)];
    }
    for (const QString& mark : living) {
        EXPECT_TRUE(rows.filter(mark).isEmpty()) << mark.toStdString() << "\n"
                                                 << rows.filter(mark).join(u'\n').toStdString();
    }
    EXPECT_FALSE(rows.filter(q("公開可の備考次")).isEmpty());
    EXPECT_FALSE(rows.filter(sample.uidOf[q("太郎")]).isEmpty());
}

// The living rule is the program's: a death date, or a birth more than 110 years back, or a
// relative's that lies further back than a living person's relative's could.
TEST_F(Privacy, TheLivingRuleFollowsDatesAndRelatives) {
    pg::Connection owner(address);
    const auto living = [&] {
        QStringList names;
        for (const pg::Row& row : owner.query(QStringLiteral(
                 "SELECT v.value FROM keifuna.living_persons() AS l JOIN keifuna.person_values v "
                 "ON v.person = l AND v.\"column\" = '名' ORDER BY v.value"))) {
            names.append(*row[0]);
        }
        return names.join(u' ');
    };
    EXPECT_EQ(living(), q("一郎 孫 花子"));
    OpenFamily open(sample.path);
    // 孫 born 1890 is no longer living, and nor is his father 一郎, whatever his own birth
    // says: a living person's child is born less than 97 years back. 花子 is only 一郎's wife.
    edit(open, q("A010101"), {{Column::Birth, q("1890")}});
    shared_family::sync(open.records(), *open.changeLog());
    EXPECT_EQ(living(), q("花子"));
    // Marked 非公開: protected from a relative however old.
    edit(open, q("A01"), {{Column::Disclosure, q("非公開")}});
    shared_family::sync(open.records(), *open.changeLog());
    pg::Connection connection(as(address, relative));
    EXPECT_FALSE(connection
                     .scalar(QStringLiteral("SELECT value FROM keifuna.person_values WHERE person "
                                            "= $1 AND \"column\" = '備考'"),
                             {sample.uidOf[q("太郎")]})
                     .has_value());
}

TEST_F(Privacy, TheLivingRuleFollowsGrandchildrenAsTheProgramDoes) {
    pg::Connection owner(address);
    const auto living = [&] {
        QStringList names;
        for (const pg::Row& row : owner.query(QStringLiteral(
                 "SELECT v.value FROM keifuna.living_persons() AS l JOIN keifuna.person_values v "
                 "ON v.person = l AND v.\"column\" = '名' ORDER BY v.value"))) {
            names.append(*row[0]);
        }
        return names.join(u' ');
    };
    // 太郎 with neither birth nor death recorded: his sons (1960, 1950) were born within a
    // living father's span, but his grandson born 1940 was born more than 84 years back — 110
    // less two generations — so 太郎 is no living person. His son 一郎 is: a child born 1940
    // is within 97 years.
    OpenFamily open(sample.path);
    edit(open, q("A01"), {{Column::Birth, QString()}, {Column::Death, QString()}});
    edit(open, q("A0102"), {{Column::Birth, q("1950")}});
    edit(open, q("A010101"), {{Column::Birth, q("1940")}});
    shared_family::sync(open.records(), *open.changeLog());
    EXPECT_EQ(living(), q("一郎 孫 次郎 花子"));
    // A grandson born within the span keeps his grandfather among the living.
    edit(open, q("A010101"), {{Column::Birth, q("1990")}});
    shared_family::sync(open.records(), *open.changeLog());
    EXPECT_EQ(living(), q("一郎 太郎 孫 次郎 花子"));
}

TEST_F(Privacy, SomeoneWhoIsNoMemberReadsNothing) {
    const QString stranger = newLogin(QStringLiteral("stranger"));
    pg::Connection connection(as(address, stranger));
    EXPECT_EQ(connection.scalar(QStringLiteral("SELECT count(*) FROM keifuna.person_values")),
              q("0"));
    try {
        shared_family::push(connection, familyId,
                            shared_family::snapshot(OpenFamily(sample.path).records(), q("x")));
        ADD_FAILURE() << "a stranger's batch was taken";
    } catch (const ServerError& error) {
        EXPECT_TRUE(error.message().contains(q("参加者"))) << error.message().toStdString();
    }
}

} // namespace

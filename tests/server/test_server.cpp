/*
 * Connects the tests to a throwaway PostgreSQL cluster and cleans up after them. SetUp copies the
 * cluster's settings into this process's environment and opens a superuser connection, which the
 * other members need, so they may only run after SetUp succeeds. newLogin and newFamilyDatabase
 * remember each name they create, and TearDown drops those databases first and then the logins.
 * migrateTo and recordFamily set up an owner's schema by hand, while edit, writeSampleFamily and
 * personsOf build a sample family, change it one command at a time and reduce it to a per-person
 * map that copies can be compared by.
 */
#include "test_server.h"

#include "server/server_schema.h"

#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <cstdlib>

// The variable names a file, not the settings themselves; without it the whole fixture is skipped,
// admin_ stays null and TearDown does nothing.
void ServerTest::SetUp() {
    const char* settings = std::getenv("KEIFUNA_TEST_POSTGRES");
    if (settings == nullptr) {
        GTEST_SKIP() << "skipped: the shared-server tests need the throwaway PostgreSQL cluster "
                        "that ctest starts (test server.cluster_start); run them with ctest -R "
                        "'^server\\.'";
    }
    QFile file(QString::fromLocal8Bit(settings));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly))
        << "the test cluster's settings are missing: " << settings;
    // Each line is split at its first '=', so a value may itself hold '=' signs; for example
    // "PGPORT=5433" sets PGPORT to 5433, and lines with no '=' or a leading '=' are ignored.
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0) {
            qputenv(line.left(equals).constData(), line.mid(equals + 1));
        }
    }
    host_ = qEnvironmentVariable("PGHOST");
    port_ = qEnvironmentVariable("PGPORT");
    password_ = qEnvironmentVariable("PGPASSWORD");
    // Only a loopback cluster is accepted; any other host aborts the test before anything
    // connects.
    ASSERT_EQ(host_, QStringLiteral("127.0.0.1"));
    // The address carries no password: the connection takes it from PGPASSWORD, which the settings
    // file has just put into the environment.
    admin_ = std::make_unique<pg::Connection>(
        QStringLiteral("host=%1 port=%2 user=postgres dbname=postgres").arg(host_, port_));
}

void ServerTest::TearDown() {
    if (!admin_) {
        return;
    }
    // Databases are dropped before logins because PostgreSQL refuses to drop a role that still
    // owns a database. FORCE ends any sessions still connected, such as those a program run may
    // have left open.
    for (const QString& database : std::as_const(databases_)) {
        admin_->script(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(database));
    }
    for (const QString& login : std::as_const(logins_)) {
        admin_->script(QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(login));
    }
}

// The stem plus eight hex digits of a fresh UUID, for example "editor_3f2a9c1b", so names from
// different tests or earlier runs do not collide. Each login gets the cluster's password, which
// lets programs started with PGUSER set to it log in from PGPASSWORD.
QString ServerTest::newLogin(const QString& stem) {
    const QString login =
        stem + QLatin1Char('_') + QUuid::createUuid().toString(QUuid::Id128).left(8);
    admin_->script(QStringLiteral("CREATE ROLE \"%1\" LOGIN PASSWORD '%2'").arg(login, password_));
    logins_.append(login);
    return login;
}

QString ServerTest::newFamilyDatabase() {
    const QString owner = newLogin(QStringLiteral("owner"));
    // For example, owner "owner_3f2a9c1b" owns database "family_owner_3f2a9c1b". The returned
    // address holds no password and names the owner, not the superuser.
    const QString database = QStringLiteral("family_") + owner;
    admin_->script(QStringLiteral("CREATE DATABASE \"%1\" OWNER \"%2\"").arg(database, owner));
    // Databases are dropped before the logins that own them.
    databases_.append(database);
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4").arg(host_, port_, database, owner);
}

// Version 0 runs the full migration. Any other version builds the schema and migrations table by
// hand, then applies and records every migration numbered at or below it; for example, version 2
// applies 1 and 2 and leaves 3 onward pending.
void ServerTest::migrateTo(pg::Connection& owner, int version) {
    if (version == 0) {
        server_schema::migrate(owner);
        return;
    }
    owner.script(
        QStringLiteral("CREATE SCHEMA keifuna; CREATE TABLE keifuna.migrations (version "
                       "integer PRIMARY KEY, applied timestamptz NOT NULL DEFAULT now())"));
    for (const server_schema::Migration& migration : server_schema::migrations()) {
        if (migration.version <= version) {
            owner.script(QString::fromUtf8(migration.sql));
            owner.query(QStringLiteral("INSERT INTO keifuna.migrations (version) VALUES ($1)"),
                        {QString::number(migration.version)});
        }
    }
}

void ServerTest::recordFamily(pg::Connection& owner, const QString& familyId) {
    owner.query(QStringLiteral("INSERT INTO keifuna.family (id, name) VALUES ($1, 'x')"),
                {familyId});
    // session_user is whichever login `owner` connected as, so that login becomes the recorded
    // owner.
    owner.query(
        QStringLiteral("INSERT INTO keifuna.members (login, role) VALUES (session_user, 'owner')"));
}

QString ServerTest::as(const QString& address, const QString& login) {
    QString changed = address;
    // Every "user=" word is replaced up to the next whitespace, so "dbname=x user=owner_ab"
    // becomes "dbname=x user=cousin"; an address with no user= comes back unchanged.
    changed.replace(QRegularExpression(QStringLiteral("user=\\S+")),
                    QStringLiteral("user=") + login);
    return changed;
}

#include "server/shared_family.h"
#include "store/records.h"
#include "tree/command_step.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"

void edit(OpenFamily& family, const QString& code,
          const std::vector<std::pair<Column, QString>>& fields) {
    // Wrapping the save in runAsStep makes each call a single command of its own.
    runAsStep(family.records(), StepName{QStringLiteral("編集"), {}, {}}, [&] {
        saveEdits(family.records(), {PersonEdit{code, fields}});
    });
}

SampleFamily writeSampleFamily(TempFamily& family, const QString& name) {
    const auto q = [](const char* text) { return QString::fromUtf8(text); };
    SampleFamily sample;
    // Each row is code, surname and given name, with an optional list of partner code and name;
    // A0101 and BA0101_010101 each name the other.
    sample.path = family.writeRows(
        name, {{q("A01"), q("佐藤"), q("太郎")},
               {q("A0101"), q("佐藤"), q("一郎"), {{q("BA0101_010101"), q("花子")}}},
               {q("A0102"), q("佐藤"), q("次郎")},
               {q("A010101"), q("佐藤"), q("孫")},
               {q("BA0101_010101"), q("鈴木"), q("花子"), {{q("A0101"), q("一郎")}}}});
    OpenFamily open(sample.path);
    // Fills birth and every protected column of a living person with a text tagged by `tag`, so
    // each person's values differ.
    const auto secrets = [&](const char* code, const char* tag, const char* birth) {
        const QString t = q(tag);
        edit(open, q(code),
             {{Column::Birth, q(birth)},
              {Column::Address, q("秘密の住所") + t},
              {Column::Phone, q("秘密の電話") + t},
              {Column::PhotoFile, q("秘密の写真") + t + q(".jpg")},
              {Column::Remarks, q("秘密の備考") + t}});
    };
    secrets("A0101", "一", "1960/4/1");
    secrets("BA0101_010101", "花", "S38");
    secrets("A010101", "孫", "平成2年3月4日");
    edit(open, q("A01"),
         {{Column::Birth, q("1890/1/2")},
          {Column::Death, q("1970/5/6")},
          {Column::Address, q("公開可の住所")},
          {Column::Remarks, q("公開可の備考")}});
    edit(open, q("A0102"), {{Column::Birth, q("M38")}, {Column::Remarks, q("公開可の備考次")}});
    // Keys are given names, which are all different in this sample, so no entry is overwritten.
    open.records().forEachRow([&](const Records::RowView& row) {
        sample.uidOf[row.text(Column::GivenName).toString()] =
            row.text(Column::PersonUid).toString();
    });
    return sample;
}

std::map<QString, QMap<QString, QString>> personsOf(OpenFamily& family) {
    std::map<QString, QMap<QString, QString>> persons;
    // An empty 'after' is stored as an empty string, so a cleared column and an empty one compare
    // equal. Keying by person makes map equality ignore row order.
    for (const family_sync::Change& change :
         shared_family::snapshot(family.records(), QString()).changes) {
        persons[change.person].insert(change.column, change.after.value_or(QString()));
    }
    return persons;
}

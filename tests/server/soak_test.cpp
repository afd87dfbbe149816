// Three relatives' copies of one shared family, each in a process of its own, make a couple of
// hundred random commands and sync now and then while the server is stopped and started at
// random, sometimes as a crash would stop it. Afterwards every batch is on the server exactly
// once, every copy equals the server person by person, and the only conflicts are the ones
// planted: two copies setting one person's one column to different values.
// The test stops its server, so it runs a cluster of its own rather than the shared one.
#include "own_cluster.h"
#include "server/pg_connection.h"
#include "server/server_error.h"
#include "server/shared_family.h"
#include "store/change_log_tables.h"
#include "store/records.h"
#include "store/sharing_tables.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "sync/change_file.h"
#include "sync/merge.h"
#include "tree/open_family.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QUuid>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <random>
#include <set>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Every person by 識別子: every column but the row number, by its name.
using Persons = std::map<QString, std::map<QString, QString>>;
Persons byPerson(Records& records) {
    Persons persons;
    records.forEachRow([&](const Records::RowView& row) {
        auto& values = persons[row.text(Column::PersonUid).toString()];
        for (int c = 0; c < kColumnCount; ++c) {
            const auto column = static_cast<Column>(c);
            if (column != Column::Id) {
                values[columnName(column)] =
                    row.isNull(column) ? q("<null>") : row.text(column).toString();
            }
        }
    });
    return persons;
}

// Two copies setting one person's one column to different values before either syncs.
struct Plant {
    QString code;
    Column column;
    int first; // the copies, by number
    int second;
    QString uid = {};
    QString value(int copy) const { return QStringLiteral("植%1-%2").arg(code).arg(copy); }
};

struct Copy {
    QString path;
    QString root; // the code under which its random commands stay
    std::unique_ptr<QProcess> process = nullptr;
};

// The seed of the random commands and of the server's stops: KEIFUNA_SOAK_SEED repeats a run.
unsigned soakSeed() {
    const QByteArray given = qgetenv("KEIFUNA_SOAK_SEED");
    return given.isEmpty() ? QRandomGenerator::system()->generate() : given.toUInt();
}

TEST(Soak, CopiesSyncingThroughAServerThatStopsAtRandomEndEqualWithOnlyThePlantedConflicts) {
    OwnCluster cluster;
    ASSERT_TRUE(cluster.started()) << cluster.failure().toStdString();
    const QString host = cluster.setting("PGHOST");
    const QString port = cluster.setting("PGPORT");
    ASSERT_EQ(host, q("127.0.0.1"));
    // The password of every login, where the program finds it.
    qputenv("PGPASSWORD", cluster.setting("PGPASSWORD").toUtf8());
    const unsigned seed = soakSeed();
    SCOPED_TRACE(testing::Message() << "KEIFUNA_SOAK_SEED=" << seed);
    std::mt19937 random(seed);
    const auto between = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };

    const QString owner = q("soak_owner");
    const QString database = q("soak_family");
    const QStringList editors = {q("soak_a"), q("soak_b"), q("soak_c")};
    {
        pg::Connection admin(
            QStringLiteral("host=%1 port=%2 user=postgres dbname=postgres").arg(host, port));
        for (const QString& login : QStringList{owner} + editors) {
            admin.script(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                             .arg(login, cluster.setting("PGPASSWORD")));
        }
        admin.script(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(database, owner));
    }
    const QString address = pg::addressOf(host, port, database, owner);

    // Each copy's random commands stay under one son of 太郎; the planted changes meet on
    // 四郎's line, which no random command touches.
    TempFamily family;
    const QString original =
        family.writeRows(q("soak.mdb"), {{q("A01"), q("佐藤"), q("太郎")},
                                         {q("A0101"), q("佐藤"), q("一郎")},
                                         {q("A0102"), q("佐藤"), q("次郎")},
                                         {q("A0103"), q("佐藤"), q("三郎")},
                                         {q("A0104"), q("佐藤"), q("四郎")},
                                         {q("A010401"), q("佐藤"), q("五郎")}});
    std::vector<Plant> plants = {{q("A0104"), Column::Remarks, 0, 1},
                                 {q("A0104"), Column::Phone, 1, 2},
                                 {q("A010401"), Column::Remarks, 0, 2}};
    const QString invitation = family.folder() + q("招待状.json");
    {
        OpenFamily open(original);
        QStringList members;
        for (const QString& editor : editors) {
            members.append(editor + q("=editor"));
        }
        shared_family::share(open.records(), *open.changeLog(), address, members);
        shared_family::writeInvitation(
            invitation, change_log_tables::familyId(open.records().file()), address,
            sharing_tables::value(open.records().file(), sharing_tables::kCertificateKey)
                .value_or(QString()));
        for (Plant& plant : plants) {
            plant.uid = open.records().rowWithCode(plant.code)->text(Column::PersonUid).toString();
        }
    }
    std::vector<Copy> copies;
    for (int c = 0; c < 3; ++c) {
        Copy copy{family.folder() + QStringLiteral("copy%1.mdb").arg(c),
                  QStringLiteral("A010%1").arg(c + 1)};
        shared_family::join(invitation, copy.path, editors[c]);
        copies.push_back(std::move(copy));
    }

    // About 200 commands each, a pause of up to 0.3 s after each.
    for (int c = 0; c < 3; ++c) {
        QStringList arguments = {copies[c].path, copies[c].root,
                                 QString::number(seed + static_cast<unsigned>(c)),
                                 QStringLiteral("200"), QStringLiteral("300")};
        for (const Plant& plant : plants) {
            if (plant.first == c || plant.second == c) {
                arguments.append(QStringLiteral("%1:%2:%3")
                                     .arg(plant.code)
                                     .arg(static_cast<int>(plant.column))
                                     .arg(plant.value(c)));
            }
        }
        copies[c].process = std::make_unique<QProcess>();
        copies[c].process->start(QStringLiteral(KEIFUNA_SOAK_CLIENT), arguments);
        ASSERT_TRUE(copies[c].process->waitForStarted());
    }

    // The server goes away every few seconds, for up to two, until the copies are done.
    const auto running = [&] {
        return std::any_of(copies.begin(), copies.end(), [](const Copy& copy) {
            return copy.process->state() != QProcess::NotRunning;
        });
    };
    const auto wait = [&](int ms) {
        QElapsedTimer waited;
        waited.start();
        while (running() && waited.elapsed() < ms) {
            for (Copy& copy : copies) {
                copy.process->waitForFinished(50);
            }
        }
    };
    QElapsedTimer soak;
    soak.start();
    int stops = 0;
    while (running() && soak.elapsed() < 150'000) {
        wait(between(1500, 5000));
        if (!running()) {
            break;
        }
        ASSERT_TRUE(cluster.stop(between(0, 2) == 0)) << "the server did not stop";
        ++stops;
        wait(between(300, 2000));
        ASSERT_TRUE(cluster.start()) << "the server did not start again";
    }
    for (Copy& copy : copies) {
        if (copy.process->state() != QProcess::NotRunning) {
            copy.process->kill();
            copy.process->waitForFinished();
            ADD_FAILURE() << "a copy was still at work after two and a half minutes";
        }
        const QString log = QString::fromUtf8(copy.process->readAllStandardOutput());
        std::printf("%s: %lld syncs, %lld of them with the server away\n", qPrintable(copy.root),
                    static_cast<long long>(log.count(q("synced")) + log.count(q("offline"))),
                    static_cast<long long>(log.count(q("offline"))));
        EXPECT_EQ(copy.process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(copy.process->exitCode(), 0)
            << copy.root.toStdString() << ": "
            << copy.process->readAllStandardError().toStdString();
        EXPECT_TRUE(log.contains(q("synced"))) << copy.root.toStdString() << " never synced";
    }
    std::printf("the server stopped %d times in %.0f s\n", stops,
                static_cast<double>(soak.elapsed()) / 1000);
    EXPECT_GE(stops, 3) << "the server should have gone away several times";

    // In step: each copy syncs twice in turn, so that each has what the others sent last.
    for (int round = 0; round < 2; ++round) {
        for (const Copy& copy : copies) {
            OpenFamily open(copy.path);
            ASSERT_NO_THROW(shared_family::sync(open.records(), *open.changeLog()))
                << copy.root.toStdString();
        }
    }

    // The server's family, as a copy joining now receives it.
    const QString fresh = family.folder() + q("server.mdb");
    shared_family::join(invitation, fresh, owner);
    OpenFamily server(fresh);
    const Persons onServer = byPerson(server.records());

    pg::Connection admin(
        QStringLiteral("host=%1 port=%2 user=postgres dbname=%3").arg(host, port, database));
    std::multiset<QString> serverBatches;
    for (const pg::Row& row : admin.query(q("SELECT id::text FROM keifuna.batches"))) {
        serverBatches.insert(row[0]->toLower());
    }
    std::set<QString> batchesOfCopies;
    for (const Copy& copy : copies) {
        SCOPED_TRACE(copy.root.toStdString());
        OpenFamily open(copy.path);
        EXPECT_TRUE(shared_family::outbox(open.records()).batches.empty()) << "batches unsent";
        qint64 last = 0;
        for (const family_sync::Batch& batch :
             change_file::batchesAfter(open.records().file(), 0, &last)) {
            const QString id = QUuid::fromString(batch.id).toString(QUuid::WithoutBraces);
            EXPECT_EQ(serverBatches.count(id), 1u) << "batch " << id.toStdString();
            batchesOfCopies.insert(id);
        }

        // Equal to the server by person, but for a planted column this copy lost: it keeps its
        // own value, with the conflict open for the user.
        Persons persons = byPerson(open.records());
        Persons expected = onServer;
        std::set<std::pair<QString, QString>> lost;
        for (const merge::Conflict& conflict : merge::openConflicts(open.records())) {
            const auto planted = std::find_if(plants.begin(), plants.end(), [&](const Plant& p) {
                return p.uid == conflict.person && columnName(p.column) == conflict.column;
            });
            ASSERT_NE(planted, plants.end())
                << "a conflict nobody planted: " << conflict.person.toStdString() << " "
                << conflict.column.toStdString();
            lost.insert({conflict.person, conflict.column});
        }
        for (const auto& [uid, column] : lost) {
            expected[uid][column] = persons[uid][column];
        }
        ASSERT_EQ(persons.size(), expected.size());
        for (const auto& [uid, values] : expected) {
            EXPECT_EQ(persons[uid], values) << "person " << uid.toStdString();
        }
    }
    EXPECT_EQ(std::set<QString>(serverBatches.begin(), serverBatches.end()), batchesOfCopies)
        << "a batch on the server that no copy knows, or one twice";
    EXPECT_EQ(serverBatches.size(), batchesOfCopies.size()) << "a batch applied twice";

    // The server's conflicts: each planted collision once, the second value against the first.
    std::multiset<std::pair<QString, QString>> conflicts;
    for (const pg::Row& row :
         admin.query(q("SELECT person::text, \"column\", ours, theirs, base, c.author, "
                       "c.batch::text, b.seq FROM keifuna.conflicts c LEFT JOIN keifuna.batches "
                       "b ON b.id = c.batch"))) {
        SCOPED_TRACE(QStringLiteral("conflict %1 base %2 ours %3 theirs %4 batch %5 #%6")
                         .arg(*row[1], row[4].value_or(q("∅")), row[2].value_or(q("∅")),
                              row[3].value_or(q("∅")), row[6].value_or(QString()),
                              row[7].value_or(QString()))
                         .toStdString());
        conflicts.insert({row[0]->toLower(), *row[1]});
        const auto planted = std::find_if(plants.begin(), plants.end(), [&](const Plant& p) {
            return QUuid::fromString(p.uid) == QUuid::fromString(*row[0]) &&
                   columnName(p.column) == *row[1];
        });
        ASSERT_NE(planted, plants.end()) << "a conflict nobody planted: " << row[0]->toStdString()
                                         << " " << row[1]->toStdString();
        EXPECT_EQ(
            (std::set<QString>{row[2].value_or(QString()), row[3].value_or(QString())}),
            (std::set<QString>{planted->value(planted->first), planted->value(planted->second)}));
        EXPECT_EQ(onServer.at(planted->uid).at(columnName(planted->column)), *row[2]);
    }
    std::multiset<std::pair<QString, QString>> plantedCells;
    for (const Plant& plant : plants) {
        plantedCells.insert({QUuid::fromString(plant.uid).toString(QUuid::WithoutBraces),
                             columnName(plant.column)});
    }
    EXPECT_EQ(conflicts, plantedCells);
    std::printf("%zu batches on the server, %zu persons, %zu conflicts\n", serverBatches.size(),
                onServer.size(), conflicts.size());
}

} // namespace

// server_bench [N] [--share-only]: a family shared through PostgreSQL on the loopback address, with
// a throwaway cluster of its own (scripts/test-postgres.sh, as the tests start it). Prints the
// wall-clock time and the CPU time of this program and of the server's processes together (on
// a machine shared with other work, the wall clock measures the neighbours too):
//   - sharing a realistic family of N rows (default 100,000; family_generator.h) and joining it;
//   - pushing 10,000 changes from one copy and pulling them into another, once as one command
//     that changes 10,000 persons and once as 1,000 commands of 10 persons each;
//   - the server's reading of those 10,000 changes for a relative (the pull's query as a
//     relative's sync makes it), which must leave out the living's protected values.
#include "bench_cluster.h"
#include "family_generator.h"

#include "server/pg_connection.h"
#include "server/server_error.h"
#include "server/shared_family.h"
#include "store/change_log_tables.h"
#include "store/records.h"
#include "store/store_error.h"
#include "sync/change_log.h"
#include "tree/command_step.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <unistd.h>

namespace {

double ownCpuMillis() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The user and system ticks of a process and, when `reaped` is set, of its children it has
// waited for; its parent's id in `parent`.
qint64 ticksOf(const QString& pid, bool reaped, QString* parent = nullptr) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray line = stat.readAll();
    // The fields after the command's name, which may hold spaces, in parentheses.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (parent != nullptr) {
        *parent = QString::fromLatin1(fields.value(1));
    }
    qint64 ticks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
    if (reaped) {
        ticks += fields.value(13).toLongLong() + fields.value(14).toLongLong();
    }
    return ticks;
}

// CPU time of the cluster in milliseconds: its postmaster, the server processes it has
// reaped and those still running.
double serverCpuMillis(const QString& postmaster) {
    qint64 ticks = ticksOf(postmaster, true);
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QString parent;
        if (pid.front().isDigit()) {
            const qint64 own = ticksOf(pid, false, &parent);
            ticks += parent == postmaster ? own : 0;
        }
    }
    return static_cast<double>(ticks) * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

QString postmasterPid;

struct Cost {
    double wall = 0;
    double program = 0; // CPU time of this program
    double server = 0;  // CPU time of the server's processes
};

Cost costOf(const std::function<void()>& work) {
    QElapsedTimer timer;
    const double program = ownCpuMillis();
    const double server = serverCpuMillis(postmasterPid);
    timer.start();
    work();
    const double wall = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    const double programAfter = ownCpuMillis();
    // The server process of the work's connection has ended; wait until it is reaped.
    QThread::msleep(300);
    return {wall, programAfter - program, serverCpuMillis(postmasterPid) - server};
}

void print(const char* what, const Cost& cost) {
    std::printf("%-28s %9.1f ms wall, CPU %9.1f ms (program %8.1f, server %8.1f)\n", what,
                cost.wall, cost.program + cost.server, cost.program, cost.server);
}

// Takes the cluster's settings into this process and finds its postmaster, whose CPU is counted.
void useClusterSettings(const QString& state) {
    bench_cluster::useSettings(state);
    QFile pidFile(qEnvironmentVariable("KEIFUNA_PG_FOLDER") +
                  QStringLiteral("/data/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly)) {
        throw StoreError(QStringLiteral("the cluster's postmaster.pid is missing"));
    }
    postmasterPid = QString::fromLatin1(pidFile.readLine().trimmed());
}

// A new database owned by a new login with the cluster's password, as the relative who hosts
// prepares it; returns its address.
QString newFamilyDatabase() {
    const QString host = qEnvironmentVariable("PGHOST");
    const QString port = qEnvironmentVariable("PGPORT");
    pg::Connection admin(
        QStringLiteral("host=%1 port=%2 user=postgres dbname=postgres").arg(host, port));
    admin.script(QStringLiteral("CREATE ROLE bench_owner LOGIN PASSWORD '%1'")
                     .arg(qEnvironmentVariable("PGPASSWORD")));
    admin.script(QStringLiteral("CREATE DATABASE bench_family OWNER bench_owner"));
    admin.script(QStringLiteral("CREATE ROLE bench_relative LOGIN PASSWORD '%1'")
                     .arg(qEnvironmentVariable("PGPASSWORD")));
    // Joining and syncing take the login from the user's PostgreSQL settings.
    qputenv("PGUSER", "bench_owner");
    return QStringLiteral("host=%1 port=%2 dbname=bench_family user=bench_owner").arg(host, port);
}

// Persons with a code, in file order, `count` of them.
QStringList someCodes(Records& records, int count) {
    QStringList codes;
    records.forEachRow([&](const Records::RowView& row) {
        if (codes.size() < count && !row.text(Column::Code).isEmpty()) {
            codes.append(row.text(Column::Code).toString());
        }
    });
    return codes;
}

// Changes the remarks of `codes`, `perCommand` persons a command.
void editRemarks(OpenFamily& family, const QStringList& codes, int perCommand,
                 const QString& text) {
    for (qsizetype first = 0; first < codes.size(); first += perCommand) {
        std::vector<PersonEdit> edits;
        for (qsizetype i = first; i < std::min(codes.size(), first + perCommand); ++i) {
            edits.push_back(PersonEdit{codes[i], {{Column::Remarks, text.arg(i)}}});
        }
        runAsStep(family.records(), StepName{QStringLiteral("上書登録"), {}, {}},
                  [&] { saveEdits(family.records(), edits); });
    }
}

Cost syncCost(const QString& path, shared_family::SyncOutcome* outcome) {
    OpenFamily family(path);
    return costOf([&] { *outcome = shared_family::sync(family.records(), *family.changeLog()); });
}

void measure(int rows, const QString& folder, bool shareOnly) {
    const QString a = folder + QStringLiteral("/a.mdb");
    const QString b = folder + QStringLiteral("/b.mdb");
    const QString invitation = folder + QStringLiteral("/invitation.json");
    writeRealisticFamily(a, rows, 7);
    const QString address = newFamilyDatabase();
    {
        OpenFamily family(a);
        std::printf("rows %d\n", rows);
        print("sharing the family", costOf([&] {
                  shared_family::share(family.records(), *family.changeLog(), address, {});
              }));
        shared_family::writeInvitation(
            invitation, change_log_tables::familyId(family.records().file()), address);
    }
    if (shareOnly) {
        return;
    }
    print("joining it (a new copy)", costOf([&] { shared_family::join(invitation, b); }));
    pg::Connection owner(address);
    shared_family::admit(address, QString(), QStringLiteral("bench_relative"),
                         QStringLiteral("relative"));
    const QString relativeAddress = QString(address).replace(QStringLiteral("user=bench_owner"),
                                                             QStringLiteral("user=bench_relative"));

    for (const int perCommand : {10'000, 10}) {
        {
            OpenFamily family(a);
            editRemarks(family, someCodes(family.records(), 10'000), perCommand,
                        QStringLiteral("共有%1-") + QString::number(perCommand));
        }
        const qint64 before =
            owner.scalar(QStringLiteral("SELECT max(seq) FROM keifuna.batches"))->toLongLong();
        shared_family::SyncOutcome pushed;
        const Cost push = syncCost(a, &pushed);
        shared_family::SyncOutcome pulled;
        const Cost pull = syncCost(b, &pulled);
        std::printf("10,000 changes as %d command(s): %d batches pushed, %d pulled\n",
                    10'000 / perCommand, pushed.pushed, pulled.pulled);
        print("  push", push);
        print("  pull", pull);
        size_t read = 0;
        const Cost relative = costOf([&] {
            pg::Connection connection(relativeAddress);
            for (const family_sync::Batch& batch :
                 shared_family::pull(connection, before, nullptr)) {
                read += batch.changes.size();
            }
        });
        std::printf("  a relative reads %zu of the changes\n", read);
        print("  relative's read", relative);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100'000;
    // For profiling the first upload alone.
    const bool shareOnly = argc > 2 && std::strcmp(argv[2], "--share-only") == 0;
    QTemporaryDir folder;
    const QString state = folder.filePath(QStringLiteral("cluster"));
    if (!bench_cluster::run(QStringLiteral("start"), state)) {
        std::fprintf(stderr, "server_bench: the throwaway PostgreSQL cluster did not start\n");
        return 2;
    }
    int status = 0;
    try {
        useClusterSettings(state);
        measure(rows, folder.path(), shareOnly);
    } catch (const ServerError& error) {
        std::fprintf(stderr, "server_bench: %s\n", qPrintable(error.message()));
        status = 2;
    } catch (const StoreError& error) {
        std::fprintf(stderr, "server_bench: %s\n", qPrintable(error.message()));
        status = 2;
    }
    bench_cluster::run(QStringLiteral("stop"), state);
    return status;
}

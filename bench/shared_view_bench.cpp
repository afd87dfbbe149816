// shared_view_bench [N...]: how soon a change committed from one copy of a shared family shows
// in another copy open in the program's window, on a throwaway cluster of its own on the
// loopback address (scripts/test-postgres.sh, as the tests start it). For each size (default
// 10,000 and 100,000 rows of the realistic generated family) the family is shared, a second
// copy joined and opened in the main window as from the command line, and then, 20 times, a
// person's remarks are changed in the first copy as one command and its batch pushed; the time
// runs from the server's commit of that batch until the window's family session announces the
// change, having heard the server's notification and pulled the batch (the ServerController's
// own path, nothing pressed). Prints the median and the maximum wall-clock time, and the CPU
// time this program spent meanwhile.
#include "app/app_controller.h"
#include "bench_cluster.h"
#include "family_generator.h"
#include "server/pg_connection.h"
#include "server/server_error.h"
#include "server/shared_family.h"
#include "store/change_log_tables.h"
#include "store/records.h"
#include "store/sharing_tables.h"
#include "store/store_error.h"
#include "tree/app_state.h"
#include "tree/command_step.h"
#include "tree/family_session.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"
#include "ui/main/main_window.h"
#include "ui/server/password_store.h"
#include "ui/server/server_controller.h"
#include "ui/shared/desktop.h"
#include "ui/shared/prompter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int kChanges = 20;

double cpuMillis() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

class SilentPrompter final : public Prompter {
public:
    void inform(QWidget*, const QString& message, const QString&) override {
        std::fprintf(stderr, "window says: %s\n", qPrintable(message));
    }
    bool ask(QWidget*, const QString&, const QString&, Default) override { return false; }
};
class NoDesktop final : public Desktop {
public:
    bool openUrl(const QUrl&) override { return false; }
    bool choosePrinter(QPrinter&, QWidget*) override { return false; }
};
// No keyring: the password comes from PGPASSWORD, as libpq reads it.
class NoKeyring final : public PasswordStore {
public:
    std::optional<QString> read(const QString&) override { return std::nullopt; }
    bool write(const QString&, const QString&) override { return false; }
};

// A new database owned by a new login, for a family of `rows`; its address.
QString newFamilyDatabase(int rows) {
    const QString host = qEnvironmentVariable("PGHOST");
    const QString port = qEnvironmentVariable("PGPORT");
    pg::Connection admin(
        QStringLiteral("host=%1 port=%2 user=postgres dbname=postgres").arg(host, port));
    const QString name = QStringLiteral("view_%1").arg(rows);
    admin.script(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'")
                     .arg(name, qEnvironmentVariable("PGPASSWORD")));
    admin.script(QStringLiteral("CREATE DATABASE %1 OWNER %1").arg(name));
    qputenv("PGUSER", name.toUtf8());
    return pg::addressOf(host, port, name, name);
}

// Runs the event loop until `done` or `ms` have passed; whether `done`.
bool loopUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return done();
}

void measure(int rows, const QString& folder) {
    const QString writer = folder + QStringLiteral("/writer.mdb");
    const QString dataFolder = folder + QStringLiteral("/DataBase");
    QDir().mkpath(dataFolder);
    const QString viewer = dataFolder + QStringLiteral("/viewer.mdb");
    const QString invitation = folder + QStringLiteral("/invitation.json");
    writeRealisticFamily(writer, rows, 7);
    const QString address = newFamilyDatabase(rows);
    {
        OpenFamily family(writer);
        shared_family::share(family.records(), *family.changeLog(), address, {});
        shared_family::writeInvitation(
            invitation, change_log_tables::familyId(family.records().file()), address,
            sharing_tables::value(family.records().file(), sharing_tables::kCertificateKey)
                .value_or(QString()));
    }
    shared_family::join(invitation, viewer);

    AppState state;
    state.dataFolderBare = dataFolder;
    SilentPrompter prompter;
    NoDesktop desktop;
    AppController controller(state, UiServices{prompter, desktop});
    if (!controller.start(viewer) || controller.mainWindow() == nullptr) {
        throw StoreError(QStringLiteral("the viewer's window did not open"));
    }
    MainWindow& window = *controller.mainWindow();
    auto* server = window.findChild<ServerController*>();
    auto* session = window.findChild<FamilySession*>();
    if (server == nullptr || session == nullptr ||
        !loopUntil([&] { return server->isListening(); }, 30'000)) {
        throw StoreError(QStringLiteral("the viewer's window does not listen to the server"));
    }
    // Whatever the opening left to do first.
    loopUntil([] { return false; }, 500);

    OpenFamily family(writer);
    Records& records = family.records();
    const shared_family::Outbox where = shared_family::outbox(records);
    pg::Connection pushing(where.address, {}, where.certificate);
    QStringList codes;
    records.forEachRow([&](const Records::RowView& row) {
        if (codes.size() < kChanges && !row.text(Column::Code).isEmpty()) {
            codes.append(row.text(Column::Code).toString());
        }
    });

    std::fprintf(stderr, "%d rows: the viewer's window listens; measuring\n", rows);
    std::vector<double> latencies;
    double cpu = 0;
    for (int n = 0; n < kChanges; ++n) {
        runAsStep(records, StepName{QStringLiteral("上書登録"), {}, {}}, [&] {
            saveEdits(
                records,
                {PersonEdit{codes[n % codes.size()],
                            {{Column::Remarks, QStringLiteral("見える%1-%2").arg(rows).arg(n)}}}});
        });
        const shared_family::Outbox outbox = shared_family::outbox(records);
        int announced = 0;
        const QMetaObject::Connection counting =
            QObject::connect(session, &FamilySession::changed, [&announced] { ++announced; });
        for (const family_sync::Batch& batch : outbox.batches) {
            shared_family::push(pushing, outbox.familyId, batch);
        }
        // The last batch is committed on the server now.
        QElapsedTimer sinceCommit;
        sinceCommit.start();
        const double cpuBefore = cpuMillis();
        const bool shown = loopUntil([&] { return announced > 0; }, 10'000);
        QObject::disconnect(counting);
        if (!shown) {
            throw StoreError(QStringLiteral("the viewer's window never showed change %1").arg(n));
        }
        latencies.push_back(static_cast<double>(sinceCommit.nsecsElapsed()) / 1e6);
        cpu += cpuMillis() - cpuBefore;
        // The writer's copy learns what the server has, untimed.
        shared_family::sync(records, *family.changeLog());
        loopUntil([] { return false; }, 100);
    }
    std::vector<double> sorted = latencies;
    std::sort(sorted.begin(), sorted.end());
    const double median = (sorted[(sorted.size() - 1) / 2] + sorted[sorted.size() / 2]) / 2;
    std::printf("%7d rows: commit to the other window's announcement over %d changes: median "
                "%.1f ms, min %.1f ms, max %.1f ms wall; CPU of this program %.1f ms a change\n",
                rows, kChanges, median, sorted.front(), sorted.back(), cpu / kChanges);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    std::vector<int> sizes;
    for (int a = 1; a < argc; ++a) {
        sizes.push_back(std::atoi(argv[a]));
    }
    if (sizes.empty()) {
        sizes = {10'000, 100'000};
    }
    NoKeyring keyring;
    ServerController::passwords = &keyring;
    int status = 0;
    for (const int rows : sizes) {
        QTemporaryDir folder;
        const QString state = folder.filePath(QStringLiteral("cluster"));
        if (!bench_cluster::run(QStringLiteral("start"), state)) {
            std::fprintf(stderr, "shared_view_bench: the throwaway cluster did not start\n");
            return 2;
        }
        try {
            bench_cluster::useSettings(state);
            measure(rows, folder.path());
        } catch (const ServerError& error) {
            std::fprintf(stderr, "shared_view_bench: %s\n", qPrintable(error.message()));
            status = 2;
        } catch (const StoreError& error) {
            std::fprintf(stderr, "shared_view_bench: %s\n", qPrintable(error.message()));
            status = 2;
        }
        bench_cluster::run(QStringLiteral("stop"), state);
    }
    return status;
}

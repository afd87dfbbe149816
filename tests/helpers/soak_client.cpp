// One relative's copy of a shared family, for the soak test: makes random commands through
// the same functions the window calls, on the persons under one code only (so that the
// copies' changes never meet by accident), and syncs now and then, whether or not the server
// is up at that moment.
//   soak_client <family> <root code> <seed> <commands> <pause ms> [<code>:<column>:<value>]...
// Each trailing argument is a planted change, made before the first sync and out of reach of
// the random undos: the column (its number) of the person holding the code is set to the value.
// Prints "synced" or "offline" for each sync it tries; exit 0 when every command and every
// reachable sync went through, 1 with the reason on stderr otherwise.
#include "server/server_error.h"
#include "server/shared_family.h"
#include "store/change_history.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/random_commands.h"
#include "tree/command_step.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"

#include <QFile>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using Command = RandomCommands::Command;

// Every command the window offers on one branch, registrations and edits the most.
const std::vector<Command> kCommands = RandomCommands::weighted({
    {Command::Child, 4},
    {Command::Spouse, 2},
    {Command::Edit, 4},
    {Command::QuickEntry, 2},
    {Command::Reorder, 2},
    {Command::SubtreeDeletion, 1},
    {Command::SpouseDeletion, 1},
    {Command::Undo, 1},
    {Command::Redo, 1},
});

// A command that could not be carried out for a reason other than a refusal.
struct Fault {
    QString message;
};

class Client {
public:
    Client(QString path, const QString& root, unsigned seed)
        : path_(std::move(path)), open_(std::make_unique<OpenFamily>(path_)),
          commands_(open_->records(), open_->history(), seed, options(root)) {}

    void plant(const QString& code, Column column, const QString& value) {
        try {
            runAsStep(open_->records(), StepName{QStringLiteral("植えた変更"), code, code}, [&] {
                saveEdits(open_->records(), {PersonEdit{code, {{column, value}}}});
            });
        } catch (const StoreError& error) {
            throw Fault{QStringLiteral("植えた変更 %1: %2").arg(code, error.message())};
        }
    }

    // One random command on the persons under the root.
    void step() {
        const RandomCommands::Step step = commands_.step(kCommands);
        if (step.outcome == RandomCommands::Outcome::Fault) {
            throw Fault{QStringLiteral("command %1: ").arg(commands_.log().size()) +
                        QString::fromStdString(step.text())};
        }
    }

    // Syncs as `keifuna --sync` does, then opens the family again: the next steps' history
    // holds this copy's own commands only, never the batches of others taken in.
    bool sync() {
        bool reached = true;
        try {
            shared_family::sync(open_->records(), *open_->changeLog());
        } catch (const ServerError& error) {
            if (!error.unreachable()) {
                throw;
            }
            reached = false;
        }
        reopen();
        return reached;
    }

    // A new opening, with a history of its own.
    void reopen() {
        open_.reset();
        open_ = std::make_unique<OpenFamily>(path_);
        commands_.attach(open_->records(), open_->history());
    }

    int upTo(int n) { return commands_.upTo(n); }

private:
    // The main lineage under the root only, so that the copies' changes never meet by
    // accident.
    static RandomCommands::Options options(const QString& root) {
        RandomCommands::Options options;
        options.reach = [root](const QString& code) {
            return code.startsWith(root) && lineage::isMainLineage(code);
        };
        options.shortestDeletedCode = static_cast<int>(root.size()) + 2;
        options.givenName = [root](int n) { return QStringLiteral("%1の%2").arg(root).arg(n); };
        return options;
    }

    QString path_;
    std::unique_ptr<OpenFamily> open_;
    RandomCommands commands_;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        return 2;
    }
    try {
        Client client(QFile::decodeName(argv[1]), QString::fromUtf8(argv[2]),
                      static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
        const int commands = std::atoi(argv[4]);
        const int pause = std::atoi(argv[5]);
        for (int a = 6; a < argc; ++a) {
            const QStringList plant = QString::fromUtf8(argv[a]).split(QLatin1Char(':'));
            if (plant.size() != 3) {
                return 2;
            }
            client.plant(plant[0], static_cast<Column>(plant[1].toInt()), plant[2]);
        }
        // The planted changes stay: no undo of the random commands reaches them.
        client.reopen();
        int untilSync = 1 + client.upTo(15);
        for (int n = 0; n < commands; ++n) {
            client.step();
            if (--untilSync == 0) {
                std::puts(client.sync() ? "synced" : "offline");
                std::fflush(stdout);
                untilSync = 1 + client.upTo(15);
            }
            QThread::msleep(static_cast<unsigned long>(client.upTo(pause)));
        }
        client.sync();
    } catch (const Fault& fault) {
        std::fprintf(stderr, "%s\n", fault.message.toUtf8().constData());
        return 1;
    } catch (const StoreError& error) {
        std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
        return 1;
    } catch (const ServerError& error) {
        std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
        return 1;
    }
    return 0;
}

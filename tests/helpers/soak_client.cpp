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
#include "tree/command_step.h"
#include "tree/deletion.h"
#include "tree/new_codes.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"
#include "tree/registration.h"
#include "tree/sex_and_readings.h"
#include "tree/sibling_reorder.h"

#include <QFile>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

class Client {
public:
    Client(QString path, QString root, unsigned seed)
        : path_(std::move(path)), root_(std::move(root)), random_(seed) {
        open_ = std::make_unique<OpenFamily>(path_);
    }

    void plant(const QString& code, Column column, const QString& value) {
        run("植えた変更", [&] { saveEdits(records(), {PersonEdit{code, {{column, value}}}}); });
    }

    // One random command on the persons under the root.
    void step() {
        switch (upTo(8)) {
        case 0:
        case 1: { // a child, sometimes with his wife
            const QString parent = pick(mainCodes());
            const std::optional<QString> code = newChildCode(parent, records());
            if (!code) {
                return;
            }
            RowValues child = person(*code, "佐藤");
            std::vector<RowValues> spouses;
            if (upTo(1) == 0) {
                const QString wife = *lineage::spouseCode(*code, 1, false);
                RowValues row = person(wife, "鈴木");
                child[static_cast<size_t>(spouseCodeColumn(1))] = wife;
                child[static_cast<size_t>(spouseNameColumn(1))] =
                    row[static_cast<size_t>(Column::GivenName)];
                row[static_cast<size_t>(spouseCodeColumn(1))] = *code;
                row[static_cast<size_t>(spouseNameColumn(1))] =
                    child[static_cast<size_t>(Column::GivenName)];
                spouses.push_back(row);
            }
            run("新規登録", [&] { registration::registerPersons(records(), child, spouses); });
            return;
        }
        case 2: { // a spouse in a free slot
            const QString principal = pick(mainCodes());
            for (int slot = 1; slot <= 2; ++slot) {
                if (field(principal, spouseCodeColumn(slot)).isEmpty()) {
                    run("配偶者登録", [&] {
                        registration::registerSpouse(records(), principal, slot,
                                                     person({}, "高橋"));
                    });
                    return;
                }
            }
            return;
        }
        case 3:
        case 4: { // edits, sometimes of several columns
            const QString code = pick(mainCodes());
            std::vector<std::pair<Column, QString>> fields = {
                {Column::Remarks, QStringLiteral("備考%1-%2").arg(root_).arg(++names_)}};
            if (upTo(1) == 0) {
                fields.emplace_back(Column::Phone, QStringLiteral("03-%1").arg(names_));
            }
            if (upTo(2) == 0) {
                fields.emplace_back(Column::Birth, q("昭和10年3月"));
            }
            run("上書登録", [&] { saveEdits(records(), {PersonEdit{code, fields}}); });
            return;
        }
        case 5: { // quick entry of sex and readings
            const FamilyGraph graph = FamilyGraph::build(records());
            const std::optional<FamilyGraph::PersonId> id = graph.byCode(pick(mainCodes()));
            if (id && sex_and_readings::isWritable(graph, *id)) {
                const std::vector<sex_and_readings::Entry> entries = {
                    {*id, upTo(1) == 0 ? q("男") : q("女"), q("さとう"), {}}};
                run("一括入力", [&] { sex_and_readings::write(records(), graph, entries); });
            }
            return;
        }
        case 6: { // a subtree below the root, or a wife
            std::vector<QString> below = mainCodes();
            std::erase(below, root_);
            if (!below.empty() && upTo(1) == 0) {
                const QString code = pick(below);
                run("削除", [&] { deletion::deleteSubtree(records(), code); });
                return;
            }
            std::vector<QString> married = mainCodes();
            std::erase_if(married, [&](const QString& code) {
                const QString link = field(code, spouseCodeColumn(1));
                return link.isEmpty() || lineage::isMainLineage(link);
            });
            if (!married.empty()) {
                const QString code = pick(married);
                run("配偶者削除", [&] { deletion::deleteSpouse(records(), code, 1); });
            }
            return;
        }
        case 7: { // the order of some siblings
            std::vector<QString> parents = mainCodes();
            std::erase_if(parents,
                          [&](const QString& code) { return childrenOf(code).size() < 2; });
            if (!parents.empty()) {
                const QString parent = pick(parents);
                QStringList order = childrenOf(parent);
                std::shuffle(order.begin(), order.end(), random_);
                run("並び換え", [&] { sibling_reorder::reorder(records(), parent, order); });
            }
            return;
        }
        default: { // undo or redo of this opening's own steps
            const bool back = upTo(1) == 0;
            for (int n = 1 + upTo(2); n > 0; --n) {
                const ChangeHistory::Result result =
                    back ? open_->history().undo() : open_->history().redo();
                if (result.outcome == ChangeHistory::Outcome::Nothing) {
                    return;
                }
                if (result.outcome != ChangeHistory::Outcome::Done) {
                    throw StoreError(result.message);
                }
            }
            return;
        }
        }
    }

    // Syncs as `keifuna --sync` does, then opens the family again: the next steps' history
    // holds this copy's own commands only, never the batches of others taken in.
    bool sync() {
        bool reached = true;
        try {
            shared_family::sync(records(), *open_->changeLog());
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
    }

    int upTo(int n) { return std::uniform_int_distribution<int>(0, n)(random_); }

private:
    Records& records() { return open_->records(); }

    template <typename T> const T& pick(const std::vector<T>& items) {
        return items[static_cast<size_t>(upTo(static_cast<int>(items.size()) - 1))];
    }

    std::vector<QString> mainCodes() {
        std::vector<QString> found;
        records().forEachRowInCodeOrder([&](const Records::RowView& row) {
            const QString code = row.text(Column::Code).toString();
            if (code.startsWith(root_) && lineage::isMainLineage(code)) {
                found.push_back(code);
            }
        });
        return found;
    }

    QStringList childrenOf(const QString& parent) {
        QStringList children;
        for (const QString& code : mainCodes()) {
            if (lineage::parentCode(code) == parent) {
                children.append(code);
            }
        }
        return children;
    }

    QString field(const QString& code, Column column) {
        const std::optional<Records::RowView> row = records().rowWithCode(code);
        return row ? row->text(column).toString() : QString();
    }

    RowValues person(const QString& code, const char* surname) {
        RowValues row;
        row[static_cast<size_t>(Column::Code)] = code;
        row[static_cast<size_t>(Column::Surname)] = q(surname);
        row[static_cast<size_t>(Column::GivenName)] =
            QStringLiteral("%1の%2").arg(root_).arg(++names_);
        return row;
    }

    void run(const char* label, const std::function<void()>& command) {
        try {
            runAsStep(records(), StepName{q(label), {}, {}}, command);
        } catch (const StoreError& error) {
            // A refusal (a full family, a code taken) leaves everything as it was; anything
            // else is a fault.
            if (error.effect() == StoreError::Effect::Unknown) {
                throw;
            }
        }
    }

    QString path_;
    QString root_;
    std::mt19937 random_;
    std::unique_ptr<OpenFamily> open_;
    int names_ = 0;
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
    } catch (const StoreError& error) {
        std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
        return 1;
    } catch (const ServerError& error) {
        std::fprintf(stderr, "%s\n", error.message().toUtf8().constData());
        return 1;
    }
    return 0;
}

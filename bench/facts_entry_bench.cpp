// facts_entry_bench N: on a realistic family of N rows (family_generator.h), whose persons have
// no sex and no readings yet as in a family of an older program, prints what the quick-entry
// list of sex and readings costs: filling it the first time (every name read through the
// kanji dictionary), filling it again after a change elsewhere, how many names got a
// proposal, and saving 1,000 entries as one undo step and undoing it.
#include "family_generator.h"

#include "family/family_graph.h"
#include "family/reading_dictionary.h"
#include "store/change_history.h"
#include "store/family_file.h"
#include "store/records.h"
#include "tree/command_step.h"
#include "tree/sex_and_readings.h"
#include "ui/facts/facts_entry_model.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kRuns = 5;

double millis(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void line(const char* name, std::vector<double> times, const QString& note = {}) {
    std::sort(times.begin(), times.end());
    std::printf("%-44s %10.2f %10.2f  %s\n", name, times[times.size() / 2], times.front(),
                note.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/BENCH.mdb");
    writeRealisticFamily(path, rows);
    FamilyFile file = FamilyFile::open(path);
    file.execute(QStringLiteral("UPDATE \"登録\" SET \"性別\" = NULL, \"姓よみ\" = NULL, "
                                "\"名よみ\" = NULL"));
    Records records(file);
    ChangeHistory history(records);
    KanjiReader* reader = systemKanjiReader();
    std::printf("facts_entry_bench: %d rows; kanji dictionary %s\n\n", rows,
                reader != nullptr ? "KAKASI" : "none (kana names only)");
    std::printf("%-44s %10s %10s\n", "workload", "median ms", "min ms");

    std::vector<double> times;
    std::unique_ptr<FactsEntryModel> model;
    for (int run = 0; run < kRuns; ++run) {
        model = std::make_unique<FactsEntryModel>();
        times.push_back(millis([&] { model->load(FamilyGraph::build(records), reader); }));
    }
    int proposed = 0;
    int readings = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        for (const int column :
             {FactsEntryModel::SurnameReadingColumn, FactsEntryModel::GivenNameReadingColumn}) {
            const QModelIndex cell = model->index(row, column);
            ++readings;
            proposed += cell.data(FactsEntryModel::ProposalRole).toBool() ? 1 : 0;
        }
    }
    line("list filled the first time", times,
         QStringLiteral("%1 persons listed; %2 of %3 reading cells proposed")
             .arg(model->rowCount())
             .arg(proposed)
             .arg(readings));

    times.clear();
    for (int run = 0; run < kRuns; ++run) {
        times.push_back(millis([&] { model->load(FamilyGraph::build(records), reader); }));
    }
    line("list filled again (names read before)", times);

    // 1,000 persons spread over the list, each given a sex and both readings.
    const FamilyGraph graph = FamilyGraph::build(records);
    std::vector<sex_and_readings::Entry> entries;
    const int step = std::max(1, model->rowCount() / 1000);
    for (int row = 0; row < model->rowCount() && entries.size() < 1000; row += step) {
        entries.push_back({model->person(row), QStringLiteral("女"), QStringLiteral("さとう"),
                           QStringLiteral("はなこ")});
    }
    std::vector<double> saves;
    std::vector<double> undos;
    for (int run = 0; run < kRuns; ++run) {
        const FamilyGraph current = FamilyGraph::build(records);
        saves.push_back(millis([&] {
            runAsStep(records, {QStringLiteral("性別・よみ"), QString(), QString()},
                      [&] { sex_and_readings::write(records, current, entries); });
        }));
        undos.push_back(millis([&] { history.undo(); }));
    }
    line("save 1,000 entries as one undo step", saves,
         QStringLiteral("%1 persons").arg(entries.size()));
    line("undo of that step", undos);
    return 0;
}

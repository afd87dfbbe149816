// change_log_bench [N [log|file]]: what the change log costs on a realistic family of N rows
// (default 100,000; family_generator.h); "log" measures only the commands, "file" only the
// change file. Prints, as medians (and for the commands minimums) of CPU time:
//   - a reorder of the children of a person whose branch holds about 1,000 persons, with the
//     log kept and without it;
//   - the deletion of a branch of about 1,000 persons and its undo, with the log kept and
//     without it;
//   - writing a change file of 10,000 changes, and reading and applying it on a copy, by the
//     calls keifuna --apply-changes makes (change_file::readFile, merge::apply).
// The machine's load average is printed first: the figures are CPU time, but a loaded
// machine still slows them.
#include "family_generator.h"

#include "store/change_history.h"
#include "store/change_log_tables.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "sync/change_file.h"
#include "sync/merge.h"
#include "tree/command_step.h"
#include "tree/deletion.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"
#include "tree/sibling_reorder.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 5;

double cpuMillis() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double millis(const std::function<void()>& work) {
    const double start = cpuMillis();
    work();
    return cpuMillis() - start;
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double minimum(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

// The medians and minimums of a command's runs with the log kept and without it.
void printWithAndWithout(const std::vector<double>& kept, const std::vector<double>& without) {
    std::printf("  without the log  %8.1f ms (minimum %.1f)\n", median(without), minimum(without));
    std::printf("  with the log     %8.1f ms (minimum %.1f)  (+%.1f %%)\n", median(kept),
                minimum(kept), 100.0 * (median(kept) - median(without)) / median(without));
}

// The main-lineage person with children whose branch holds closest to `wanted` rows.
QString branchOfAbout(Records& records, int wanted) {
    QHash<QString, int> sizes;
    records.forEachRow([&](const Records::RowView& row) {
        const QString code = row.text(Column::Code).toString();
        for (std::optional<QString> up = lineage::parentCode(code); up;
             up = lineage::parentCode(*up)) {
            ++sizes[*up];
        }
    });
    QString best;
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
        if (lineage::isMainLineage(it.key()) && it.key().size() > 3 &&
            (best.isEmpty() || std::abs(it.value() - wanted) < std::abs(sizes[best] - wanted))) {
            best = it.key();
        }
    }
    return best;
}

// The main-lineage person whose subtree (descendants, spouses and their families) holds
// closest to `wanted` rows, and that number.
std::pair<QString, int> subtreeOfAbout(Records& records, int wanted) {
    QHash<QString, int> sizes;
    records.forEachRow([&](const Records::RowView& row) {
        const QString code = row.text(Column::Code).toString();
        const qsizetype start = code.indexOf(QLatin1Char('A'));
        if (start < 0) {
            return;
        }
        std::optional<QString> up = lineage::familyPrefix(code.mid(start));
        for (; up; up = lineage::parentCode(*up)) {
            ++sizes[*up];
        }
    });
    QString best;
    for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
        if (it.key().size() > 3 &&
            (best.isEmpty() || std::abs(it.value() - wanted) < std::abs(sizes[best] - wanted))) {
            best = it.key();
        }
    }
    return {best, sizes[best]};
}

QStringList childrenOf(Records& records, const QString& parent) {
    QStringList children;
    records.forEachRowInCodeOrder([&](const Records::RowView& row) {
        const QString code = row.text(Column::Code).toString();
        if (lineage::isMainLineage(code) && lineage::parentCode(code) == parent) {
            children.append(code);
        }
    });
    return children;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100'000;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const bool commands = only != QStringLiteral("file");
    const bool changeFile = only != QStringLiteral("log");
    if (QFile load(QStringLiteral("/proc/loadavg")); load.open(QIODevice::ReadOnly)) {
        std::printf("load average %s", load.readLine().constData());
    }
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.mdb"));
    writeRealisticFamily(a, rows, 7);
    OpenFamily(a).records();
    QFile::copy(a, dir.filePath(QStringLiteral("b.mdb")));
    // The change file is written from a copy whose log holds only its own 10,000 changes.
    const QString c = dir.filePath(QStringLiteral("c.mdb"));
    QFile::copy(a, c);

    if (commands) {
        OpenFamily family(a);
        Records& records = family.records();
        const QString parent = branchOfAbout(records, 1000);
        QStringList order = childrenOf(records, parent);
        std::reverse(order.begin(), order.end());
        int moved = 0;
        records.forEachRow([&](const Records::RowView& row) {
            const QString code = row.text(Column::Code).toString();
            moved += lineage::isInSubtree(code, parent) && code != parent ? 1 : 0;
        });
        const auto reorder = [&] {
            runAsStep(records, StepName{QStringLiteral("並び換え"), parent, parent},
                      [&] { sibling_reorder::reorder(records, parent, order); });
        };
        std::vector<double> kept;
        std::vector<double> without;
        for (int run = 0; run < kRuns; ++run) {
            kept.push_back(millis(reorder));
            family.history().undo();
        }
        family.history().setCommitRecorder({});
        for (int run = 0; run < kRuns; ++run) {
            without.push_back(millis(reorder));
            family.history().undo();
        }
        std::printf("rows %d; reorder under %s moving %d persons (%lld siblings)\n", rows,
                    qPrintable(parent), moved, static_cast<long long>(order.size()));
        printWithAndWithout(kept, without);
    }
    if (commands) {
        OpenFamily family(a);
        Records& records = family.records();
        const auto [branch, deleted] = subtreeOfAbout(records, 1000);
        const auto remove = [&] {
            runAsStep(records, StepName{QStringLiteral("削除"), branch, {}},
                      [&] { deletion::deleteSubtree(records, branch); });
        };
        // Its undo brings every person back with his values, which the log records too.
        const auto undo = [&] { family.history().undo(); };
        std::vector<double> kept;
        std::vector<double> without;
        std::vector<double> keptUndo;
        std::vector<double> withoutUndo;
        for (int run = 0; run < kRuns; ++run) {
            kept.push_back(millis(remove));
            keptUndo.push_back(millis(undo));
        }
        family.history().setCommitRecorder({});
        for (int run = 0; run < kRuns; ++run) {
            without.push_back(millis(remove));
            withoutUndo.push_back(millis(undo));
        }
        std::printf("deletion of %s with %d persons in its branch\n", qPrintable(branch), deleted);
        printWithAndWithout(kept, without);
        std::printf("its undo (ChangeHistory::undo, as 元に戻す calls it)\n");
        printWithAndWithout(keptUndo, withoutUndo);
    }

    if (!changeFile) {
        return 0;
    }
    // 10,000 changes: one remark on each of 10,000 persons, one command.
    const QString file = dir.filePath(QStringLiteral("changes.jsonl"));
    {
        OpenFamily family(c);
        Records& records = family.records();
        std::vector<PersonEdit> edits;
        records.forEachRow([&](const Records::RowView& row) {
            if (edits.size() < 10'000 && !row.text(Column::Code).isEmpty()) {
                edits.push_back(
                    PersonEdit{row.text(Column::Code).toString(),
                               {{Column::Remarks, QStringLiteral("写し%1").arg(edits.size())}}});
            }
        });
        runAsStep(records, StepName{QStringLiteral("上書登録"), {}, {}},
                  [&] { saveEdits(records, edits); });
        std::vector<double> times;
        for (int run = 0; run < kRuns; ++run) {
            times.push_back(
                millis([&] { change_file::exportTo(records.file(), file, {.all = true}); }));
        }
        std::printf("writing a change file of %zu changes  %8.1f ms (%lld bytes)\n", edits.size(),
                    median(times), static_cast<long long>(QFile(file).size()));
    }
    {
        OpenFamily family(dir.filePath(QStringLiteral("b.mdb")));
        const QString id = change_log_tables::familyId(family.records().file());
        std::vector<family_sync::Batch> batches;
        const double reading = millis([&] { batches = change_file::readFile(file, id); });
        merge::Outcome outcome;
        const double applying =
            millis([&] { outcome = merge::apply(family.records(), *family.changeLog(), batches); });
        std::printf("reading it  %8.1f ms; applying it on a copy  %8.1f ms (%d changes, %zu "
                    "conflicts)\n",
                    reading, applying, outcome.changesApplied, outcome.conflicts.size());
    }
    return 0;
}

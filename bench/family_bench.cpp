// family_bench N: builds a realistic family of N rows (family_generator.h) and prints, for
// each workload of the editor, the median and minimum of several runs, the median's ratio to
// the raw SQLite read of all rows of "当事者クエリー" in the same run, and the peak memory.
#include "bench_support.h"
#include "family_generator.h"

#include "family/family_check.h"
#include "family/family_graph.h"
#include "family/kinship.h"
#include "family/person_facts.h"
#include "family/person_search.h"
#include "store/change_history.h"
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "tree/app_state.h"
#include "tree/code_rewriting.h"
#include "tree/deletion.h"
#include "tree/family_trees.h"
#include "tree/grid_rows.h"
#include "tree/history_changes.h"
#include "tree/overwrite_save.h"
#include "tree/parent_registration.h"
#include "tree/registration.h"
#include "tree/selection.h"
#include "tree/sibling_reorder.h"
#include "tree/spreadsheet_export.h"
#include "tree/text_search.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <memory>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Each workload is run this many times unless it passes its own count, and Report prints the
// median and minimum of the runs.
constexpr int kRuns = 5;

// Bytes the heap has handed out and not had back, the blocks mapped on their own included.
double heapMegabytes() {
    const struct mallinfo2 heap = mallinfo2();
    // uordblks counts bytes in use in the arena and hblkhd counts bytes in separately mapped
    // blocks; their sum divided by 1,048,576 gives MB, for example 52,428,800 bytes gives 50.0.
    return static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
}

// A figure of /proc/self/status in kB ("VmRSS:", "VmHWM:").
long statusKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        // −1 marks a figure that could not be read. Callers subtract it like any other value.
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            // For a line such as "VmRSS:    123456 kB", the part after the field name is trimmed
            // to "123456 kB" and split at the space, which gives 123456.
            return line.mid(static_cast<qsizetype>(qstrlen(field)))
                .trimmed()
                .split(' ')[0]
                .toLong();
        }
    }
    return -1;
}

// The most resident memory a graph build takes beyond what was resident before it, the built
// graph included, in MB. Measured in a child process so that this one's heap is not changed:
// the free heap pages are given back first (so that a build cannot hide in pages already
// resident), the high-water mark is reset to the resident size, and after the build the mark
// less the size before is what the build touched at its peak, in whole pages.
double graphBuildPeakMegabytes(const Records& records) {
    // The pipe carries one double, the child's peak, back to this process.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return -1;
    }
    // The forked child works on a copy of this process's memory, so the graph it builds and frees
    // leaves the parent's heap as it was.
    const pid_t child = fork();
    if (child == 0) {
        // Free heap memory is handed back to the system first, so that the build has to touch
        // fresh pages and they show in VmHWM.
        malloc_trim(0);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        double peak = -1;
        // The peak stays −1 unless the file opens and exactly one byte is written.
        if (clear.open(QIODevice::WriteOnly) && clear.write("5") == 1) {
            clear.close();
            const long before = statusKilobytes("VmRSS:");
            const FamilyGraph graph = FamilyGraph::build(records);
            // The values are in kB and are divided by 1024 for MB; for example VmHWM 300,000 and
            // VmRSS before 250,000 give 48.8 MB.
            peak = static_cast<double>(statusKilobytes("VmHWM:") - before) / 1024.0;
        }
        (void)!write(pipeEnds[1], &peak, sizeof peak);
        // _exit runs no atexit handlers or static destructors and flushes no stdio buffers copied
        // from the parent.
        _exit(0);
    }
    // Once the child has exited, no write end is left open, so a child that dies before writing
    // makes the read return short instead of blocking.
    close(pipeEnds[1]);
    double peak = -1;
    // A short or failed read is reported as −1, the same as a failure in the child.
    if (read(pipeEnds[0], &peak, sizeof peak) != sizeof peak) {
        peak = -1;
    }
    close(pipeEnds[0]);
    // The child is reaped so that it does not stay behind as a zombie.
    waitpid(child, nullptr, 0);
    return peak;
}

// The open family with its trees and selection, as the main window holds them.
struct Session {
    explicit Session(const QString& path)
        : file(FamilyFile::open(path)), records(file), trees(state, kinship),
          selection(state, trees) {
        state.familyName = QStringLiteral("BENCH");
        state.lastTreeButton = 1;
        // The records are opened on the table source and handed to the trees and the selection
        // before the details tables are set up and the main tree is built.
        records.openRecords(Records::kTableSource);
        trees.setRecords(&records);
        selection.setRecords(&records);
        trees.setUpDetailsTables();
        trees.tree(0).sortChildrenByText(QString());
        trees.buildMainTree();
    }
    // The spouse code is read from the code row of details table 0 at `column`, so a person whose
    // spouses fill that table must be selected in the main tree first.
    void openSpouseFamily(int column) {
        const QString spouse = trees.details(0).text(grid_row::kCode, column);
        state.spouseFamilyCode = spouse;
        state.subTreeColumn = column;
        state.currentTree = kSubTree;
        selection.showSubTree(spouse);
    }
    FamilyFile file;
    Records records;
    AppState state;
    KinshipCache kinship;
    FamilyTrees trees;
    Selection selection;
};

// Each line shows the median, the minimum, the median divided by the raw read and the peak memory
// at the time of printing; for example a median of 30 ms against a raw 12 ms prints 2.50x.
class Report {
public:
    explicit Report(double rawMs) : raw_(rawMs) {}
    void line(const char* name, const std::vector<double>& times, const char* note = "") {
        const double m = bench::median(times);
        std::printf("%-44s %10.2f %10.2f %8.2fx %7.1f  %s\n", name, m,
                    *std::min_element(times.begin(), times.end()), m / raw_, bench::peakMegabytes(),
                    note);
        std::fflush(stdout);
    }

private:
    // raw_ is the median raw read time that divides every workload's median.
    double raw_;
};

} // namespace

int main(int argc, char** argv) {
    // A first argument that is not a number gives 0 rows through toInt.
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    // A second argument runs only the workloads whose group names hold it ("undo", "graph").
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // Group names are matched by substring, so "undo" selects only the undo group while "re"
    // selects registration, reorder and recorded.
    const auto wanted = [&only](const char* group) {
        return only.isEmpty() || QString::fromUtf8(group).contains(only);
    };
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/BENCH.mdb");
    // Commands that move codes work on copies made at this path, so the generated family at `path`
    // stays unchanged for every run.
    const QString scratch = dir.path() + QStringLiteral("/WORK.mdb");
    bench::writeFamilyApart(path, rows);

    // The offscreen platform must be set before QGuiApplication is constructed, so that no display
    // is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // The empty first lambda means that nothing is prepared before each raw read.
    std::vector<double> rawTimes = bench::timed(
        kRuns, [] {}, [&path] { bench::rawRead(path); });
    const double raw = bench::median(rawTimes);
    std::printf("family_bench: %d rows; raw read of all rows of 当事者クエリー: median %.2f ms, "
                "min %.2f ms\n\n",
                rows, raw, *std::min_element(rawTimes.begin(), rawTimes.end()));
    std::printf("%-44s %10s %10s %9s %7s\n", "workload", "median ms", "min ms", "/raw", "peak MB");
    Report report(raw);

    // Subtree sizes by code are used for the notes and to test which child codes exist when
    // building reversed orders.
    const QHash<QString, int> sizes = bench::subtreeSizes(bench::allCodes(path));
    const bench::Branches branches = bench::nearestThousand(sizes);
    const QString deleted = branches.deleted;
    const QString reordered = branches.reordered;

    // One session serves every read-only workload until the commands that move codes, which make
    // fresh copies.
    std::unique_ptr<Session> session = std::make_unique<Session>(path);
    if (wanted("graph")) {
        // What one graph held beside the open family costs: heap in use with the family open
        // (rows, trees, selection; no graph yet), then with a graph built and held; and the
        // resident peak of a build in a child process (graphBuildPeakMegabytes).
        const double open = heapMegabytes();
        // The graph is kept alive through a pointer while the heap is measured again, so that
        // `held` counts only what the graph adds.
        const auto graph = std::make_unique<FamilyGraph>(FamilyGraph::build(session->records));
        const double held = heapMegabytes() - open;
        // Percentages below are relative to the heap of the open family; a failed child measure
        // shows as −1.
        const double peak = graphBuildPeakMegabytes(session->records);
        std::printf("family graph memory: open family heap %.1f MB; one graph held +%.1f MB "
                    "(+%.1f %%); build peak +%.1f MB resident (+%.1f %%)\n",
                    open, held, 100 * held / open, peak, 100 * peak / open);
        // What the kinship of the 続柄 tooltips, the living-person filter and the export holds
        // beside that graph.
        const double withGraph = heapMegabytes();
        // The kinship is built from the same graph and kept alive while the heap is read, like the
        // graph above.
        const auto kinship = std::make_unique<Kinship>(*graph, family::factsFromRows(*graph));
        const double kin = heapMegabytes() - withGraph;
        std::printf("kinship memory: one kinship held beside the graph +%.1f MB (+%.1f %% of the "
                    "open family)\n",
                    kin, 100 * kin / open);
    }
    if (wanted("open"))
        report.line("open + main tree", bench::timed(
                                            kRuns, [&session] { session.reset(); },
                                            [&] { session = std::make_unique<Session>(path); }));
    if (wanted("click")) {
        std::vector<double> times;
        for (int run = 0; run < kRuns; ++run) {
            // A fresh session each run makes this click the first one after opening; its CPU time
            // is measured directly rather than through bench::timed.
            session.reset();
            session = std::make_unique<Session>(path);
            const double start = bench::cpuMillis();
            session->selection.nodeClicked(kMainTree, QStringLiteral("A0101"));
            times.push_back(bench::cpuMillis() - start);
        }
        report.line("first click after opening (nine spouses)", times);
    }
    if (wanted("click"))
        report.line(
            "repeated click (nine spouses)",
            bench::timed(
                50, [&] { session->selection.nodeClicked(kMainTree, QStringLiteral("A01")); },
                [&] { session->selection.nodeClicked(kMainTree, QStringLiteral("A0101")); }));
    if (wanted("spouse family"))
        report.line(
            "opening a spouse's family",
            bench::timed(
                kRuns,
                [&] {
                    session->state.currentTree = kMainTree;
                    session->selection.nodeClicked(kMainTree, QStringLiteral("A0101"));
                },
                [&] { session->openSpouseFamily(grid_row::spouseColumn(1 + rand() % 9)); }));
    if (wanted("spouse family")) {
        // What opening a spouse's family took before the family graph: a walk over every row
        // in code order looking for the family's prefix.
        Records& records = session->records;
        int members = 0;
        const std::vector<double> scan = bench::timed(
            kRuns, [] {},
            [&] {
                members = 0;
                const QString prefix = QStringLiteral("BA0101_");
                // The scan walks the code-order source and then switches back to the table source
                // that the other workloads expect.
                records.openRecords(Records::kCodeOrderSource);
                for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
                    if (records.textView(Column::Code).startsWith(prefix)) {
                        ++members;
                    }
                }
                records.openRecords(Records::kTableSource);
            });
        const QByteArray note = QStringLiteral("%1 members").arg(members).toUtf8();
        report.line("  the family's rows by a scan of all rows", scan, note.constData());
    }
    if (wanted("graph"))
        report.line("family graph build",
                    bench::timed(
                        kRuns, [] {}, [&] { (void)FamilyGraph::build(session->records); }));
    if (wanted("graph")) {
        // The graph is built once outside the timing, so each run times only the construction of
        // the Kinship.
        const FamilyGraph graph = FamilyGraph::build(session->records);
        report.line("kinship build (on a built graph)",
                    bench::timed(
                        kRuns, [] {}, [&] { (void)Kinship(graph, family::factsFromRows(graph)); }));
    }
    if (wanted("check")) {
        // The family check window and keifuna --check: the graph and every finding with its
        // description, on a generated family whose random dates give many findings.
        size_t findings = 0;
        const std::vector<double> times = bench::timed(
            kRuns, [] {},
            [&] { findings = family_check::check(FamilyGraph::build(session->records)).size(); });
        const QByteArray note = QStringLiteral("%1 findings").arg(findings).toUtf8();
        report.line("family check (graph build + check)", times, note.constData());
    }
    if (wanted("spouse family")) {
        // The first opening after a command builds the graph again.
        int edits = 0;
        report.line(
            "opening a spouse's family after a command",
            bench::timed(
                kRuns,
                [&] {
                    session->state.currentTree = kMainTree;
                    session->selection.nodeClicked(kMainTree, QStringLiteral("A0101"));
                    // A new remark on A0102 each run, through ++edits, makes every prepared save
                    // write a changed row before the timed opening.
                    saveEdits(
                        session->records,
                        {PersonEdit{QStringLiteral("A0102"),
                                    {{Column::Remarks, QStringLiteral("備考 %1").arg(++edits)}}}});
                },
                [&] { session->openSpouseFamily(grid_row::spouseColumn(1 + rand() % 9)); }));
    }

    // These are the columns the plain scan checks in each row, in this order.
    const std::array<Column, 5> searched = {Column::Surname, Column::GivenName, Column::FormerName,
                                            Column::Address, Column::Remarks};
    if (wanted("search"))
        for (const QString& query :
             {QStringLiteral("𠮷"), QStringLiteral("たかし"), QStringLiteral("該当者なし")}) {
            Records& records = session->records;
            qsizetype hits = 0;
            // The index is built once per change of the rows (search_bench measures it).
            const PersonSearch index = PersonSearch::build(records);
            const std::vector<double> times = bench::timed(
                kRuns, [] {},
                [&] { hits = text_search::search(index, records, query, 500).total; });
            // The plain scan lists its hits as the search does (ID, names and code), so that the
            // ratio shows what folding costs, not what listing many hits costs.
            QList<text_search::Hit> plainHits;
            const std::vector<double> plain = bench::timed(
                kRuns, [] {},
                [&] {
                    plainHits.clear();
                    records.openRecords(Records::kTableSource);
                    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
                        for (Column column : searched) {
                            if (records.textView(column).contains(query)) {
                                plainHits.append({records.field(Column::Id).toString() +
                                                      QStringLiteral("     ") +
                                                      records.text(Column::Surname) +
                                                      records.text(Column::GivenName) +
                                                      QStringLiteral("             $") +
                                                      records.text(Column::Code),
                                                  records.text(Column::Code)});
                                // A row counts once, at the first searched column that holds the
                                // query.
                                break;
                            }
                        }
                    }
                });
            // For example, a search median of 6 ms against a plain median of 2 ms gives 3.00x.
            const QByteArray note = QStringLiteral("%1 hits; %2x a plain substring scan (%3 ms)")
                                        .arg(hits)
                                        .arg(bench::median(times) / bench::median(plain), 0, 'f', 2)
                                        .arg(bench::median(plain), 0, 'f', 2)
                                        .toUtf8();
            report.line(QStringLiteral("search %1").arg(query).toUtf8().constData(), times,
                        note.constData());
        }

    // Each run registers a new child number, 80, 81 and so on, so no run reuses a code that
    // already exists in this session's family.
    int registered = 0;
    if (wanted("registration"))
        report.line("registration (child and spouse)",
                    bench::timed(
                        kRuns, [] {},
                        [&] {
                            const QString child =
                                *lineage::childCode(QStringLiteral("A0101"), 80 + registered++);
                            RowValues person;
                            person[static_cast<size_t>(Column::Code)] = child;
                            person[static_cast<size_t>(Column::Surname)] = QStringLiteral("佐藤");
                            // The wife starts as a copy of the person, surname included, and only
                            // her code is replaced with the first spouse code of the child.
                            RowValues wife = person;
                            wife[static_cast<size_t>(Column::Code)] =
                                *lineage::spouseCode(child, 1, false);
                            registration::registerPersons(session->records, person, {wife});
                        }));
    int saved = 0;
    if (wanted("save"))
        report.line("overwrite save (one edited cell)",
                    bench::timed(
                        kRuns,
                        [&] {
                            session->state.currentTree = kMainTree;
                            session->selection.nodeClicked(kMainTree, QStringLiteral("A0101"));
                            // The remark is set to a new text each run, through ++saved, in column
                            // 1 of details table 0, so every timed save has a real edit to write.
                            session->trees.details(0).setEditedText(
                                grid_row::kRemarks, 1, QStringLiteral("備考 %1").arg(++saved));
                        },
                        [&] {
                            saveEdits(session->records, editsOf(session->trees.details(0)));
                            CodeChanges written;
                            // The selection is told that A0101 was rewritten, which is what
                            // followChanges then acts on.
                            written.recordRewrite(QStringLiteral("A0101"));
                            written.recordThatEveryWriteIsNamed();
                            session->selection.followChanges(written);
                        }));
    if (wanted("marker"))
        report.line("marker repair at opening (no markers)",
                    bench::timed(
                        kRuns, [] {},
                        [&] {
                            // The repair runs inside its own transaction, which is committed
                            // within the timed part.
                            Records::Transaction transaction(session->records);
                            code_rewriting::repairReorderMarkers(session->records);
                            transaction.commit();
                        }));
    // The shared session is closed here, before freshCopy starts removing and recopying files.
    session.reset();

    // The commands that move codes run on a fresh copy each time, with both trees shown and
    // the selection on a person who moves.
    const auto freshCopy = [&] {
        // The session on the scratch file is destroyed before that file is removed and copied
        // again.
        session.reset();
        QFile::remove(scratch);
        QFile::copy(path, scratch);
        session = std::make_unique<Session>(scratch);
        // A0101 is clicked first so that details table 0 holds its spouses before column 1 is
        // opened as the sub tree; the selection then returns to a child of the reordered branch.
        session->selection.nodeClicked(kMainTree, QStringLiteral("A0101"));
        session->openSpouseFamily(grid_row::spouseColumn(1));
        session->state.currentTree = kMainTree;
        session->selection.nodeClicked(kMainTree, *lineage::childCode(reordered, 1));
    };
    if (wanted("deletion")) {
        const QByteArray note =
            QStringLiteral("%1, %2 rows").arg(deleted).arg(sizes.value(deleted)).toUtf8();
        report.line("subtree deletion + followChanges",
                    bench::timed(3, freshCopy,
                                 [&] {
                                     const CodeChanges changes =
                                         deletion::deleteSubtree(session->records, deleted);
                                     session->selection.followChanges(changes);
                                 }),
                    note.constData());
    }
    if (wanted("reorder")) {
        const QByteArray note = QStringLiteral("children of %1, %2 rows")
                                    .arg(reordered)
                                    .arg(sizes.value(reordered))
                                    .toUtf8();
        report.line("reorder + followChanges",
                    bench::timed(3, freshCopy,
                                 [&] {
                                     QStringList order;
                                     // Child numbers from 99 down to 1 that exist in `sizes` give
                                     // the reversed order, for example children 1, 2 and 3 become
                                     // 3, 2 and 1.
                                     for (int n = 99; n >= 1; --n) {
                                         const QString child = *lineage::childCode(reordered, n);
                                         if (sizes.contains(child)) {
                                             order.append(child);
                                         }
                                     }
                                     const CodeChanges changes = sibling_reorder::reorder(
                                         session->records, reordered, order);
                                     session->selection.followChanges(changes);
                                 }),
                    note.constData());
    }

    // A parent above the top person rewrites every row.
    RowValues parentAbove;
    // The parent gets only names, with no code.
    parentAbove[static_cast<size_t>(Column::Surname)] = QStringLiteral("佐藤");
    parentAbove[static_cast<size_t>(Column::GivenName)] = QStringLiteral("源蔵");
    if (wanted("parent above"))
        report.line(
            "parent above + followChanges",
            bench::timed(3, freshCopy,
                         [&] {
                             session->selection.followChanges(
                                 parent_registration::registerParentAbove(
                                     session->records, QStringLiteral("A01"), parentAbove, {}));
                         }),
            "every row");

    // The undo history: each command's time with its changes recorded against its time
    // without, and taking a deletion back.
    if (wanted("recorded") || wanted("undo")) {
        // The history is built on session->records, so each copy lambda drops it before freshCopy
        // destroys that session.
        std::unique_ptr<ChangeHistory> history;
        const auto reversedChildren = [&] {
            QStringList order;
            for (int n = 99; n >= 1; --n) {
                const QString child = *lineage::childCode(reordered, n);
                if (sizes.contains(child)) {
                    order.append(child);
                }
            }
            return order;
        };
        const auto recordedCopy = [&] {
            history.reset();
            freshCopy();
            history = std::make_unique<ChangeHistory>(session->records);
        };
        const auto plainCopy = [&] {
            history.reset();
            freshCopy();
        };
        struct Command {
            const char* name;
            std::function<void()> prepare; // after the copy, untimed
            std::function<void()> run;
        };
        // Numbers cycle from 90 to 98 through % 9; every run starts from a fresh copy, so a number
        // that repeats on a later run does not collide.
        int registeredAgain = 0;
        const std::vector<Command> commands = {
            {"registration (child and spouse)", [] {},
             [&] {
                 const QString child =
                     *lineage::childCode(QStringLiteral("A0101"), 90 + registeredAgain++ % 9);
                 RowValues person;
                 person[static_cast<size_t>(Column::Code)] = child;
                 RowValues wife = person;
                 wife[static_cast<size_t>(Column::Code)] = *lineage::spouseCode(child, 1, false);
                 registration::registerPersons(session->records, person, {wife});
             }},
            {"overwrite save (given name in 9 links)", [] {},
             [&] {
                 saveEdits(session->records,
                           {PersonEdit{QStringLiteral("A0101"),
                                       {{Column::GivenName, QStringLiteral("新しい名")}}}});
             }},
            {"subtree deletion", [] {},
             [&] { deletion::deleteSubtree(session->records, deleted); }},
            {"reorder", [] {},
             [&] { sibling_reorder::reorder(session->records, reordered, reversedChildren()); }},
            {"parent above (every row)", [] {},
             [&] {
                 parent_registration::registerParentAbove(session->records, QStringLiteral("A01"),
                                                          parentAbove, {});
             }},
            {"ID renumbering after a deletion",
             [&] { deletion::deleteSubtree(session->records, deleted); },
             [&] { renumberIds(session->records); }},
        };
        // With only "undo" wanted, the empty vector skips the recorded comparison while the two
        // undo lines below still run.
        for (const Command& command : wanted("recorded") ? commands : std::vector<Command>()) {
            const std::vector<double> plain = bench::timed(
                kRuns,
                [&] {
                    plainCopy();
                    command.prepare();
                },
                command.run);
            const std::vector<double> recorded = bench::timed(
                kRuns,
                [&] {
                    recordedCopy();
                    command.prepare();
                },
                [&] {
                    // The step is created and destroyed inside the timed lambda, so whatever it
                    // does when it ends is timed along with the command.
                    const HistoryStep step(session->records, QStringLiteral("bench"), QString());
                    command.run();
                });
            // For example, 12 ms recorded against 10 ms plain prints +20.0 %.
            const QByteArray note =
                QStringLiteral("recording +%1 % (%2 ms unrecorded)")
                    .arg((bench::median(recorded) / bench::median(plain) - 1) * 100, 0, 'f', 1)
                    .arg(bench::median(plain), 0, 'f', 2)
                    .toUtf8();
            report.line(QStringLiteral("%1, recorded").arg(command.name).toUtf8().constData(),
                        recorded, note.constData());
        }
        const QByteArray note =
            QStringLiteral("%1, %2 rows").arg(deleted).arg(sizes.value(deleted)).toUtf8();
        // In each preparation the deletion is recorded as one step on a fresh copy and followed by
        // the selection, so the timed part undoes exactly that step.
        const auto deletedAndRecorded = [&] {
            recordedCopy();
            const HistoryStep step(session->records, QStringLiteral("bench"), deleted);
            session->selection.followChanges(deletion::deleteSubtree(session->records, deleted));
        };
        report.line("undo of the subtree deletion",
                    bench::timed(kRuns, deletedAndRecorded, [&] { history->undo(); }),
                    note.constData());
        report.line(
            "undo of the subtree deletion + followChanges",
            bench::timed(
                kRuns, deletedAndRecorded,
                [&] { session->selection.followChanges(changesOfHistoryStep(history->undo())); }),
            note.constData());
        // The history is released before its session is, at the next line.
        history.reset();
    }
    session.reset();

    // The export in a process of its own that holds the open family as the program does, so
    // that its peak memory is its own. Wall-clock time: the workbook is synced to disk.
    std::fflush(stdout);
    if (!wanted("export")) {
        // Only other workloads were asked for.
    } else if (const pid_t child = fork(); child == 0) {
        // The child opens its own session from `path`, so the peak memory it reports comes from
        // the open family and the export only.
        Session exporting(path);
        const double before = bench::peakMegabytes();
        std::vector<double> cpu;
        std::vector<double> wall;
        for (int run = 0; run < kRuns; ++run) {
            QElapsedTimer clock;
            clock.start();
            const double start = bench::cpuMillis();
            // The workbook is written into the temporary directory, under the name kWorkbookName,
            // and the file size reported is that of the last run.
            spreadsheet_export::writeWorkbook(exporting.records, dir.path() + QLatin1Char('/'),
                                              exporting.state.familyName);
            cpu.push_back(bench::cpuMillis() - start);
            wall.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        }
        const QByteArray note =
            QStringLiteral("wall %1 ms; %2 MB of the peak before it (the open family); %3 KB file")
                .arg(bench::median(wall), 0, 'f', 0)
                .arg(before, 0, 'f', 1)
                .arg(QFileInfo(dir.path() + QLatin1Char('/') + spreadsheet_export::kWorkbookName)
                         .size() /
                     1024)
                .toUtf8();
        // The reported times are CPU milliseconds; the wall-clock median appears only in the note.
        report.line("xlsx export (own process)", cpu, note.constData());
        std::fflush(stdout);
        // _exit keeps the child from running the copied QTemporaryDir destructor, which would
        // remove the directory the parent still uses.
        _exit(0);
    } else {
        int status = 0;
        // The parent waits for the child, so the export line comes before the final peak memory
        // line.
        waitpid(child, &status, 0);
    }
    // This is the parent's own peak; the export child's peak is not part of it.
    std::printf("\npeak memory: %.1f MB\n", bench::peakMegabytes());
    return 0;
}

// follow_bench N: on a realistic family of N rows (family_generator.h), what the graph, the
// kinship and the search index cost after a command: built again from the rows, against kept up
// from the command's account of the persons it changed. The commands: deleting a subtree of
// about 1,000 persons, its undo, and reordering children whose subtrees hold about 1,000.
// The kinship's figure is its first use after the change: a 続柄 asked between two persons.
// CPU milliseconds, median of several runs.
#include "bench_support.h"
#include "family/family_graph.h"
#include "family/kinship.h"
#include "family/kinship_cache.h"
#include "family/person_search.h"
#include "family/relationship.h"
#include "family_generator.h"
#include "store/change_history.h"
#include "store/family_file.h"
#include "store/records.h"
#include "tree/deletion.h"
#include "tree/sibling_reorder.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kRuns = 5;

struct Open {
    explicit Open(const QString& path)
        : file(FamilyFile::open(path)), records(file), history(records) {}
    FamilyFile file;
    Records records;
    ChangeHistory history;
};

// The rows a deletion of each main-lineage code removes: the persons below it, their spouses
// and their spouses' families.
QHash<QString, int> subtreeSizes(const FamilyGraph& graph) {
    QHash<QString, int> sizes;
    for (const FamilyGraph::PersonId person : graph.personsInCodeOrder()) {
        QString code;
        if (graph.kind(person) == FamilyGraph::Kind::MainLineage) {
            code = graph.code(person).toString();
        } else if (const auto family = graph.familyOf(person); family && family->principal) {
            code = graph.code(*family->principal).toString();
        } else {
            continue;
        }
        for (qsizetype length = 3; length <= code.size(); length += 2) {
            ++sizes[code.left(length)];
        }
    }
    return sizes;
}

struct Figures {
    std::vector<double> build, graph, kinship, search;
};

void print(const char* what, const Figures& figures) {
    std::printf("%-34s %12.2f %12.2f %12.2f %12.2f\n", what, bench::median(figures.build),
                bench::median(figures.graph), bench::median(figures.kinship),
                bench::median(figures.search));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/BENCH.mdb");
    writeRealisticFamily(path, rows);

    auto open = std::make_unique<Open>(path);
    QString deleted;
    QString reordered;
    QStringList order;
    {
        const FamilyGraph graph = FamilyGraph::build(open->records);
        const QHash<QString, int> sizes = subtreeSizes(graph);
        const bench::Branches branches = bench::nearestThousand(sizes);
        deleted = branches.deleted;
        reordered = branches.reordered;
        for (const FamilyGraph::PersonId child : graph.children(*graph.byCode(reordered))) {
            order.append(graph.code(child).toString());
        }
        std::reverse(order.begin(), order.end());
        std::printf("follow_bench: %d rows; deleting %s (%d persons), reordering under %s "
                    "(%lld children, %d persons)\n\n",
                    rows, qPrintable(deleted), sizes.value(deleted), qPrintable(reordered),
                    static_cast<long long>(order.size()), sizes.value(reordered));
    }
    std::printf("%-34s %12s %12s %12s %12s\n", "after (CPU ms, median)", "graph build",
                "graph follow", "kin.+続柄", "search follow");

    Figures deletion;
    Figures undo;
    Figures reorder;
    for (int run = 0; run < kRuns; ++run) {
        KinshipCache kept;
        kept.of(open->records);
        PersonSearch search = PersonSearch::build(open->records);
        open->history.takeChanges();
        // The kinship's follow-up is its next use: the graph followed and a kinship asked for.
        const auto followed = [&](Figures& figures) {
            const FamilyChanges changes = open->history.takeChanges();
            if (run == 0) {
                std::printf("  account: %zu added, %zu removed, %lld changed%s\n",
                            changes.added.size(), changes.removed.size(),
                            static_cast<long long>(changes.changed.size()),
                            changes.wholeFamily ? ", whole family" : "");
            }
            figures.build.push_back(
                bench::timeOf([&] { (void)FamilyGraph::build(open->records); }));
            figures.graph.push_back(bench::timeOf([&] { kept.follow(open->records, changes); }));
            // Made when asked for; its cost is in the first question asked of it, here a 続柄
            // from the top to a child of the reordered person, as a tooltip asks.
            figures.kinship.push_back(bench::timeOf([&] {
                const Kinship& kinship = kept.of(open->records);
                const FamilyGraph& graph = kinship.graph();
                const auto top = graph.byCode(QStringLiteral("A01"));
                const auto parent = graph.byCode(reordered);
                if (top && parent && !graph.children(*parent).empty()) {
                    (void)family::relationship(kinship, *top, graph.children(*parent).front());
                }
            }));
            figures.search.push_back(bench::timeOf([&] { search.follow(open->records, changes); }));
        };
        {
            HistoryStep step(open->records, QStringLiteral("削除"), deleted);
            deletion::deleteSubtree(open->records, deleted);
        }
        followed(deletion);
        open->history.undo();
        followed(undo);
        {
            HistoryStep step(open->records, QStringLiteral("並べ替え"), reordered);
            sibling_reorder::reorder(open->records, reordered, order);
        }
        followed(reorder);
        open->history.undo();
        open->history.takeChanges();
    }
    print("delete ~1,000", deletion);
    print("undo of the deletion", undo);
    print("reorder ~1,000", reorder);

    // A reader of everyone's kin (the living-person filter of an export or a print) pays for
    // the kin worked out when asked: against a kinship that links everyone at once.
    std::vector<double> askedAll;
    std::vector<double> linkedAll;
    std::vector<double> everyoneAll;
    for (int run = 0; run < kRuns; ++run) {
        KinshipCache kept;
        const FamilyGraph& graph = kept.graph(open->records);
        const std::vector<FamilyGraph::PersonId> persons = graph.personsInCodeOrder();
        const auto askEveryone = [&persons](const Kinship& kinship) {
            size_t links = 0;
            for (const FamilyGraph::PersonId person : persons) {
                links += kinship.parents(person).size() + kinship.children(person).size() +
                         kinship.marriages(person).size();
            }
            return links;
        };
        askedAll.push_back(bench::timeOf([&] { (void)askEveryone(kept.of(open->records)); }));
        linkedAll.push_back(bench::timeOf(
            [&] { (void)askEveryone(Kinship(graph, family::factsFromRows(graph))); }));
        // As an export asks the open family's: everyone linked at once, the facts in the rows.
        KinshipCache fresh;
        (void)fresh.graph(open->records);
        everyoneAll.push_back(
            bench::timeOf([&] { (void)askEveryone(fresh.ofEveryone(open->records)); }));
    }
    std::printf("\nevery person's kin asked: %.2f ms when asked for, %.2f ms linked at once "
                "(facts copied), %.2f ms as the open family's kinship for everyone\n",
                bench::median(askedAll), bench::median(linkedAll), bench::median(everyoneAll));
    return 0;
}

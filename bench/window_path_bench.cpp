// window_path_bench [N] [runs]: opens a realistic family of N rows (default 100,000) in the
// program's main window and times each workload through the calls a user's click or command
// makes: the toolbar's deletion with its question answered, its undo through the selection of
// the person near it, a reorder from the reorder panel and its undo, the first click after
// opening and the first text search after opening and after an edit. After each opening the
// event loop runs until the search index is built, as while the window waits for the user;
// that time is printed apart. Each figure is the CPU
// time of the process (median and minimum of `runs`, default 3) from the click to the trees
// and tables shown again, painting left out; family_bench prints the same work on the data
// core alone. Beside them, what the ratios are taken against: the raw SQLite read of all rows
// of "当事者クエリー" and a plain substring scan of the searched columns, and the peak memory
// once the window shows the family and at the end of the run.

#include "app/app_controller.h"
#include "bench_support.h"
#include "family_generator.h"
#include "store/change_history.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "tree/app_state.h"
#include "tree/family_session.h"
#include "tree/family_trees.h"
#include "ui/details/reorder_panel.h"
#include "ui/details/search_panels.h"
#include "ui/main/lineage_tree_view.h"
#include "ui/main/main_window.h"
#include "ui/shared/desktop.h"
#include "ui/shared/prompter.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHash>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Says yes to every question, as a user deleting persons would.
class AgreeingPrompter final : public Prompter {
public:
    void inform(QWidget*, const QString& text, const QString&) override {
        std::printf("told: %s\n", qPrintable(text));
    }
    bool ask(QWidget*, const QString&, const QString&, Default) override { return true; }
};

class NoDesktop final : public Desktop {
public:
    bool openUrl(const QUrl&) override { return false; }
    bool choosePrinter(QPrinter&, QWidget*) override { return false; }
};

// The query looked for as typed in the columns the search reads, each hit listed as the
// search lists it: what a search without folding would cost.
qsizetype plainScan(const Records& records, const QString& query) {
    static constexpr std::array<Column, 5> kSearched = {
        Column::Surname, Column::GivenName, Column::FormerName, Column::Address, Column::Remarks};
    QStringList hits;
    records.forEachRow([&](const Records::RowView& row) {
        for (const Column column : kSearched) {
            if (row.text(column).contains(query)) {
                hits.append(row.text(Column::Id).toString() + QStringLiteral("     ") +
                            row.text(Column::Surname).toString() +
                            row.text(Column::GivenName).toString() +
                            QStringLiteral("             $") + row.text(Column::Code).toString());
                return;
            }
        }
    });
    return hits.size();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/DataBase");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/大家族.mdb");
    bench::writeFamilyApart(path, rows);

    // Before the window holds the file: its lock keeps every other reader out.
    const std::vector<double> rawReads = bench::timed(
        runs, [] {}, [&path] { bench::rawRead(path); });
    const QHash<QString, int> sizes = bench::subtreeSizes(bench::allCodes(path));

    QApplication app(argc, argv);
    AppState state;
    state.dataFolderBare = folder;
    AgreeingPrompter prompter;
    NoDesktop desktop;
    AppController controller(state, UiServices{prompter, desktop});
    if (!controller.start(path) || controller.mainWindow() == nullptr) {
        std::printf("the family did not open\n");
        return 1;
    }
    // Before any workload: what the window holds with the family shown.
    const double openPeak = bench::peakMegabytes();
    MainWindow& window = *controller.mainWindow();
    FamilyTrees& trees = window.trees();
    const auto find = [&window](const char* name) {
        return window.findChild<QWidget*>(QString::fromLatin1(name));
    };
    const auto click = [&](int tree, const QString& code, Qt::MouseButton button) {
        auto* view = window.findChild<LineageTreeView*>(QStringLiteral("tvTreeView_%1").arg(tree));
        // As a mouse does: the press says which button, the release where.
        Q_EMIT view->buttonPressed(button == Qt::RightButton ? 2 : 1);
        Q_EMIT view->nodeClicked(trees.tree(tree).indexOf(code), button);
    };
    const auto trigger = [&window](const char* action) {
        window.findChild<QAction*>(QString::fromLatin1(action))->trigger();
    };
    const auto press = [&find](const char* button) {
        static_cast<QPushButton*>(find(button))->click();
    };

    // The reorder panel places children by name: a name given twice cannot be placed.
    const auto namesApart = [&trees](const QString& parent) {
        QSet<QString> names;
        for (int n = 1; n <= 99; ++n) {
            const std::optional<Records::RowView> child =
                trees.records()->rowWithCode(*lineage::childCode(parent, n));
            if (!child) {
                break;
            }
            const QString name =
                child->text(Column::Surname).toString() + child->text(Column::GivenName).toString();
            if (name.isEmpty() || names.contains(name)) {
                return false;
            }
            names.insert(name);
        }
        return true;
    };
    const bench::Branches branches = bench::nearestThousand(sizes, namesApart);
    const QString deleted = branches.deleted;
    const QString reordered = branches.reordered;
    const auto history = [&trees]() -> ChangeHistory& {
        return *ChangeHistory::of(*trees.records());
    };
    const QString query = QStringLiteral("たかし");
    auto* searchPanel = window.findChild<SearchPanel*>(QStringLiteral("Frame_Kensaku"));
    const auto search = [&] {
        trigger("Search");
        press("Command_Sentaku_0");
        searchPanel->setQuery(query);
        const double took = bench::timeOf([&] { press("Command_Kensaku_0"); });
        press("Command_Kensaku_1");
        return took;
    };

    std::map<std::string, std::vector<double>> times{
        {"raw read of 当事者クエリー (SQLite alone)", rawReads}};
    std::vector<std::string> order{"raw read of 当事者クエリー (SQLite alone)"};
    const auto record = [&](const std::string& name, double ms) {
        if (times.find(name) == times.end()) {
            order.push_back(name);
        }
        times[name].push_back(ms);
    };
    const std::string deletion = QStringLiteral("delete %1 (%2 rows), question to trees shown")
                                     .arg(deleted)
                                     .arg(sizes.value(deleted))
                                     .toStdString();
    const std::string reorder = QStringLiteral("reorder children of %1 (%2 rows)")
                                    .arg(reordered)
                                    .arg(sizes.value(reordered))
                                    .toStdString();
    FamilySession& session = *window.findChild<FamilySession*>();
    // As the window waits for the user after showing the family: the event loop runs.
    const auto idle = [&session] {
        while (!session.searchReady()) {
            QCoreApplication::processEvents();
        }
    };
    idle();
    const double idlePeak = bench::peakMegabytes();
    for (int run = 0; run < runs; ++run) {
        record("open + main tree (reading again)", bench::timeOf([&] { window.reopenFamily(); }));
        record("search index built while the window waits", bench::timeOf(idle));
        record("first click (A0101, nine spouses)",
               bench::timeOf([&] { click(0, QStringLiteral("A0101"), Qt::LeftButton); }));
        record("first search after opening (" + query.toStdString() + ")", search());
        click(0, deleted, Qt::LeftButton);
        const int nodes = trees.tree(0).nodeCount();
        record(deletion, bench::timeOf([&] { trigger("Dele"); }));
        const bool gone = trees.tree(0).nodeCount() < nodes;
        record("undo of it, through the selection", bench::timeOf([&] { trigger("Undo"); }));
        if (!gone || trees.tree(0).nodeCount() != nodes || state.currentCode != deleted) {
            std::printf("the deletion or its undo did not happen\n");
            return 1;
        }
        record("first search after an edit", search());
        record("plain scan for " + query.toStdString() + " (no index, no folding)",
               bench::timeOf([&] { plainScan(*trees.records(), query); }));
        click(0, *lineage::childCode(reordered, 1), Qt::RightButton);
        // Last child first.
        auto* panel = window.findChild<ReorderPanel*>();
        for (int row = panel->countText().toInt(); row >= 1; --row) {
            Q_EMIT panel->cellDoubleClicked(row, 0);
        }
        const QString before = history().undoLabel();
        record(reorder, bench::timeOf([&] { press("Command_Narabi_2"); }));
        if (history().undoLabel() == before) {
            std::printf("the reorder changed nothing\n");
            return 1;
        }
        record("undo of the reorder", bench::timeOf([&] { trigger("Undo"); }));
    }

    std::printf("window_path_bench: %d rows, %d runs; CPU ms through the window's calls\n\n", rows,
                runs);
    std::printf("%-58s %10s %10s\n", "workload", "median ms", "min ms");
    for (const std::string& name : order) {
        std::vector<double> values = times[name];
        std::sort(values.begin(), values.end());
        std::printf("%-58s %10.2f %10.2f\n", name.c_str(), values[values.size() / 2],
                    values.front());
    }
    std::printf("\npeak memory, window open: %.1f MB; with the search index built while idle: "
                "%.1f MB; at the end of the run: %.1f MB\n",
                openPeak, idlePeak, bench::peakMegabytes());
    return 0;
}

// Prints how long opening a family file and building its main lineage tree take, for the
// data core alone and for the whole main window start-up (headless).
#include "store/app_state.h"
#include "store/family_file.h"
#include "store/records.h"
#include "synthetic_family.h"
#include "tree/family_trees.h"
#include "ui/help/help_window.h"
#include "ui/main/main_window.h"
#include "ui/shared/desktop.h"
#include "ui/shared/prompter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
    // Set before QApplication is made, so the windows need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int persons = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;
    const int rounds = 5;

    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/DataBase/");
    QDir().mkpath(folder);
    // The printed count is the rows the generator reports, which the data core then opens.
    const int rows = writeSyntheticFamily(folder + QStringLiteral("BENCH.mdb"), persons);
    std::printf("family: %d person rows\n", rows);

    // Core rounds time opening the file with its records, then building the main lineage tree,
    // measured in nanoseconds and printed as milliseconds.
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        FamilyFile file = FamilyFile::open(folder + QStringLiteral("BENCH.mdb"));
        Records records(file);
        records.openRecords(Records::kTableSource);
        const qint64 opened = timer.nsecsElapsed();
        AppState state;
        state.familyName = QStringLiteral("BENCH");
        FamilyTrees trees(state);
        trees.setRecords(&records);
        trees.buildMainTree();
        const qint64 built = timer.nsecsElapsed();
        std::printf("core   round %d: open %.1f ms, main tree %.1f ms (%d nodes)\n", round,
                    opened / 1e6, (built - opened) / 1e6, trees.tree(0).nodeCount());
    }

    MessageBoxPrompter prompter;
    QtDesktop desktop;
    // Window rounds time a full start-up; processEvents lets queued work run before the time is
    // read, and returnToMenu ends each round before the next.
    for (int round = 0; round < rounds; ++round) {
        AppState state;
        state.dataFolder = folder;
        state.familyFileName = QStringLiteral("BENCH.mdb");
        state.photoFolderName = QStringLiteral("BENCH写真");
        QElapsedTimer timer;
        timer.start();
        HelpWindow help(state, UiServices{prompter, desktop});
        MainWindow window(state, UiServices{prompter, desktop}, help);
        // A failed start ends the bench with exit code 1.
        if (!window.start()) {
            return 1;
        }
        QApplication::processEvents();
        std::printf("window round %d: start-up to shown tree %.1f ms\n", round,
                    timer.nsecsElapsed() / 1e6);
        window.returnToMenu();
    }
    return 0;
}

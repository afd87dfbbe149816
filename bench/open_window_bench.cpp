// open_window_bench [N]: opens a realistic family of N rows (default 100,000) in the program's
// windows, as from the command line, opens the tree print panel and prints it to a PDF file, and
// then returns to the menu with every ID out of place (so that the renumbering on closing rewrites
// them all). For each it prints the wall-clock time and the longest time the event loop did not run
// (while it does not run, no window repaints).

#include "app/app_controller.h"
#include "family_generator.h"
#include "store/app_state.h"
#include "store/family_file.h"
#include "tree/family_trees.h"
#include "ui/main/lineage_tree_view.h"
#include "ui/main/main_window.h"
#include "ui/shared/desktop.h"
#include "ui/shared/prompter.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// Says yes to every question, as a user deleting a person would.
class AgreeingPrompter final : public Prompter {
public:
    void inform(QWidget*, const QString&, const QString&) override {}
    bool ask(QWidget*, const QString&, const QString&, Default) override { return true; }
};
// Prints to a PDF file, as a user choosing "print to file" would.
class PdfDesktop final : public Desktop {
public:
    explicit PdfDesktop(QString path) : path_(std::move(path)) {}
    bool openUrl(const QUrl&) override { return false; }
    bool choosePrinter(QPrinter& printer, QWidget*) override {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path_);
        return true;
    }

private:
    QString path_;
};

// The longest stretch between two turns of the event loop, seen by a timer that asks to run
// every 5 ms.
class StallMeter {
public:
    StallMeter() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void restart() {
        longestNs_ = 0;
        sinceTick_.start();
        timer_.start();
    }
    double longestMs() {
        tick();
        return static_cast<double>(longestNs_) / 1e6;
    }

private:
    void tick() {
        longestNs_ = std::max(longestNs_, sinceTick_.nsecsElapsed());
        sinceTick_.restart();
    }
    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longestNs_ = 0;
};

// Runs the event loop for a while, so that what the last command left to paint is painted.
void settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;

    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/DataBase");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/大家族.mdb");
    writeRealisticFamily(path, rows);
    {
        // Every ID one off: closing the family renumbers them all.
        FamilyFile file = FamilyFile::open(path);
        file.execute(QStringLiteral("UPDATE \"登録\" SET ID = ID + 1"));
    }
    std::printf("%d rows in %s\n", rows, qPrintable(path));

    AppState state;
    state.dataFolderBare = folder;
    AgreeingPrompter prompter;
    PdfDesktop desktop(root.path() + QStringLiteral("/tree.pdf"));
    AppController controller(state, UiServices{prompter, desktop});
    StallMeter stalls;
    settle(200);

    QElapsedTimer timer;
    timer.start();
    stalls.restart();
    if (!controller.start(path) || controller.mainWindow() == nullptr) {
        std::printf("the family did not open\n");
        return 1;
    }
    const double opened = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    settle(300);
    std::printf("open: %.0f ms, longest stall %.0f ms (first paint included)\n", opened,
                stalls.longestMs());

    // The tree print panel, laid out for the whole family, then closed again.
    timer.restart();
    stalls.restart();
    controller.mainWindow()->findChild<QAction*>(QStringLiteral("print"))->trigger();
    const double printPanel = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    settle(300);
    std::printf("tree print panel: %.0f ms, longest stall %.0f ms\n", printPanel,
                stalls.longestMs());
    timer.restart();
    stalls.restart();
    controller.mainWindow()
        ->findChild<QPushButton*>(QStringLiteral("Command_TreePanel_0"))
        ->click();
    const double printed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    settle(300);
    std::printf(
        "printed to PDF (%lld KB): %.0f ms, longest stall %.0f ms\n",
        static_cast<long long>(QFileInfo(root.path() + QStringLiteral("/tree.pdf")).size() / 1024),
        printed, stalls.longestMs());
    controller.mainWindow()
        ->findChild<QPushButton*>(QStringLiteral("Command_TreePanel_1"))
        ->click();

    // A child of the top person and all below, deleted from the toolbar, then undone.
    MainWindow& window = *controller.mainWindow();
    const LineageTreeModel& tree = window.trees().tree(0);
    int nodes = tree.nodeCount();
    Q_EMIT window.findChild<LineageTreeView*>(QStringLiteral("tvTreeView_0"))
        ->nodeClicked(tree.indexOf(QStringLiteral("A0102")), Qt::LeftButton);
    for (const char* command : {"Dele", "Undo"}) {
        timer.restart();
        stalls.restart();
        window.findChild<QAction*>(QString::fromLatin1(command))->trigger();
        const double took = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        settle(300);
        std::printf("%s (%d persons): %.0f ms, longest stall %.0f ms\n",
                    qstrcmp(command, "Dele") == 0 ? "deletion" : "undo",
                    std::abs(nodes - tree.nodeCount()), took, stalls.longestMs());
        nodes = tree.nodeCount();
    }

    timer.restart();
    stalls.restart();
    controller.mainWindow()->returnToMenu();
    const double closed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    settle(300);
    std::printf("back to the menu with every ID renumbered: %.0f ms, longest stall %.0f ms\n",
                closed, stalls.longestMs());
    return 0;
}

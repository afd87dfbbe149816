// open_window_bench [N]: opens a realistic family of N rows (default 100,000) in the program's
// windows, as from the command line, opens the tree print panel and prints it to a PDF file, and
// then returns to the menu with every ID out of place (so that the renumbering on closing rewrites
// them all). For each it prints the wall-clock time and the longest time the event loop did not run
// (while it does not run, no window repaints).

#include "app/app_controller.h"
#include "family_generator.h"
#include "store/family_file.h"
#include "tree/app_state.h"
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
#include <functional>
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
    // Runs one step, lets the windows paint what it left, and prints the step's time and the
    // longest stall; `what` names the step once it has run.
    const auto measure = [&stalls](const std::function<void()>& step,
                                   const std::function<QString()>& what) {
        QElapsedTimer timer;
        timer.start();
        stalls.restart();
        step();
        const double took = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        settle(300);
        std::printf("%s: %.0f ms, longest stall %.0f ms\n", qPrintable(what()), took,
                    stalls.longestMs());
    };

    bool opened = false;
    measure([&] { opened = controller.start(path) && controller.mainWindow() != nullptr; },
            [] { return QStringLiteral("open (first paint included)"); });
    if (!opened) {
        std::printf("the family did not open\n");
        return 1;
    }
    MainWindow& window = *controller.mainWindow();

    // The tree print panel, laid out for the whole family, printed, then closed again.
    const QString pdf = root.path() + QStringLiteral("/tree.pdf");
    measure([&] { window.findChild<QAction*>(QStringLiteral("print"))->trigger(); },
            [] { return QStringLiteral("tree print panel"); });
    measure(
        [&] { window.findChild<QPushButton*>(QStringLiteral("Command_TreePanel_0"))->click(); },
        [&] { return QStringLiteral("printed to PDF (%1 KB)").arg(QFileInfo(pdf).size() / 1024); });
    window.findChild<QPushButton*>(QStringLiteral("Command_TreePanel_1"))->click();

    // A child of the top person and all below, deleted from the toolbar, then undone.
    const LineageTreeModel& tree = window.trees().tree(0);
    Q_EMIT window.findChild<LineageTreeView*>(QStringLiteral("tvTreeView_0"))
        ->nodeClicked(tree.indexOf(QStringLiteral("A0102")), Qt::LeftButton);
    for (const char* command : {"Dele", "Undo"}) {
        const int nodes = tree.nodeCount();
        measure([&] { window.findChild<QAction*>(QString::fromLatin1(command))->trigger(); },
                [&] {
                    return QStringLiteral("%1 (%2 persons)")
                        .arg(qstrcmp(command, "Dele") == 0 ? QStringLiteral("deletion")
                                                           : QStringLiteral("undo"))
                        .arg(std::abs(nodes - tree.nodeCount()));
                });
    }

    measure([&] { window.returnToMenu(); },
            [] { return QStringLiteral("back to the menu with every ID renumbered"); });
    return 0;
}

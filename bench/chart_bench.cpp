// chart_bench [N…]: for realistic generated families of N rows (default 1,000 and 10,000),
// prints how long the family graph, the chart layout and each output take, and the peak memory.
// Also paints screen-sized views of the chart (1366×768 at full size) at places across it, as a
// window panning over it would, and prints the slowest.

#include "chart/chart_layout.h"
#include "chart/chart_output.h"
#include "chart/chart_painter.h"
#include "family/family_graph.h"
#include "family_generator.h"
#include "store/family_file.h"
#include "store/records.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double seconds(QElapsedTimer& timer) {
    const double elapsed = timer.nsecsElapsed() / 1e9;
    timer.restart();
    return elapsed;
}

void measure(int rows, const QDir& folder) {
    const QString path = folder.filePath(QStringLiteral("family%1.mdb").arg(rows));
    writeRealisticFamily(path, rows);
    QElapsedTimer timer;
    timer.start();
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    const double read = seconds(timer);
    const FamilyGraph graph = FamilyGraph::build(records);
    const double graphTime = seconds(timer);
    const ChartLayout layout =
        ChartLayout::build(graph, ChartOptions{}, std::make_shared<ChartStyle>());
    const double layoutTime = seconds(timer);
    chart_output::write(layout, folder.filePath(QStringLiteral("one.pdf")), std::nullopt);
    const double pdfTime = seconds(timer);
    chart_output::write(layout, folder.filePath(QStringLiteral("tiles.pdf")),
                        ChartPaper{QPageSize::A3, true, 0, 1.0});
    const double tiledTime = seconds(timer);
    chart_output::write(layout, folder.filePath(QStringLiteral("chart.svg")), std::nullopt);
    const double svgTime = seconds(timer);
    chart_output::write(layout, folder.filePath(QStringLiteral("chart.png")), std::nullopt);
    const double pngTime = seconds(timer);

    // Views of one screen at full size, across the chart's width on its middle generation.
    QImage screen(1366, 768, QImage::Format_RGB32);
    double slowest = 0;
    const QRectF bounds = layout.bounds();
    const double unitsPerPixel = 254.0 / 96.0;
    const QSizeF view(screen.width() * unitsPerPixel, screen.height() * unitsPerPixel);
    for (int step = 0; step < 20; ++step) {
        const QPointF corner(bounds.width() * step / 20.0,
                             std::max(0.0, bounds.height() / 2 - view.height() / 2));
        QElapsedTimer frame;
        frame.start();
        screen.fill(Qt::white);
        QPainter painter(&screen);
        painter.scale(1 / unitsPerPixel, 1 / unitsPerPixel);
        painter.translate(-corner);
        chart_painter::paint(painter, layout, QRectF(corner, view));
        painter.end();
        slowest = std::max(slowest, frame.nsecsElapsed() / 1e6);
    }
    std::printf("%6d rows: %zu boxes, chart %.1f × %.1f m\n", rows, layout.boxes().size(),
                bounds.width() / 10000, bounds.height() / 10000);
    std::printf("  read %.3f s, graph %.3f s, layout %.3f s\n", read, graphTime, layoutTime);
    std::printf("  layout + one-page PDF %.3f s (PDF %.3f s, %.1f MB)\n", layoutTime + pdfTime,
                pdfTime, QFileInfo(folder.filePath(QStringLiteral("one.pdf"))).size() / 1e6);
    std::printf("  tiled A3 PDF %.3f s, SVG %.3f s, PNG %.3f s\n", tiledTime, svgTime, pngTime);
    std::printf("  slowest screen view %.1f ms; peak memory %.0f MB\n", slowest, peakMegabytes());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty()) {
        sizes = {1000, 10000};
    }
    for (const int rows : sizes) {
        measure(rows, QDir(folder.path()));
    }
    return 0;
}

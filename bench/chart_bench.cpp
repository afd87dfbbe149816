// chart_bench [N…]: for realistic generated families of N rows (default 1,000, 10,000 and
// 40,000, the last showing some 10,000 persons), prints how long the family graph, the chart
// layout (also with each box's 続柄 from the top person) and each output take, and the peak
// memory. Also paints screen-sized views of the chart (1366×768 at full size) at places across
// it, as a window panning over it would, and prints the slowest.
//
// chart_bench --pdf N: only reads, lays out and writes the tiled A3 PDF of an N-row family,
// so that the process's peak memory (/usr/bin/time -v) is that of a printout alone.
// chart_bench --window N: what opening the chart window on an N-row family costs: the graph,
// the layout and the first frame of the whole chart fitted to a 1366×768 view, then frames
// zoomed in and panned.
// chart_bench --branches N: only reads, splits by branch onto A4 sheets and writes the PDF of
// an N-row family (default 40,000), printing the processor time and the peak memory; then
// splits it again with each box's 続柄 and as a 横系図.
// chart_bench --svg N: only reads, lays out and writes the SVG of an N-row family, for its peak
// memory.
// chart_bench --layout N: the processor time of the layout alone of an N-row family (the best
// of three), vertical and horizontal names.
// chart_bench --photos N: an N-row family whose every photo is a 4000×3000 camera JPEG:
// the layout with photos, screen views at full size (each photo decoded once, at thumbnail
// size) and the tiled A3 PDF.

#include "chart/branch_sheets.h"
#include "chart/chart_layout.h"
#include "chart/chart_output.h"
#include "chart/chart_painter.h"
#include "chart/chart_photos.h"
#include "family/family_graph.h"
#include "family/relationship.h"
#include "family_generator.h"
#include "store/family_file.h"
#include "store/records.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/resource.h>

namespace {

constexpr QSize kScreen(1366, 768);
// Chart units per screen pixel at full size (96 dpi, a tenth of a millimetre a unit).
constexpr double kUnitsPerPixel = 254.0 / 96.0;

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The processor time the program has used: on a busy machine wall-clock figures vary, this
// hardly does.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double seconds(QElapsedTimer& timer) {
    const double elapsed = timer.nsecsElapsed() / 1e9;
    timer.restart();
    return elapsed;
}

// Paints the part of the chart whose corner is `corner` into `screen` at `pixelsPerUnit`, as
// the chart view does; returns the milliseconds it took.
double paintView(QImage& screen, const ChartLayout& layout, QPointF corner, double pixelsPerUnit,
                 chart_painter::PhotoWaiting waiting) {
    QElapsedTimer frame;
    frame.start();
    screen.fill(Qt::gray);
    QPainter painter(&screen);
    painter.scale(pixelsPerUnit, pixelsPerUnit);
    painter.translate(-corner);
    const QRectF area(corner, QSizeF(screen.size()) / pixelsPerUnit);
    painter.fillRect(area.intersected(layout.bounds()), Qt::white);
    chart_painter::paint(painter, layout, area, std::nullopt, waiting);
    painter.end();
    return frame.nsecsElapsed() / 1e6;
}

// The slowest of 20 full-size views across the chart's width on its middle generation.
double slowestPan(const ChartLayout& layout, chart_painter::PhotoWaiting waiting) {
    QImage screen(kScreen, QImage::Format_RGB32);
    const QRectF bounds = layout.bounds();
    const QSizeF view(QSizeF(kScreen) * kUnitsPerPixel);
    double slowest = 0;
    for (int step = 0; step < 20; ++step) {
        const QPointF corner(bounds.width() * step / 20.0,
                             std::max(0.0, bounds.height() / 2 - view.height() / 2));
        slowest = std::max(slowest, paintView(screen, layout, corner, 1 / kUnitsPerPixel, waiting));
    }
    return slowest;
}

struct Opened {
    explicit Opened(const QString& path)
        : file(FamilyFile::open(path)), records(file), graph(FamilyGraph::build(records)) {}
    FamilyFile file;
    Records records;
    FamilyGraph graph;
};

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
    const ChartPaper a3{QPageSize::A3, true, 0, 1.0};
    chart_output::write(layout, folder.filePath(QStringLiteral("tiles.pdf")), a3);
    const double tiledTime = seconds(timer);
    chart_output::write(layout, folder.filePath(QStringLiteral("chart.svg")), std::nullopt);
    const double svgTime = seconds(timer);
    chart_output::write(layout, folder.filePath(QStringLiteral("chart.png")), std::nullopt);
    const double pngTime = seconds(timer);
    const TilePlan plan = chart_output::planSheets(layout, a3);
    ChartOptions related;
    related.relationsFrom = family::relationBase(graph, QString());
    timer.restart();
    ChartLayout::build(graph, related, std::make_shared<ChartStyle>());
    const double relatedTime = seconds(timer);

    const QRectF bounds = layout.bounds();
    std::printf("%6d rows: %zu boxes, chart %.1f × %.1f m\n", rows, layout.boxes().size(),
                bounds.width() / 10000, bounds.height() / 10000);
    std::printf("  read %.3f s, graph %.3f s, layout %.3f s, with 続柄 %.3f s\n", read, graphTime,
                layoutTime, relatedTime);
    std::printf("  layout + one-page PDF %.3f s (PDF %.3f s, %.1f MB)\n", layoutTime + pdfTime,
                pdfTime, QFileInfo(folder.filePath(QStringLiteral("one.pdf"))).size() / 1e6);
    std::printf("  layout + tiled A3 PDF %.3f s: %d of %d sheets printed (%.1f MB)\n",
                layoutTime + tiledTime, plan.printedCount(), plan.tileCount(),
                QFileInfo(folder.filePath(QStringLiteral("tiles.pdf"))).size() / 1e6);
    std::printf("  SVG %.3f s, PNG %.3f s\n", svgTime, pngTime);
    std::printf("  slowest screen view %.1f ms; peak memory %.0f MB\n",
                slowestPan(layout, chart_painter::PhotoWaiting::Wait), peakMegabytes());
}

void measurePdfOnly(int rows, const QDir& folder) {
    const QString path = folder.filePath(QStringLiteral("family%1.mdb").arg(rows));
    writeRealisticFamily(path, rows);
    const double written = peakMegabytes();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    const Opened opened(path);
    const ChartLayout layout =
        ChartLayout::build(opened.graph, ChartOptions{}, std::make_shared<ChartStyle>());
    const ChartPaper a3{QPageSize::A3, true, 0, 1.0};
    chart_output::write(layout, folder.filePath(QStringLiteral("tiles.pdf")), a3);
    const double elapsed = seconds(timer);
    std::printf("%6d rows, %zu persons: read, layout and tiled A3 PDF %.3f s (processor %.3f s); "
                "peak memory %.0f MB (%.0f MB after generating the family)\n",
                rows, layout.boxes().size(), elapsed, cpuSeconds() - cpuBefore, peakMegabytes(),
                written);
}

void measureBranches(int rows, const QDir& folder) {
    const QString path = folder.filePath(QStringLiteral("family%1.mdb").arg(rows));
    writeRealisticFamily(path, rows);
    const double written = peakMegabytes();
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    const Opened opened(path);
    const double readTime = seconds(timer);
    const double cpuRead = cpuSeconds();
    ChartPaper a4{QPageSize::A4, false};
    a4.split = ChartPaper::Split::Branches;
    const BranchSheets sheets =
        BranchSheets::build(opened.graph, ChartOptions{}, std::make_shared<ChartStyle>(), {}, a4);
    const double splitTime = seconds(timer);
    const double splitCpu = cpuSeconds() - cpuRead;
    const QString pdf = folder.filePath(QStringLiteral("branches.pdf"));
    chart_output::writeBranches(sheets, pdf);
    const double writeTime = seconds(timer);
    int pages = 0;
    size_t boxes = 0;
    for (const BranchSheets::Sheet& sheet : sheets.sheets()) {
        pages += sheet.pages;
    }
    for (const BranchSheets::Part& part : sheets.parts()) {
        boxes += part.layout->boxes().size();
    }
    std::printf("%6d rows, %zu boxes on the sheets: split by branch into %zu parts on %zu A4 "
                "sheets (%d pages): "
                "read %.3f s, split %.3f s (processor %.3f s), PDF %.3f s (%.1f MB); processor "
                "%.3f s for the split and PDF, %.3f s in all; peak memory %.0f MB (%.0f MB after "
                "generating the family)\n",
                rows, boxes, sheets.parts().size(), sheets.sheets().size(), pages, readTime,
                splitTime, splitCpu, writeTime, QFileInfo(pdf).size() / 1e6, cpuSeconds() - cpuRead,
                cpuSeconds() - cpuBefore, peakMegabytes(), written);
    // The same split with each box's 続柄 from the top person, and as a 横系図.
    ChartOptions related;
    related.relationsFrom = family::relationBase(opened.graph, std::nullopt);
    double cpu = cpuSeconds();
    const BranchSheets relatedSheets =
        BranchSheets::build(opened.graph, related, std::make_shared<ChartStyle>(), {}, a4);
    const double relatedCpu = cpuSeconds() - cpu;
    ChartOptions leftward;
    leftward.flow = ChartOptions::Flow::Leftward;
    cpu = cpuSeconds();
    const BranchSheets leftwardSheets =
        BranchSheets::build(opened.graph, leftward, std::make_shared<ChartStyle>(), {}, a4);
    std::printf("  with 続柄: %zu sheets, processor %.3f s; 横系図: %zu sheets, processor %.3f s; "
                "peak memory %.0f MB\n",
                relatedSheets.sheets().size(), relatedCpu, leftwardSheets.sheets().size(),
                cpuSeconds() - cpu, peakMegabytes());
}

void measureSvg(int rows, const QDir& folder) {
    const QString path = folder.filePath(QStringLiteral("family%1.mdb").arg(rows));
    writeRealisticFamily(path, rows);
    const double written = peakMegabytes();
    const double cpuBefore = cpuSeconds();
    const Opened opened(path);
    const ChartLayout layout =
        ChartLayout::build(opened.graph, ChartOptions{}, std::make_shared<ChartStyle>());
    const QString svg = folder.filePath(QStringLiteral("chart.svg"));
    chart_output::write(layout, svg, std::nullopt);
    std::printf("%6d rows, %zu boxes: read, layout and SVG (%.1f MB) processor %.3f s; peak memory "
                "%.0f MB (%.0f MB after generating the family)\n",
                rows, layout.boxes().size(), QFileInfo(svg).size() / 1e6, cpuSeconds() - cpuBefore,
                peakMegabytes(), written);
}

void measureWindow(int rows, const QDir& folder) {
    const QString path = folder.filePath(QStringLiteral("family%1.mdb").arg(rows));
    writeRealisticFamily(path, rows);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    const Opened opened(path);
    const double readTime = seconds(timer);
    const ChartLayout layout =
        ChartLayout::build(opened.graph, ChartOptions{}, std::make_shared<ChartStyle>());
    const double layoutTime = seconds(timer);
    // The chart view's fit: the whole chart, or as much as its smallest zoom shows.
    const QRectF bounds = layout.bounds();
    const double fit =
        std::clamp(std::min(kScreen.width() / bounds.width(), kScreen.height() / bounds.height()),
                   0.002, 2.5 / kUnitsPerPixel);
    QImage screen(kScreen, QImage::Format_RGB32);
    const double firstFrame =
        paintView(screen, layout, QPointF(), fit, chart_painter::PhotoWaiting::DrawWhenReady);
    // The main window has read the family and built its graph before the chart is asked for.
    std::printf("%6d rows, %zu persons: the window opens in %.3f s (layout %.3f s, first frame "
                "%.1f ms at zoom %.4f); reading the family and its graph before %.3f s; "
                "processor %.3f s in all\n",
                rows, layout.boxes().size(), layoutTime + firstFrame / 1000, layoutTime, firstFrame,
                fit, readTime, cpuSeconds() - cpuBefore);
    for (const double zoom : {0.002, 0.01, 0.05, 1 / kUnitsPerPixel, 2.0}) {
        double slowest = 0;
        const QSizeF view(QSizeF(kScreen) / zoom);
        for (int step = 0; step < 10; ++step) {
            const QPointF corner(std::max(0.0, bounds.width() - view.width()) * step / 9.0,
                                 std::max(0.0, bounds.height() / 2 - view.height() / 2));
            slowest = std::max(slowest, paintView(screen, layout, corner, zoom,
                                                  chart_painter::PhotoWaiting::DrawWhenReady));
        }
        std::printf("  zoom %.4f: slowest of 10 panned frames %.1f ms\n", zoom, slowest);
    }
    std::printf("  peak memory %.0f MB\n", peakMegabytes());
}

void measureLayout(int rows, const QDir& folder) {
    const QString path = folder.filePath(QStringLiteral("family%1.mdb").arg(rows));
    writeRealisticFamily(path, rows);
    const Opened opened(path);
    for (const bool vertical : {true, false}) {
        ChartOptions options;
        options.verticalNames = vertical;
        double best = 1e9;
        size_t boxes = 0;
        for (int run = 0; run < 3; ++run) {
            const double before = cpuSeconds();
            const ChartLayout layout =
                ChartLayout::build(opened.graph, options, std::make_shared<ChartStyle>());
            best = std::min(best, cpuSeconds() - before);
            boxes = layout.boxes().size();
        }
        std::printf("%6d rows, %zu boxes, %s names: layout %.3f s of processor time\n", rows, boxes,
                    vertical ? "vertical" : "horizontal", best);
    }
}

void measurePhotos(int rows, const QDir& folder) {
    const QString path = folder.filePath(QStringLiteral("family%1.mdb").arg(rows));
    writeRealisticFamily(path, rows);
    const QString photoFolder = folder.filePath(QStringLiteral("photos"));
    QDir().mkpath(photoFolder);
    // One camera-sized JPEG under every photo name, as hard links: each name is decoded as a
    // photo of its own, without gigabytes on disk.
    QImage camera(4000, 3000, QImage::Format_RGB32);
    for (int y = 0; y < camera.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(camera.scanLine(y));
        for (int x = 0; x < camera.width(); ++x) {
            line[x] = qRgb((x * 7 + y) % 256, (y * 3) % 256, (x ^ y) % 256);
        }
    }
    const QString original = QDir(photoFolder).filePath(QStringLiteral(".camera.jpg"));
    camera.save(original, "JPEG", 90);
    const Opened opened(path);
    int photoCount = 0;
    for (const FamilyGraph::PersonId person : opened.graph.personsInCodeOrder()) {
        const QString name = opened.graph.row(person).text(Column::PhotoFile).toString();
        std::error_code error;
        if (!name.isEmpty() && !name.contains(QLatin1Char('/'))) {
            std::filesystem::create_hard_link(
                QFile::encodeName(original).toStdString(),
                QFile::encodeName(QDir(photoFolder).filePath(name)).toStdString(), error);
            photoCount += error ? 0 : 1;
        }
    }
    QElapsedTimer timer;
    timer.start();
    const double oneDecode = [&original, &timer] {
        ChartPhotos::decode(original);
        return seconds(timer) * 1000;
    }();
    ChartContent content;
    content.photos = std::make_shared<ChartPhotos>(photoFolder);
    const double listing = seconds(timer);
    const ChartLayout layout =
        ChartLayout::build(opened.graph, ChartOptions{}, std::make_shared<ChartStyle>(), content);
    const double layoutTime = seconds(timer);
    const auto shown =
        std::count_if(layout.boxes().begin(), layout.boxes().end(),
                      [](const ChartLayout::Box& box) { return !box.photo.isEmpty(); });
    std::printf("%6d rows, %zu persons, %lld with a photo (%d photo files): one 4000×3000 "
                "decode %.1f ms; listing %.3f s, layout %.3f s\n",
                rows, layout.boxes().size(), static_cast<long long>(shown), photoCount, oneDecode,
                listing, layoutTime);
    const double firstPan = slowestPan(layout, chart_painter::PhotoWaiting::Wait);
    const double secondPan = slowestPan(layout, chart_painter::PhotoWaiting::Wait);
    std::printf("  slowest full-size view decoding its photos %.1f ms, the same views again "
                "%.1f ms\n",
                firstPan, secondPan);
    timer.restart();
    chart_output::write(layout, folder.filePath(QStringLiteral("photos.pdf")),
                        ChartPaper{QPageSize::A3, true, 0, 1.0});
    std::printf(
        "  tiled A3 PDF with photos %.3f s (%.1f MB); peak memory %.0f MB\n", seconds(timer),
        QFileInfo(folder.filePath(QStringLiteral("photos.pdf"))).size() / 1e6, peakMegabytes());
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QTemporaryDir folder;
    const QStringList arguments = app.arguments().mid(1);
    const QString mode =
        arguments.value(0).startsWith(QStringLiteral("--")) ? arguments.value(0) : QString();
    std::vector<int> sizes;
    for (const QString& argument : arguments.mid(mode.isEmpty() ? 0 : 1)) {
        sizes.push_back(argument.toInt());
    }
    if (sizes.empty()) {
        sizes = mode == QStringLiteral("--window") || mode == QStringLiteral("--layout")
                    ? std::vector<int>{100000}
                : mode == QStringLiteral("--photos") ? std::vector<int>{1000}
                : mode == QStringLiteral("--branches") || mode == QStringLiteral("--svg")
                    ? std::vector<int>{40000}
                    : std::vector<int>{1000, 10000, 40000};
    }
    for (const int rows : sizes) {
        const QDir dir(folder.path());
        if (mode == QStringLiteral("--pdf")) {
            measurePdfOnly(rows, dir);
        } else if (mode == QStringLiteral("--window")) {
            measureWindow(rows, dir);
        } else if (mode == QStringLiteral("--branches")) {
            measureBranches(rows, dir);
        } else if (mode == QStringLiteral("--svg")) {
            measureSvg(rows, dir);
        } else if (mode == QStringLiteral("--photos")) {
            measurePhotos(rows, dir);
        } else if (mode == QStringLiteral("--layout")) {
            measureLayout(rows, dir);
        } else {
            measure(rows, dir);
        }
    }
    return 0;
}

// photo_page_bench [N] [KIND]: a folder of N camera-like photos of 4000 × 3000 pixels (default
// 600) is listed by the photo registration window. KIND chooses the files: "mixed" (default)
// cycles through all kinds, or one of baseline, progressive, baseline-thumb, progressive-thumb,
// portrait-thumb, portrait. Prints how long the first page, the next page and the last of 8
// quick presses of 次の画像ページ take until all 50 thumbnails show, the CPU time spent, the
// longest time the window's event loop did not answer, and the peak memory.
//
// The photos are noisy, detailed scenes that compress like real ones (3–4 MB each); smooth
// pictures decode several times faster and would flatter the window. Each kind is encoded
// once and hard-linked under N names.

#include "support/camera_jpeg.h"
#include "tree/app_state.h"
#include "ui/help/help_window.h"
#include "ui/photos/photo_window.h"
#include "ui/photos/thumbnail_grid.h"
#include "ui/shared/desktop.h"
#include "ui/shared/prompter.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class SilentPrompter final : public Prompter {
public:
    void inform(QWidget*, const QString&, const QString&) override {}
    bool ask(QWidget*, const QString&, const QString&, Default) override { return false; }
};
class NoDesktop final : public Desktop {
public:
    bool openUrl(const QUrl&) override { return false; }
    bool choosePrinter(QPrinter&, QWidget*) override { return false; }
};

long statusKb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key)) {
            return line.mid(static_cast<int>(qstrlen(key))).trimmed().split(' ').first().toLong();
        }
    }
    return -1;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A landscape with shapes, edges and fine sensor-like noise.
QImage photoLike(int width, int height, quint32 seed) {
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor(70, 120, 190));
    sky.setColorAt(0.55, QColor(200, 210, 220));
    sky.setColorAt(0.56, QColor(90, 110, 60));
    sky.setColorAt(1, QColor(60, 70, 40));
    painter.fillRect(picture.rect(), sky);
    QRandomGenerator random(seed);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(
            QColor::fromHsv(random.bounded(360), random.bounded(40, 200), random.bounded(60, 250)));
        const int x = random.bounded(width);
        const int y = random.bounded(height);
        painter.drawEllipse(QPoint(x, y), random.bounded(10, width / 10),
                            random.bounded(10, height / 10));
    }
    painter.setPen(QPen(QColor(30, 30, 30), 2));
    for (int i = 0; i < 3000; ++i) { // branches, fences, text: edges everywhere
        const QPoint from(random.bounded(width), random.bounded(height));
        painter.drawLine(from, from + QPoint(random.bounded(-60, 60), random.bounded(-60, 60)));
    }
    painter.end();
    quint32 state = seed | 1;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = int(state >> 28) - 8;      // luminance noise
            const int tint = int((state >> 20) & 7) - 4; // a little colour noise
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + grain + tint, 0, 255),
                           std::clamp(qGreen(p) + grain, 0, 255),
                           std::clamp(qBlue(p) + grain - tint, 0, 255));
        }
    }
    return picture;
}

struct Kind {
    const char* name;
    bool progressive;
    bool thumbnail;
    int orientation;
};

const Kind kKinds[] = {
    {"baseline", false, false, 0},      {"progressive", true, false, 0},
    {"baseline-thumb", false, true, 1}, {"progressive-thumb", true, true, 1},
    {"portrait-thumb", false, true, 6}, {"portrait", false, false, 6},
};

QByteArray encode(const Kind& kind, quint32 seed) {
    const QImage picture = photoLike(4000, 3000, seed);
    camera_jpeg::Options options;
    options.progressive = kind.progressive;
    options.orientation = kind.orientation;
    if (kind.thumbnail) {
        options.thumbnail =
            picture.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return camera_jpeg::encode(picture, options);
}

// The longest time between two turns of the event loop, watched by a timer on its thread.
class StallWatch {
public:
    StallWatch() {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start();
        since_.start();
    }
    void reset() {
        longest_ = 0;
        since_.restart();
    }
    // Counts a synchronous call such as a click as a stall of its own.
    void add(double ms) { longest_ = std::max(longest_, ms); }
    double longest() const { return longest_; }

private:
    void tick() {
        longest_ = std::max(longest_, double(since_.nsecsElapsed()) / 1e6);
        since_.restart();
    }
    QTimer timer_;
    QElapsedTimer since_;
    double longest_ = 0;
};

// Sleeps until the next event (at the latest the stall watch's tick): a busy loop here would
// take a core from the decoders.
void waitForEvents() {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void runFor(double ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        waitForEvents();
    }
}

double waitForPage(ThumbnailGrid& grid, const QElapsedTimer& timer) {
    while (grid.loading()) {
        waitForEvents();
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 600;
    const QByteArray kindName = argc > 2 ? QByteArray(argv[2]) : QByteArray("mixed");

    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/BENCH写真/");
    const QString originals = root.path() + QStringLiteral("/originals/");
    QDir().mkpath(folder);
    QDir().mkpath(originals);
    QStringList kindFiles;
    for (const Kind& kind : kKinds) {
        if (kindName != "mixed" && kindName != kind.name) {
            continue;
        }
        const QString path = originals + QString::fromLatin1(kind.name) + QStringLiteral(".jpg");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        const QByteArray bytes = encode(kind, quint32(kindFiles.size() + 7));
        file.write(bytes);
        std::printf("%-18s %lld KB\n", kind.name, static_cast<long long>(bytes.size() / 1024));
        kindFiles.append(path);
    }
    if (kindFiles.isEmpty()) {
        std::fprintf(stderr, "unknown kind %s\n", kindName.constData());
        return 2;
    }
    for (int i = 1; i <= count; ++i) {
        const QString name = folder + QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        if (link(QFile::encodeName(kindFiles[i % kindFiles.size()]).constData(),
                 QFile::encodeName(name).constData()) != 0) {
            std::perror("link");
            return 1;
        }
    }
    std::printf("%d photos of 4000 x 3000 (%s) in %s\n", count, kindName.constData(),
                qPrintable(folder));

    AppState state;
    state.dataFolder = root.path() + QLatin1Char('/');
    state.photoFolder = folder;
    SilentPrompter prompter;
    NoDesktop desktop;
    UiServices services{prompter, desktop};
    HelpWindow help(services);
    {
        // Resets the peak, so that it covers the window only, not the making of the photos.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly)) {
            clear.write("5");
        }
    }
    const long baseKb = statusKb("VmRSS:");
    StallWatch stalls;

    QElapsedTimer timer;
    timer.start();
    double cpu = cpuSeconds();
    PhotoWindow window(state, services, help);
    window.openFor(QStringLiteral("佐藤太郎"), QString());
    const double shown = double(timer.nsecsElapsed()) / 1e6;
    stalls.reset();
    auto* grid = window.findChild<ThumbnailGrid*>();
    const double firstPage = waitForPage(*grid, timer);
    const double firstCpu = cpuSeconds() - cpu;
    const double firstStall = stalls.longest();

    auto* next = window.findChild<QPushButton*>(QStringLiteral("Command1"));
    const auto press = [&] {
        QElapsedTimer click;
        click.start();
        next->click();
        stalls.add(double(click.nsecsElapsed()) / 1e6);
    };
    stalls.reset();
    timer.restart();
    cpu = cpuSeconds();
    press();
    const double nextPage = waitForPage(*grid, timer);
    const double nextCpu = cpuSeconds() - cpu;
    const double nextStall = stalls.longest();

    // Eight presses 100 ms apart, as a user skims pages, then the last page fills.
    stalls.reset();
    cpu = cpuSeconds();
    for (int i = 0; i < 8; ++i) {
        if (i > 0) {
            runFor(100);
        }
        timer.restart();
        press();
    }
    const double lastPage = waitForPage(*grid, timer);
    const double pagingCpu = cpuSeconds() - cpu;
    const double pagingStall = stalls.longest();

    std::printf("window shown with names: %.0f ms\n", shown);
    std::printf("first page, 50 thumbnails: %.0f ms after opening (%.2f s CPU), longest stall "
                "after showing %.0f ms\n",
                firstPage, firstCpu, firstStall);
    std::printf("next page: %.0f ms (%.2f s CPU), longest stall %.0f ms\n", nextPage, nextCpu,
                nextStall);
    std::printf("8 quick presses: last page %.0f ms after the last press, %.2f s CPU in all, "
                "longest stall %.0f ms\n",
                lastPage, pagingCpu, pagingStall);
    std::printf("memory: %ld MB before the window, peak %ld MB, now %ld MB\n", baseKb / 1024,
                statusKb("VmHWM:") / 1024, statusKb("VmRSS:") / 1024);
    return 0;
}

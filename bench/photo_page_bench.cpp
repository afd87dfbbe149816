// photo_page_bench [N] [W] [H]: a folder of N photos of W × H pixels (default 500 of
// 4000 × 3000) is listed by the photo registration window; prints how long the first page
// and the next page take until all 50 thumbnails are decoded, and the peak memory.

#include "store/app_state.h"
#include "ui/help/help_window.h"
#include "ui/photos/photo_window.h"
#include "ui/photos/thumbnail_grid.h"
#include "ui/shared/desktop.h"
#include "ui/shared/prompter.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>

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

// A photo-like JPEG (gradients and noise-free shapes), encoded once and copied N times.
QByteArray photoBytes(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(30, 80, 160));
    gradient.setColorAt(1, QColor(230, 190, 120));
    painter.fillRect(picture.rect(), gradient);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv((i * 37) % 360, 160, 220));
        painter.drawEllipse(QPoint((i * 977) % width, (i * 613) % height), width / 12, height / 9);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 90);
    return bytes;
}

double waitForPage(ThumbnailGrid& grid, QElapsedTimer& timer) {
    while (grid.loading()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 500;
    const int width = argc > 2 ? std::atoi(argv[2]) : 4000;
    const int height = argc > 3 ? std::atoi(argv[3]) : 3000;

    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/BENCH写真/");
    QDir().mkpath(folder);
    const QByteArray bytes = photoBytes(width, height);
    for (int i = 1; i <= count; ++i) {
        QFile file(folder + QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    std::printf("%d photos of %d x %d (%lld KB each) in %s\n", count, width, height,
                static_cast<long long>(bytes.size() / 1024), qPrintable(folder));

    AppState state;
    state.dataFolder = root.path() + QLatin1Char('/');
    state.photoFolder = folder;
    SilentPrompter prompter;
    NoDesktop desktop;
    UiServices services{prompter, desktop};
    HelpWindow help(state, services);
    {
        // Resets the peak, so that it covers the window only, not the making of the photos.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly)) {
            clear.write("5");
        }
    }
    const long baseKb = statusKb("VmRSS:");

    QElapsedTimer timer;
    timer.start();
    PhotoWindow window(state, services, help);
    window.openFor(QStringLiteral("佐藤太郎"), QString());
    const double listed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    auto* grid = window.findChild<ThumbnailGrid*>();
    const double firstPage = waitForPage(*grid, timer);

    timer.restart();
    window.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    const double nextPage = waitForPage(*grid, timer);

    std::printf("window shown with names: %.1f ms\n", listed);
    std::printf("first page, 50 thumbnails decoded: %.1f ms\n", firstPage);
    std::printf("next page, 50 thumbnails decoded: %.1f ms\n", nextPage);
    std::printf("memory: %ld MB before the window, peak %ld MB, now %ld MB\n", baseKb / 1024,
                statusKb("VmHWM:") / 1024, statusKb("VmRSS:") / 1024);
    return 0;
}

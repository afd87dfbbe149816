#include "support/fake_prompter.h"
#include "support/gui_driver.h"
#include "tree/app_state.h"
#include "ui/help/help_window.h"
#include "ui/photos/photo_window.h"
#include "ui/photos/thumbnail_grid.h"
#include "ui/photos/thumbnail_loader.h"

#include <QDir>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Stands in for the decoder: counts and names the decodes started and, while closed, holds
// them, as a slow camera photo on a busy machine would.
class DecodeGate {
public:
    ThumbnailLoader::Decoder decoder() {
        return [this](const QString& path, QSize box) {
            {
                const QMutexLocker locker(&lock_);
                started_.append(QFileInfo(path).fileName());
            }
            if (closed_ && !open_.tryAcquire(1, kPatienceMs)) {
                ++heldTooLong_; // the window waited for it instead of going on
            }
            QImage thumbnail(box, QImage::Format_RGB32);
            thumbnail.fill(Qt::darkCyan);
            return thumbnail;
        };
    }
    void close() { closed_ = true; }
    void open() {
        closed_ = false;
        open_.release(10000);
    }
    QStringList started() {
        const QMutexLocker locker(&lock_);
        return started_;
    }
    int heldTooLong() const { return heldTooLong_; }

private:
    static constexpr int kPatienceMs = 20000;
    QMutex lock_;
    QStringList started_;
    QSemaphore open_;
    std::atomic<bool> closed_ = false;
    std::atomic<int> heldTooLong_ = 0;
};

class ThumbnailPagingTest : public ::testing::Test {
protected:
    void SetUp() override {
        state.dataFolder = root.path() + QStringLiteral("/");
        state.photoFolder = root.path() + QStringLiteral("/SATO写真/");
        ASSERT_TRUE(QDir().mkpath(state.photoFolder));
    }
    void TearDown() override {
        gate.open();
        window.reset();
    }
    void writePictures(int count) {
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::darkYellow);
        for (int i = 1; i <= count; ++i) {
            ASSERT_TRUE(picture.save(name(i).prepend(state.photoFolder), "JPG"));
        }
    }
    static QString name(int i) { return QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')); }
    void openWindow(bool gated) {
        window = std::make_unique<PhotoWindow>(state, services, help);
        if (gated) {
            window->findChild<ThumbnailLoader*>()->setDecoder(gate.decoder());
        }
        window->openFor(QStringLiteral("佐藤太郎"), QString());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    ThumbnailGrid* grid() { return window->findChild<ThumbnailGrid*>(); }
    bool pageLoaded() {
        return QTest::qWaitFor([this] { return !grid()->loading(); }, 10000);
    }
    void click(const char* button) { gui::clickButton(window.get(), QString::fromLatin1(button)); }
    QString slotName(int k) {
        return window->findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(k))->text();
    }

    QTemporaryDir root;
    AppState state;
    FakePrompter prompter;
    FakeDesktop desktop;
    UiServices services{prompter, desktop};
    HelpWindow help{services};
    DecodeGate gate;
    std::unique_ptr<PhotoWindow> window;
};

TEST_F(ThumbnailPagingTest, PagesLeftWhileLoadingAreDroppedAtOnceWithoutWaiting) {
    writePictures(150);
    gate.close();
    openWindow(true);
    // The two decoders are busy with the first page and stay so.
    ASSERT_TRUE(QTest::qWaitFor([this] { return gate.started().size() == 2; }, 10000));

    click("Command1");
    click("Command1");

    // The clicks came back while the decodes were held: the window went on at once, and the
    // third page's names show before any of its pictures.
    EXPECT_EQ(gate.heldTooLong(), 0);
    EXPECT_EQ(slotName(1), name(101));
    EXPECT_FALSE(grid()->hasPicture(1));
    EXPECT_TRUE(grid()->loading());

    gate.open();
    ASSERT_TRUE(pageLoaded());
    const QStringList started = gate.started();
    // The two held decodes of the first page, then the third page only: nothing of the second.
    EXPECT_EQ(started.size(), 2 + 50);
    for (int i = 51; i <= 100; ++i) {
        EXPECT_FALSE(started.contains(name(i))) << name(i).toStdString();
    }
    for (int k = 1; k <= 50; ++k) {
        EXPECT_TRUE(grid()->hasPicture(k)) << k;
    }
    EXPECT_EQ(gate.heldTooLong(), 0);
}

TEST_F(ThumbnailPagingTest, PagesSeenBeforeAreShownAgainWithoutDecodingUnlessTheFileChanged) {
    writePictures(60);
    openWindow(true);
    ASSERT_TRUE(pageLoaded());
    click("Command1");
    ASSERT_TRUE(pageLoaded());
    ASSERT_EQ(gate.started().size(), 60);

    click("Command2");
    ASSERT_TRUE(pageLoaded());
    EXPECT_EQ(gate.started().size(), 60);
    EXPECT_TRUE(grid()->hasPicture(50));

    // A picture replaced under its name (here by a larger one) is read again, alone.
    QImage replacement(16, 12, QImage::Format_RGB32);
    replacement.fill(Qt::magenta);
    ASSERT_TRUE(replacement.save(state.photoFolder + name(3), "JPG"));
    click("Command1");
    ASSERT_TRUE(pageLoaded());
    click("Command2");
    ASSERT_TRUE(pageLoaded());
    EXPECT_EQ(gate.started().size(), 61);
    EXPECT_EQ(gate.started().last(), name(3));
}

} // namespace

/*
 * Drives WorkProgressDialog through its static appearAfter delay and the ProgressStep callback it
 * hands out. Constructing the dialog sets a wait cursor at once, and destroying it removes the
 * cursor. The window itself shows only on a step call made after the delay, and each step call
 * lets queued events run. Stopping through the button, Escape or the close button makes the next
 * step return false and cancelled() true, unless the current stage was begun as one that cannot
 * stop. The fixture puts appearAfter back to 500 ms after each test, because it is shared static
 * state that two tests set to zero.
 */
#include "support/gui_driver.h"
#include "ui/shared/work_progress_dialog.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Work that reports 100 steps of `total`, until the step says stop; returns the steps done.
int work(const ProgressStep& step, int steps = 100) {
    for (int i = 1; i <= steps; ++i) {
        // Stops at the first step that returns false and reports that step's number, so a stop on
        // the third report gives 3; a result of 100 means the work ran to the end.
        if (!step(i, steps)) {
            return i;
        }
    }
    return steps;
}

class WorkProgress : public ::testing::Test {
protected:
    void TearDown() override { WorkProgressDialog::appearAfter = std::chrono::milliseconds(500); }
};

TEST_F(WorkProgress, ShortWorkShowsOnlyTheWaitCursorAndLetsTheWindowsRepaint) {
    bool timerRan = false;
    {
        WorkProgressDialog progress(nullptr, q("題"), q("作業中"), true);
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QTimer::singleShot(0, [&] { timerRan = true; });
        const ProgressStep step = progress.step();
        // Five reports 60 ms apart take about 300 ms, under the 500 ms default delay, so the
        // dialog never appears, while each report still returns true.
        for (int i = 0; i < 5; ++i) {
            QTest::qSleep(60);
            EXPECT_TRUE(step(i, 5));
        }
        EXPECT_TRUE(timerRan); // the event loop was given its turn
        EXPECT_EQ(gui::shownWindow(QStringLiteral("WorkProgress")), nullptr);
    }
    // Leaving the scope destroys the dialog, which must take its override cursor back off.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(WorkProgress, TheDialogShowsTheStageAndItsStopButton) {
    WorkProgressDialog::appearAfter = std::chrono::milliseconds(0);
    QWidget window;
    window.show();
    WorkProgressDialog progress(&window, q("家系図を開いています"), q("読み込んでいます。"), true);
    EXPECT_EQ(gui::shownWindow(QStringLiteral("WorkProgress")),
              nullptr); // not before the work reports
    const ProgressStep step = progress.step();
    ASSERT_TRUE(step(40, 100));
    QWidget* dialog = gui::shownWindow(QStringLiteral("WorkProgress"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), q("家系図を開いています"));
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog->findChild<QLabel*>(q("WorkProgressLabel"))->text(), q("読み込んでいます。"));
    // A report of 40 of 100 shows as 400, so the bar counts in thousandths of the whole.
    EXPECT_EQ(dialog->findChild<QProgressBar*>()->value(), 400);
    auto* stop = dialog->findChild<QPushButton*>(q("WorkProgressCancel"));
    EXPECT_TRUE(stop->isVisible());
    EXPECT_EQ(stop->text(), q("中止"));

    // A stage begun with false changes the label of the dialog already shown and hides its stop
    // button.
    progress.beginStage(q("組み立てています。"), false);
    EXPECT_EQ(dialog->findChild<QLabel*>(q("WorkProgressLabel"))->text(), q("組み立てています。"));
    EXPECT_FALSE(stop->isVisible());
    // Nothing stops a stage that cannot stop: not Escape, not the window's close button.
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    // The pause leaves the Escape and close requests waiting, so the following report is where
    // they would take effect.
    QTest::qSleep(60);
    EXPECT_TRUE(step(50, 100));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(progress.cancelled());
}

TEST_F(WorkProgress, StopButtonEscapeAndCloseEachStopTheWork) {
    WorkProgressDialog::appearAfter = std::chrono::milliseconds(0);
    const std::vector<std::function<void(QWidget&)>> ways = {
        [](QWidget& dialog) {
            QTest::mouseClick(dialog.findChild<QPushButton*>(q("WorkProgressCancel")),
                              Qt::LeftButton);
        },
        [](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
        [](QWidget& dialog) { dialog.close(); },
    };
    for (size_t way = 0; way < ways.size(); ++way) {
        SCOPED_TRACE(way);
        WorkProgressDialog progress(nullptr, q("題"), q("作業中"), true);
        // The user presses as soon as the dialog is up; the work notices on its next report.
        QTimer press;
        press.setInterval(0);
        QObject::connect(&press, &QTimer::timeout, [&] {
            if (QWidget* dialog = gui::shownWindow(QStringLiteral("WorkProgress"))) {
                ways[way](*dialog);
                press.stop();
            }
        });
        press.start();
        const ProgressStep step = progress.step();
        const int done = work([&](qint64 i, qint64 total) {
            QTest::qSleep(60); // each report lets events through
            return step(i, total);
        });
        // The work must end early, on the report after the press.
        EXPECT_LT(done, 100);
        EXPECT_TRUE(progress.cancelled());
    }
    // Each dialog is destroyed at the end of its loop pass, so none is left on screen.
    EXPECT_EQ(gui::shownWindow(QStringLiteral("WorkProgress")), nullptr);
}

} // namespace

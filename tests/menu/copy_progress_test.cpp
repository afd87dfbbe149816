/*
 * Tests CopyProgress, which hands a copy loop a callback that takes done and total counts (and, in
 * the last test, a third true field) and returns false once the user has cancelled. Its dialog,
 * found by the name "WorkProgress", appears only after WorkProgressDialog::appearAfter has passed.
 * A copy that finishes quickly therefore shows nothing, and a slow copy shows its title, label,
 * bar and cancel button. The last test sets the delay to zero and ends by putting back the 500 ms
 * that the second test waits for.
 */
#include "support/gui_driver.h"
#include "support/screenshot.h"
#include "ui/menu/copy_progress.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// One million units, so steps of a tenth and a hundredth divide it exactly.
constexpr std::uint64_t kTotal = 1'000'000;

// Reads the message shown in the dialog's label named WorkProgressLabel.
QString labelOf(QWidget* dialog) {
    return dialog->findChild<QLabel*>(QStringLiteral("WorkProgressLabel"))->text();
}

TEST(CopyProgress, AQuickCopyShowsNoDialog) {
    QWidget window;
    window.show();
    CopyProgress progress(&window, QStringLiteral("データーを保存"),
                          QStringLiteral("データーを保存しています。"));
    const auto callback = progress.callback();
    // Eleven calls (0, 100000, … 1000000) made back to back, all well inside the 500 ms before the
    // dialog may appear.
    for (std::uint64_t done = 0; done <= kTotal; done += kTotal / 10) {
        EXPECT_TRUE(callback({done, kTotal}));
    }
    EXPECT_EQ(gui::shownWindow(QStringLiteral("WorkProgress")), nullptr);
}

// A copy that moves one percent every 50 ms: the dialog comes up after half a second, and
// "中止" stops the copy at its next step.
TEST(CopyProgress, ALongCopyShowsTheDialogAndItsCancelStopsTheCopy) {
    QWidget window;
    window.resize(400, 300);
    window.show();
    CopyProgress progress(&window, QStringLiteral("データーを保存"),
                          QStringLiteral("データーを保存しています。"));
    const auto callback = progress.callback();
    std::uint64_t done = 0;
    ASSERT_TRUE(callback({done, kTotal}));
    // Each step takes about 50 ms, so the dialog should come up after roughly ten steps. The
    // half-way bound (50 steps) ends the loop if it never does.
    while (gui::shownWindow(QStringLiteral("WorkProgress")) == nullptr && done < kTotal / 2) {
        QThread::msleep(50); // copying, with no event processing of its own
        done += kTotal / 100;
        ASSERT_TRUE(callback({done, kTotal}));
    }
    QWidget* dialog = gui::shownWindow(QStringLiteral("WorkProgress"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("データーを保存"));
    EXPECT_EQ(labelOf(dialog), QStringLiteral("データーを保存しています。"));
    // The bar counts tenths of a percent: after ten steps done is 100000, and 100000 * 1000 /
    // 1000000 gives 100.
    EXPECT_EQ(dialog->findChild<QProgressBar*>()->value(), static_cast<int>(done * 1000 / kTotal));
    saveScreenshot(dialog, QStringLiteral("backup_progress"));

    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("WorkProgressCancel"));
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("中止"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    // Waits longer than one copy step before the next callback, as the copy would.
    QThread::msleep(60);
    EXPECT_FALSE(callback({done + kTotal / 100, kTotal}));
}

// Once the copy is in place, deleting what it replaced can no longer be cancelled.
TEST(CopyProgress, FinishingTakesTheCancelButtonAway) {
    // A zero delay makes the first callback show the dialog at once.
    WorkProgressDialog::appearAfter = std::chrono::milliseconds(0);
    QWidget window;
    window.show();
    CopyProgress progress(&window, QStringLiteral("データーを読み出す"),
                          QStringLiteral("データーを読み出しています。"));
    const auto callback = progress.callback();
    ASSERT_TRUE(callback({1, kTotal}));
    QWidget* dialog = gui::shownWindow(QStringLiteral("WorkProgress"));
    ASSERT_NE(dialog, nullptr);
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("WorkProgressCancel"));
    EXPECT_TRUE(cancel->isVisible());
    // A true third field marks the copy as in place. The cancel button is hidden and the label
    // switches to deleting the replaced data, while the callback still returns true.
    EXPECT_TRUE(callback({kTotal, kTotal, true}));
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(labelOf(dialog), QStringLiteral("置き換えた古いデーターを削除しています。"));
    // Escape would otherwise cancel the dialog.
    QTest::keyClick(dialog, Qt::Key_Escape); // no stopping now
    QThread::msleep(60);
    EXPECT_TRUE(callback({kTotal, kTotal, true}));
    WorkProgressDialog::appearAfter = std::chrono::milliseconds(500);
}

} // namespace

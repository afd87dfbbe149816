#include "support/screenshot.h"
#include "ui/menu/copy_progress.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t kTotal = 1'000'000;

TEST(CopyProgress, AQuickCopyShowsNoDialog) {
    QWidget window;
    window.show();
    CopyProgress progress(&window, QStringLiteral("データーを保存"),
                          QStringLiteral("データーを保存しています。"));
    const auto callback = progress.callback();
    for (std::uint64_t done = 0; done <= kTotal; done += kTotal / 10) {
        EXPECT_TRUE(callback({done, kTotal}));
    }
    EXPECT_FALSE(window.findChild<QProgressDialog*>(QStringLiteral("CopyProgress"))->isVisible());
}

// A copy that moves one percent every 50 ms: the dialog comes up, and "中止" stops the copy
// at its next step.
TEST(CopyProgress, ALongCopyShowsTheDialogAndItsCancelStopsTheCopy) {
    QWidget window;
    window.resize(400, 300);
    window.show();
    CopyProgress progress(&window, QStringLiteral("データーを保存"),
                          QStringLiteral("データーを保存しています。"));
    const auto callback = progress.callback();
    auto* dialog = window.findChild<QProgressDialog*>(QStringLiteral("CopyProgress"));
    ASSERT_NE(dialog, nullptr);
    std::uint64_t done = 0;
    ASSERT_TRUE(callback({done, kTotal}));
    while (!dialog->isVisible() && done < kTotal / 2) {
        QThread::msleep(50); // copying, with no event processing of its own
        done += kTotal / 100;
        ASSERT_TRUE(callback({done, kTotal}));
    }
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("データーを保存"));
    EXPECT_EQ(dialog->labelText(), QStringLiteral("データーを保存しています。"));
    EXPECT_EQ(dialog->value(), static_cast<int>(done * 1000 / kTotal));
    saveScreenshot(dialog, QStringLiteral("backup_progress"));

    auto* cancel = dialog->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("中止"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(callback({done + kTotal / 100, kTotal}));
}

// Once the copy is in place, deleting what it replaced can no longer be cancelled.
TEST(CopyProgress, FinishingTakesTheCancelButtonAway) {
    QWidget window;
    window.show();
    CopyProgress progress(&window, QStringLiteral("データーを読み出す"),
                          QStringLiteral("データーを読み出しています。"));
    const auto callback = progress.callback();
    auto* dialog = window.findChild<QProgressDialog*>(QStringLiteral("CopyProgress"));
    ASSERT_TRUE(callback({0, kTotal}));
    EXPECT_NE(dialog->findChild<QPushButton*>(), nullptr);
    callback({kTotal, kTotal, true});
    EXPECT_EQ(dialog->findChild<QPushButton*>(), nullptr);
    EXPECT_EQ(dialog->labelText(), QStringLiteral("置き換えた古いデーターを削除しています。"));
}

} // namespace

#include "ui/shared/prompter.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Presses `button` of the message box once it is open, noting the pointer it shows.
void pressWhenOpen(QMessageBox::StandardButton button, Qt::CursorShape& pointer) {
    QTimer::singleShot(0, [button, &pointer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        pointer = QGuiApplication::overrideCursor()->shape();
        box->button(button)->click();
    });
}

// A message in the middle of long work: the box shows the ordinary pointer, and the wait
// cursor is back once it is answered.
TEST(MessageBoxPrompter, ShowsTheOrdinaryPointerDuringLongWork) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    MessageBoxPrompter prompter;
    Qt::CursorShape pointer = Qt::WaitCursor;

    pressWhenOpen(QMessageBox::Ok, pointer);
    prompter.inform(nullptr, QStringLiteral("お知らせ"));
    EXPECT_EQ(pointer, Qt::ArrowCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

    pointer = Qt::WaitCursor;
    pressWhenOpen(QMessageBox::Yes, pointer);
    EXPECT_TRUE(prompter.ask(nullptr, QStringLiteral("よろしいですか。"), QString(),
                             Prompter::Default::No));
    EXPECT_EQ(pointer, Qt::ArrowCursor);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace

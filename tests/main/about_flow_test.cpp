#include "ui/help/about_dialog.h"
#include "window_harness.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPointer>

namespace {

class AboutFlow : public WindowHarness {};

// ヘルプ → バージョン情報 opens the about box over the window, naming the family folder
// the window works in; closed, it is gone.
TEST_F(AboutFlow, MenuEntryOpensTheBoxWithTheFamilyFolder) {
    openFamily([](FamilyFile&) {});
    auto* entry = window->findChild<QAction*>(q("Menu_About"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), q("バージョン情報(&A)"));
    entry->trigger();

    QPointer<AboutDialog> about = window->findChild<AboutDialog*>();
    ASSERT_FALSE(about.isNull());
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowModality(), Qt::WindowModal);
    auto* folder = about->findChild<QLabel*>(q("AboutFolder"));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->text(), q("家系図のフォルダー: ") +
                                  QDir::toNativeSeparators(QDir::cleanPath(family.folder())));
    EXPECT_TRUE(prompter.messages.isEmpty());

    about->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull());
}

} // namespace

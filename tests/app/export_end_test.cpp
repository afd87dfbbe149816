/*
 * Drives the whole program through its windows: it makes a new family from the template in the
 * menu, opens it, and clicks the Excel button on the toolbar. The test checks that the program
 * asks to end exactly once and hides both windows, that the workbook lands in the DataBase folder
 * and is handed to the desktop to open, and that the message naming the workbook is shown before
 * the end. It runs twice, once with the desktop opening the workbook and once with the open
 * failing, which changes only the start of that message.
 */
#include "app/app_controller.h"
#include "support/fake_prompter.h"
#include "support/qt_printers.h"
#include "tree/app_state.h"
#include "tree/spreadsheet_export.h"
#include "ui/commands/main_toolbar.h"
#include "ui/main/main_window.h"
#include "ui/menu/menu_window.h"
#include "ui/shared/privacy_dialog.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// "Excel表示" is the last thing the program does: after it the program ends, not the main
// window only, and never before the user has been told where the workbook is.
TEST(ExportEnd, TheProgramEndsAfterTheWorkbookIsWrittenAndNamed) {
    QTemporaryDir settingsDir;
    // Points settings at a temporary folder, so the run neither reads nor changes the user's own.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    // The protection asked first is left as offered.
    PrivacyDialog::answerForTests = [](PrivacyDialog&) { return true; };
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "opened" : "no program to open it");
        QTemporaryDir startDir;
        AppState state;
        state.dataFolder = startDir.path();
        FakePrompter prompter;
        FakeDesktop desktop;
        desktop.openSucceeds = opens;
        AppController app{state, UiServices{prompter, desktop}};
        ASSERT_TRUE(app.start());
        QSignalSpy quits(&app, &AppController::quitRequested);

        // A new family from the template, opened at once.
        auto* list = app.menu().findChild<QListWidget*>(q("File1"));
        const auto items = list->findItems(q("新規ファイル.MDB"), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        // Selects the template, opens the new-file panel, types the name, queues yes for the
        // confirmation, and creates the family.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.first()).center());
        QTest::mouseClick(app.menu().findChild<QPushButton*>(q("Command1_0")), Qt::LeftButton);
        QTest::keyClicks(app.menu().findChild<QLineEdit*>(q("Text3")), q("tanaka"));
        prompter.queueAnswer(true);
        QTest::mouseClick(app.menu().findChild<QPushButton*>(q("Command3_0")), Qt::LeftButton);
        MainWindow* window = app.mainWindow();
        ASSERT_NE(window, nullptr);
        // Records how many messages had been shown when the end was asked for; -1 means it never
        // was.
        qsizetype toldBeforeTheEnd = -1;
        QObject::connect(&app, &AppController::quitRequested,
                         [&] { toldBeforeTheEnd = prompter.messages.size(); });

        auto* toolbar = window->findChild<MainToolBar*>(q("tbToolBar"));
        QTest::mouseClick(toolbar->widgetForAction(toolbar->findChild<QAction*>(q("Excel"))),
                          Qt::LeftButton);

        EXPECT_EQ(quits.count(), 1);
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(app.menu().isVisible());
        const QString workbook =
            startDir.path() + q("/DataBase/") + spreadsheet_export::kWorkbookName;
        EXPECT_TRUE(QFileInfo(workbook).isFile());
        ASSERT_EQ(desktop.opened.size(), 1);
        EXPECT_EQ(desktop.opened.first(), QUrl::fromLocalFile(workbook));
        ASSERT_EQ(prompter.messages.size(), 2);
        EXPECT_EQ(prompter.messages[0], q("新規作成するファイル名は [ tanaka ] でいいですか。"));
        // The second message has the workbook's native path after a CRLF.
        EXPECT_TRUE(prompter.messages[1].contains(q("\r\n") + QDir::toNativeSeparators(workbook)))
            << prompter.messages[1].toStdString();
        // The "could not open" opening appears only when the desktop failed to open the workbook.
        EXPECT_EQ(prompter.messages[1].startsWith(q("表計算ソフトで開けませんでした。")), !opens)
            << prompter.messages[1].toStdString();
        EXPECT_EQ(toldBeforeTheEnd, 2);
    }
    PrivacyDialog::answerForTests = nullptr;
}

} // namespace

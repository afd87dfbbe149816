/*
 * Drives the program through its menu widgets in a fresh temporary data folder for each test, with
 * a fake prompter and desktop. The tests create a family, then close, reopen and delete it; they
 * also open a broken file and close the menu. Answers queued on the prompter reply to the
 * program's questions. The messages it records are checked afterwards.
 */
#include "app/app_controller.h"
#include "support/fake_prompter.h"
#include "support/qt_printers.h"
#include "support/screenshot.h"
#include "tree/app_state.h"
#include "tree/family_trees.h"
#include "ui/main/main_window.h"
#include "ui/menu/menu_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The whole program from the menu screen on, driven through its widgets.
class AppFlow : public ::testing::Test {
protected:
    // Starting in SetUp means every test begins at the menu screen.
    void SetUp() override {
        state.dataFolder = startDir.path();
        ASSERT_TRUE(app.start());
    }

    // The menu keeps family files in DataBase below the start folder.
    QString dataFolder() const { return startDir.path() + q("/DataBase/"); }

    // A hidden button fails the test, so only clicks a user could make are driven.
    void click(const QString& name) {
        auto* button = app.menu().findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        ASSERT_TRUE(button->isVisible()) << name.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Exactly one item must match; the click lands on its centre, as a user's would.
    void select(const QString& fileName) {
        auto* list = app.menu().findChild<QListWidget*>(q("File1"));
        const auto items = list->findItems(fileName, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << fileName.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.first()).center());
    }

    // Declared before app, so the folder, state and services exist when app is built from them.
    QTemporaryDir startDir;
    AppState state;
    FakePrompter prompter;
    FakeDesktop desktop;
    AppController app{state, UiServices{prompter, desktop}};
};

TEST_F(AppFlow, CreateOpenReturnReopenAndDeleteAFamily) {
    EXPECT_TRUE(app.backdrop().isVisible());
    saveScreenshot(&app.backdrop(), q("backdrop_window"));
    select(q("新規ファイル.MDB"));
    click(q("Command1_0"));
    QTest::keyClicks(app.menu().findChild<QLineEdit*>(q("Text3")), q("tanaka"));
    // The queued answer replies yes to the question the creation asks.
    prompter.queueAnswer(true);
    click(q("Command3_0"));

    MainWindow* window = app.mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(app.menu().isVisible());
    // The new tree shows the name as typed, in lower case.
    EXPECT_EQ(window->trees().tree(0).text(q("G_0")), q("tanaka"));
    EXPECT_EQ(window->trees().tree(0).text(q("A01")), q("- -"));
    EXPECT_TRUE(QDir(dataFolder() + q("tanaka写真")).exists());

    window->close(); // by the window frame
    // Events are processed so the menu comes back; the window itself is only deleted with the
    // deferred deletes sent below.
    QApplication::processEvents();
    EXPECT_TRUE(app.menu().isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app.mainWindow(), nullptr);

    select(q("tanaka.mdb"));
    click(q("Command1_0"));
    ASSERT_NE(app.mainWindow(), nullptr);
    // Reopened from the file, the name is held in upper case.
    EXPECT_EQ(state.familyName, q("TANAKA")); // held in upper case, opened as it exists
    EXPECT_EQ(app.mainWindow()->trees().tree(0).text(q("G_0")), q("TANAKA"));
    app.mainWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    select(q("tanaka.mdb"));
    // Yes to the question before deleting.
    prompter.queueAnswer(true);
    click(q("Command1_2"));
    EXPECT_FALSE(QFile::exists(dataFolder() + q("tanaka.mdb")));
    EXPECT_FALSE(QDir(dataFolder() + q("tanaka写真")).exists());
    // The question names the file as selected; the answer says where it went.
    ASSERT_GE(prompter.messages.size(), 2);
    // The second-last message is the question; the last reports where the file went.
    EXPECT_TRUE(prompter.messages[prompter.messages.size() - 2].contains(q("TANAKA.MDB")));
    EXPECT_TRUE(prompter.messages.last().contains(q("ごみ箱に移しました")));
}

TEST_F(AppFlow, FamilyFileThatCannotBeOpenedLeadsBackToTheMenu) {
    QFile broken(dataFolder() + q("kowareta.mdb"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("garbage");
    broken.close();
    // The list is read again so the file written here is offered.
    app.menu().refreshFileList();
    select(q("kowareta.mdb"));
    click(q("Command1_0"));
    EXPECT_EQ(app.mainWindow(), nullptr);
    EXPECT_TRUE(app.menu().isVisible());
    // Exactly one message, naming the file that failed.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].contains(q("kowareta.mdb")));
}

TEST_F(AppFlow, ClosingTheMenuScreenEndsTheProgram) {
    // The spy counts quit requests; closing the menu must raise exactly one.
    QSignalSpy quit(&app, &AppController::quitRequested);
    app.menu().close();
    EXPECT_EQ(quit.count(), 1);
}

} // namespace

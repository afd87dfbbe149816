/*
 * Starts the application through AppController as the program does, with a fake prompter and a
 * fake desktop, and checks the windows, the messages shown and the files on disk. Each test first
 * puts a data folder in AppState, through dataFolderBare or dataFolder, then calls start, with or
 * without a family file. Answers are queued on the prompter before the step that asks, and the
 * prompter keeps every message for the test to look at. Menu tests work the file list with real
 * key presses and mouse clicks.
 */
#include "app/app_controller.h"
#include "support/fake_prompter.h"
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "tree/family_trees.h"
#include "ui/main/main_window.h"
#include "ui/menu/menu_window.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Starts with the data folder the command line chose, as the program does.
class DesktopStart : public ::testing::Test {
protected:
    // Deletes any main window still open; mainWindow() can be null here, and deleting null does
    // nothing.
    void TearDown() override { delete app.mainWindow(); }

    QTemporaryDir root;
    AppState state;
    FakePrompter prompter;
    FakeDesktop desktop;
    // Declared last, because members are built in declaration order and the controller is handed
    // state, prompter and desktop.
    AppController app{state, UiServices{prompter, desktop}};
};

TEST_F(DesktopStart, AFamilyFileGivenOpensAtOnceInItsOwnFolderWithItsNameInTheTitle) {
    TempFamily family;
    family.write(q("佐藤家.mdb"), {{q("A0101"), q("佐藤"), q("𠮷男")}});
    // Cleaned, so it has no trailing slash; photoFolder is still expected with one.
    state.dataFolderBare = QDir::cleanPath(family.folder());
    ASSERT_TRUE(app.start(family.folder() + q("佐藤家.mdb")));

    MainWindow* window = app.mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(app.menu().isVisible());
    EXPECT_EQ(window->windowTitle(), q("佐藤家 — ケイフナ"));
    // The first tree's G_0 cell holds the family name taken from the file name.
    EXPECT_EQ(window->trees().tree(0).text(q("G_0")), q("佐藤家"));
    EXPECT_EQ(state.photoFolder, family.folder() + q("佐藤家写真/"));
    EXPECT_TRUE(prompter.messages.isEmpty());

    window->close();
    EXPECT_TRUE(app.menu().isVisible());
    // The user's folder gets nothing it did not ask for: while the family was open its
    // journal stood beside it, and it went with the family.
    EXPECT_EQ(QDir(family.folder()).entryList(QDir::Files | QDir::NoDotAndDotDot),
              QStringList{q("佐藤家.mdb")});
}

TEST_F(DesktopStart, AGivenFileThatIsMissingOrNoFamilyFileLeavesTheMenuOpenAndSaysSo) {
    TempFamily family;
    family.write(q("other.mdb"), {});
    state.dataFolderBare = QDir::cleanPath(family.folder());
    // start still returns true; the missing file leaves only the menu, with one message naming the
    // file.
    ASSERT_TRUE(app.start(family.folder() + q("nai.mdb")));
    EXPECT_EQ(app.mainWindow(), nullptr);
    EXPECT_TRUE(app.menu().isVisible());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].contains(q("nai.mdb")));
    EXPECT_TRUE(prompter.messages[0].contains(q("見つかりません")));
}

TEST_F(DesktopStart, AFolderThatCannotBeCreatedIsNamedWithTheReasonAndTheDocumentsFolderOffered) {
    // A plain file named blocker makes blocker/DataBase impossible to create, so the start has to
    // offer the documents folder.
    QFile blocker(root.filePath(q("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    state.dataFolderBare = root.filePath(q("blocker/DataBase"));
    const QString documents = root.filePath(q("ドキュメント/ケイフナ"));
    app.menu().setFallbackDataFolder(documents);
    // Yes: the documents folder becomes the data folder, with a trailing slash, and gets the
    // 新規ファイル.MDB template.
    prompter.queueAnswer(true);
    ASSERT_TRUE(app.start());

    ASSERT_EQ(prompter.messages.size(), 1);
    const QString question = prompter.messages[0];
    EXPECT_TRUE(question.contains(root.filePath(q("blocker/DataBase")))) << question.toStdString();
    EXPECT_TRUE(question.contains(q("ファイルがあります"))) << question.toStdString();
    EXPECT_TRUE(question.contains(documents)) << question.toStdString();
    EXPECT_EQ(state.dataFolder, documents + q("/"));
    EXPECT_TRUE(QFile::exists(documents + q("/新規ファイル.MDB")));
    EXPECT_TRUE(app.menu().isVisible());
}

TEST_F(DesktopStart, DecliningTheDocumentsFolderEndsTheStart) {
    QFile blocker(root.filePath(q("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    state.dataFolderBare = root.filePath(q("blocker/DataBase"));
    app.menu().setFallbackDataFolder(root.filePath(q("docs/ケイフナ")));
    // Saying no makes start return false and leaves the offered folder uncreated.
    prompter.queueAnswer(false);
    EXPECT_FALSE(app.start());
    EXPECT_FALSE(QDir(root.filePath(q("docs"))).exists());
}

TEST_F(DesktopStart, MenuKeysEnterAndDoubleClickOpenDeleteAsksFirst) {
    // Set through dataFolder, so the menu lists files under root/DataBase/, where the family is
    // copied next.
    state.dataFolder = root.path();
    ASSERT_TRUE(app.start());
    TempFamily::Person top{q("A0101"), q("田中"), q("一郎")};
    const QString folder = root.path() + q("/DataBase/");
    {
        TempFamily scratch;
        const QString made = scratch.write(q("tanaka.mdb"), {top});
        ASSERT_TRUE(QFile::copy(made, folder + q("tanaka.mdb")));
    }
    // Rereads the folder so the copied file shows up in the list.
    app.menu().refreshFileList();
    auto* list = app.menu().findChild<QListWidget*>(q("File1"));
    ASSERT_NE(list, nullptr);
    const auto item = [&](const QString& name) {
        return list->findItems(name, Qt::MatchExactly).value(0);
    };
    ASSERT_NE(item(q("tanaka.mdb")), nullptr);

    // Enter on the family chosen with the keyboard.
    app.menu().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app.menu()));
    list->setFocus();
    list->setCurrentItem(item(q("tanaka.mdb")));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_NE(app.mainWindow(), nullptr);
    // The family name comes from the file name, upper-cased.
    EXPECT_EQ(state.familyName, q("TANAKA"));
    app.mainWindow()->close();
    // close only posts the window's deletion; delivering DeferredDelete finishes it, so
    // mainWindow() returns null before the next step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(app.mainWindow(), nullptr);

    // A double-click.
    const QPoint at = list->visualItemRect(item(q("tanaka.mdb"))).center();
    // The single click selects the item before the double-click opens it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_NE(app.mainWindow(), nullptr);
    app.mainWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Delete asks, defaulting to No; No keeps the file, Yes deletes it.
    app.menu().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&app.menu()));
    list->setFocus();
    list->setCurrentItem(item(q("tanaka.mdb")));
    // No is queued first, so the first Delete keeps the file; the question names it in upper case.
    prompter.queueAnswer(false);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(QFile::exists(folder + q("tanaka.mdb")));
    ASSERT_FALSE(prompter.questionsDefaultingToNo.isEmpty());
    EXPECT_TRUE(prompter.questionsDefaultingToNo.last().contains(q("TANAKA.MDB")));
    prompter.queueAnswer(true);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_FALSE(QFile::exists(folder + q("tanaka.mdb")));

    // The template opens the new-file panel on Enter; there Delete and Enter on the list do
    // nothing, as the hidden buttons would.
    list->setCurrentItem(item(q("新規ファイル.MDB")));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(app.menu().findChild<QWidget*>(q("Command1_2"))->isVisible());
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(app.mainWindow(), nullptr);
}

} // namespace

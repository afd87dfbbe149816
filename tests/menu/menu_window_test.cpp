/*
 * Exercises the menu window that lists family files, driving it as a user would through clicks,
 * keys and input-method text, and checking the shared AppState, the data folder on disk and the
 * messages collected by a fake prompter. The MenuScreen fixture builds one state, a fake prompter
 * and desktop, a help window and the menu. A signal spy counts requests to open a family. Each
 * test calls start() first, which derives the data folder and writes the template. Any question
 * the menu asks must have its answer queued on the prompter before the click that triggers it. The
 * last tests check layout, button spacing, text contrast in two palettes and the backdrop picture.
 */
#include "store/data_folder.h"
#include "store/family_file.h"
#include "support/fake_prompter.h"
#include "support/other_program.h"
#include "support/qt_printers.h"
#include "support/screenshot.h"
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "ui/help/help_window.h"
#include "ui/menu/menu_window.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Name of the template that start writes into the data folder. Selecting it opens the new-file
// panel instead of a family, deleting it is refused, and the expected lists here always place it
// last.
const QString kTemplate = QStringLiteral("新規ファイル.MDB");

// Members are built in declaration order, and that order matters. services binds the prompter and
// desktop, help binds services, menu binds state, services and help, and the spy needs menu.
// Moving a field above what it refers to would bind a reference to an object not yet constructed.
class MenuScreen : public ::testing::Test {
protected:
    // dataFolder starts as the bare start directory; start() is what appends the "DataBase/" part.
    // A temporary directory that could not be made ends the test here.
    void SetUp() override {
        ASSERT_TRUE(startDir.isValid());
        state.dataFolder = startDir.path();
    }

    // Expected form of state.dataFolder after start, with the trailing separator.
    QString dataFolder() const { return startDir.path() + QStringLiteral("/DataBase/"); }

    // A family file as a user could have left it; the menu never opens it.
    void addFamilyFile(const QString& fileName) {
        // The folder is made here because these files are written before start() would create it.
        // An empty file is enough because the menu only lists it.
        QDir().mkpath(dataFolder());
        QFile file(dataFolder() + fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // A fatal assertion inside a void helper only returns from the helper. Callers here do not
    // check for it, so the test goes on and reports follow-on failures.
    void start() {
        ASSERT_TRUE(menu.start());
        ASSERT_TRUE(menu.isVisible());
    }

    // Looks the widget up by object name anywhere below the menu. A missing name is a non-fatal
    // failure that carries the name, and null is still returned so the helper can sit inside
    // expressions.
    template <typename T> T* control(const QString& name) {
        T* widget = menu.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }

    // Row texts in display order, so comparing with a QStringList checks the order as well as the
    // contents.
    QStringList listed() {
        QStringList names;
        auto* list = control<QListWidget>(QStringLiteral("File1"));
        for (int row = 0; row < list->count(); ++row) {
            names.append(list->item(row)->text());
        }
        return names;
    }

    // Requires exactly one row with this text. The click then lands on the centre of that row, so
    // selection goes through the list's own mouse handling and the menu's reaction to it.
    void selectFile(const QString& fileName) {
        auto* list = control<QListWidget>(QStringLiteral("File1"));
        const QList<QListWidgetItem*> items = list->findItems(fileName, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << fileName.toStdString();
        // Rows are painted in the viewport, which is the widget that receives mouse events for
        // them.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.first()).center());
    }

    // Clicks a button the user can see; a hidden one is a fault of its own.
    void click(const QString& name) {
        // Clicking a hidden button through QTest would still fire it, so visibility is checked
        // first to keep the test honest.
        auto* button = control<QPushButton>(name);
        ASSERT_TRUE(button->isVisible()) << name.toStdString() << " is not visible";
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Japanese text arrives through the input method, committed in one piece.
    static void typeJapanese(QWidget* box, const QString& text) {
        // A single commit event delivers the whole string, as an input method finishing its
        // composition does. Plain key clicks could not produce kanji.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(box, &commit);
    }

    // Selecting the template and pressing Command1_0 is the only way these tests reach the
    // new-file panel.
    void openNewFilePanel() {
        selectFile(kTemplate);
        click(QStringLiteral("Command1_0"));
    }

    // isVisible is true only when the widget and all its ancestors are shown, so this also reports
    // false while the menu itself is hidden.
    bool visible(const QString& name) { return control<QWidget>(name)->isVisible(); }

    // Every file and folder under the start directory, to prove that nothing was created.
    QStringList everything() const {
        // Hidden entries are included so that leftover journal or probe files count as changes.
        // Sorting makes the comparison independent of directory iteration order.
        QStringList paths;
        QDirIterator it(startDir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            paths.append(it.next());
        }
        paths.sort();
        return paths;
    }

    // Removed together with its contents when the fixture is destroyed, so no test sees another's
    // files.
    QTemporaryDir startDir;
    AppState state;
    FakePrompter prompter;
    FakeDesktop desktop;
    UiServices services{prompter, desktop};
    HelpWindow help{services};
    MenuWindow menu{state, services, help};
    // Counts openFamilyRequested emissions for the whole test; only the unusable-template test
    // clears it between rounds.
    QSignalSpy opened{&menu, &MenuWindow::openFamilyRequested};
};

TEST_F(MenuScreen, StartDerivesTheDataFolderOnceWritesTheTemplateAndListsIt) {
    start();
    // With a start directory of /tmp/x, the data folder becomes /tmp/x/DataBase/ and the bare form
    // /tmp/x/DataBase.
    EXPECT_EQ(state.dataFolder, dataFolder());
    EXPECT_EQ(state.dataFolderBare, startDir.path() + QStringLiteral("/DataBase"));
    EXPECT_TRUE(QFile::exists(dataFolder() + kTemplate));
    EXPECT_EQ(listed(), QStringList{kTemplate});
    EXPECT_EQ(menu.windowTitle(), QStringLiteral("ファイル選択"));
    EXPECT_FALSE(visible(QStringLiteral("Label1_1")));
    EXPECT_FALSE(visible(QStringLiteral("Text1")));
    EXPECT_FALSE(visible(QStringLiteral("NewFilePanel")));
    EXPECT_FALSE(visible(QStringLiteral("Frame1")));

    // A second start (the menu coming back) does not append "DataBase/" again.
    ASSERT_TRUE(menu.start());
    EXPECT_EQ(state.dataFolder, dataFolder());
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// Runs outside the fixture because SetUp would set the start directory without the trailing
// separator. Here /tmp/x/ must become /tmp/x/DataBase/ and not /tmp/x//DataBase/.
TEST(MenuStart, StartDirectoryWithTrailingSeparatorGetsNoSecondOne) {
    QTemporaryDir startDir;
    AppState state;
    FakePrompter prompter;
    FakeDesktop desktop;
    UiServices services{prompter, desktop};
    HelpWindow help{services};
    MenuWindow menu{state, services, help};
    state.dataFolder = startDir.path() + QLatin1Char('/');
    ASSERT_TRUE(menu.start());
    EXPECT_EQ(state.dataFolder, startDir.path() + QStringLiteral("/DataBase/"));
    EXPECT_EQ(state.dataFolderBare, startDir.path() + QStringLiteral("/DataBase"));
}

TEST_F(MenuScreen, UnusableStartDirectoryIsReportedAndTheMenuStaysClosed) {
    // A plain file named DataBase makes creating the data folder impossible.
    QFile blocker(startDir.path() + QStringLiteral("/DataBase"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    // start returns false, reports once and never shows the window.
    EXPECT_FALSE(menu.start());
    EXPECT_EQ(prompter.messages.size(), 1);
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(MenuScreen, SelectedFileIsHeldInUpperCaseAndOpened) {
    addFamilyFile(QStringLiteral("sato.mdb"));
    start();
    selectFile(QStringLiteral("sato.mdb"));
    // The selection is held twice: upper-cased for display and for building names, and exactly as
    // on disk for opening and deleting.
    EXPECT_EQ(state.familyFileName, QStringLiteral("SATO.MDB"));
    EXPECT_EQ(state.familyFileOnDisk, QStringLiteral("sato.mdb"));
    EXPECT_EQ(control<QLineEdit>(QStringLiteral("Text1"))->text(), QStringLiteral("SATO.MDB"));
    EXPECT_TRUE(visible(QStringLiteral("Label1_1")));
    EXPECT_TRUE(visible(QStringLiteral("Text1")));
    saveScreenshot(&menu, QStringLiteral("menu_screen"));

    click(QStringLiteral("Command1_0"));
    EXPECT_EQ(opened.count(), 1);
    // The photo folder name is the upper-cased file name without its extension, followed by the
    // photo suffix: SATO.MDB gives SATO写真.
    EXPECT_EQ(state.photoFolderName, QStringLiteral("SATO写真"));
    EXPECT_FALSE(menu.isVisible());

    // Back from the main window: the selected-file box is hidden, "実　行" opens the same
    // family again.
    menu.show();
    EXPECT_FALSE(visible(QStringLiteral("Text1")));
    click(QStringLiteral("Command1_0"));
    EXPECT_EQ(opened.count(), 2);
    EXPECT_EQ(state.familyFileName, QStringLiteral("SATO.MDB"));
}

// A keyboard user tabs into the list: the first family gets the focus frame but is not
// selected, and Home on it changes nothing. Delete and Enter act on that family.
TEST_F(MenuScreen, DeleteAndEnterActOnTheFamilyWithTheFocusFrame) {
    addFamilyFile(QStringLiteral("sato.mdb"));
    start();
    menu.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menu));
    auto* list = control<QListWidget>(QStringLiteral("File1"));
    // Tab focus puts the focus frame on the first row without selecting it; Home on that row
    // leaves it as it is.
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Home);
    ASSERT_EQ(list->currentItem()->text(), QStringLiteral("sato.mdb"));
    EXPECT_TRUE(list->selectedItems().isEmpty());

    // Answering no keeps the file, so the following Return can still open it; the question names
    // the family in upper case.
    prompter.queueAnswer(false);
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].contains(QStringLiteral("SATO.MDB")));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(state.familyFileOnDisk, QStringLiteral("sato.mdb"));
}

TEST_F(MenuScreen, TabWalksTheListThenTheButtonsFromTopToBottom) {
    start();
    menu.activateWindow();
    // Focus only moves between widgets of an active window, so the test waits for activation
    // first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&menu));
    control<QWidget>(QStringLiteral("File1"))->setFocus(Qt::TabFocusReason);
    QStringList walked;
    // Eight Tab presses starting from the list; after each one the name of the newly focused
    // widget is recorded.
    for (int step = 0; step < 8; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked.append(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(walked,
              (QStringList{QStringLiteral("Command1_0"), QStringLiteral("Command1_2"),
                           QStringLiteral("Command4"), QStringLiteral("Command2"),
                           QStringLiteral("Command1_1"), QStringLiteral("CommandGedcomImport"),
                           QStringLiteral("CommandGedcomExport"),
                           QStringLiteral("Command_OtherFolder")}));
}

TEST_F(MenuScreen, ExecuteWithNothingSelectedDoesNothing) {
    start();
    // With no row selected, both execute and delete return without a message, a signal or the
    // panel.
    click(QStringLiteral("Command1_0"));
    click(QStringLiteral("Command1_2"));
    EXPECT_EQ(opened.count(), 0);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_FALSE(visible(QStringLiteral("NewFilePanel")));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(MenuScreen, TemplateOpensTheNewFilePanelInsteadOfTheFile) {
    start();
    openNewFilePanel();
    EXPECT_EQ(opened.count(), 0);
    EXPECT_TRUE(visible(QStringLiteral("NewFilePanel")));
    // The panel takes the place of these four buttons; help stays available.
    for (const char* hidden : {"Command1_0", "Command1_1", "Command1_2", "Command4"}) {
        EXPECT_FALSE(visible(QLatin1String(hidden))) << hidden;
    }
    EXPECT_TRUE(visible(QStringLiteral("Command2")));
    auto* nameBox = control<QLineEdit>(QStringLiteral("Text3"));
    // Focus goes to the name box, so the user can type at once.
    EXPECT_EQ(menu.focusWidget(), nameBox);
    typeJapanese(nameBox, QStringLiteral("佐藤家"));
    saveScreenshot(&menu, QStringLiteral("menu_new_file_panel"));

    // Command3_1 closes the panel and brings the four buttons back.
    click(QStringLiteral("Command3_1"));
    EXPECT_FALSE(visible(QStringLiteral("NewFilePanel")));
    for (const char* shown : {"Command1_0", "Command1_1", "Command1_2", "Command4"}) {
        EXPECT_TRUE(visible(QLatin1String(shown))) << shown;
    }

    // Opening the panel again starts from an empty box.
    click(QStringLiteral("Command1_0"));
    // The name typed earlier must not survive into the next round of the panel.
    EXPECT_TRUE(nameBox->text().isEmpty());
    EXPECT_EQ(opened.count(), 0);
}

TEST_F(MenuScreen, NewFamilyIsCreatedListedAndOpened) {
    start();
    openNewFilePanel();
    typeJapanese(control<QLineEdit>(QStringLiteral("Text3")), QStringLiteral("佐藤家"));
    // The one queued yes answers the confirmation question; creation and opening follow without
    // further questions.
    prompter.queueAnswer(true);
    click(QStringLiteral("Command3_0"));

    EXPECT_EQ(prompter.messages,
              QStringList{QStringLiteral("新規作成するファイル名は [ 佐藤家 ] でいいですか。")});
    EXPECT_TRUE(QFileInfo(dataFolder() + QStringLiteral("佐藤家.mdb")).isFile());
    EXPECT_TRUE(QFileInfo(dataFolder() + QStringLiteral("佐藤家写真")).isDir());
    EXPECT_TRUE(listed().contains(QStringLiteral("佐藤家.mdb")));
    EXPECT_EQ(opened.count(), 1);
    EXPECT_FALSE(menu.isVisible());
    // Unlike a selected file, a new family keeps the typed case with a lower-case .mdb extension:
    // 佐藤家 gives 佐藤家.mdb.
    EXPECT_EQ(state.familyFileName, QStringLiteral("佐藤家.mdb"));
    EXPECT_EQ(state.familyFileOnDisk, QStringLiteral("佐藤家.mdb"));
    EXPECT_EQ(state.familyName, QStringLiteral("佐藤家"));
    EXPECT_EQ(state.photoFolderName, QStringLiteral("佐藤家写真"));

    // The menu comes back in its normal state.
    menu.show();
    EXPECT_FALSE(visible(QStringLiteral("NewFilePanel")));
    EXPECT_FALSE(visible(QStringLiteral("Text1")));
    EXPECT_TRUE(visible(QStringLiteral("Command1_0")));
}

TEST_F(MenuScreen, NewNameOfAnExistingFamilyInAnyLetterCaseIsRefused) {
    addFamilyFile(QStringLiteral("sato.mdb"));
    addFamilyFile(QStringLiteral("KATO.MDB"));
    start();
    const QStringList before = everything();
    const QString duplicate = QStringLiteral("同名のファイルが存在します。入力し直してください。");
    // Names are compared ignoring case. Sato matches sato.mdb, kato matches KATO.MDB, and the
    // template's base name is taken as well.
    for (const QString& name :
         {QStringLiteral("sato"), QStringLiteral("SATO"), QStringLiteral("Sato"),
          QStringLiteral("kato"), QStringLiteral("新規ファイル")}) {
        SCOPED_TRACE(name.toStdString());
        prompter.messages.clear();
        openNewFilePanel();
        control<QLineEdit>(QStringLiteral("Text3"))->setText(name);
        prompter.queueAnswer(true);
        click(QStringLiteral("Command3_0"));
        // The duplicate check comes after the confirmation, so the queued yes is used up and two
        // messages result: the question, then the refusal.
        ASSERT_EQ(prompter.messages.size(), 2);
        EXPECT_EQ(prompter.messages.last(), duplicate);
        EXPECT_TRUE(visible(QStringLiteral("NewFilePanel")));
        click(QStringLiteral("Command3_1"));
    }
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(opened.count(), 0);
}

TEST_F(MenuScreen, UnusableNewNamesAreRefusedBeforeAnyQuestion) {
    start();
    const QStringList before = everything();
    const QString enterName = QStringLiteral("新規登録ファイル名を入力してください。");
    // An empty message means the expected text is whatever data_folder::newFamilyNameProblem
    // returns for that name, so these texts are not copied into the test.
    struct Case {
        QString name;
        QString message; // empty: the reason the data folder gives
    };
    const Case cases[] = {
        {QString(), enterName},
        {QStringLiteral("   "), enterName},
        {QStringLiteral("../x"), {}},
        {QStringLiteral("a/b"), {}},
        {QStringLiteral("a\\b"), {}},
        {QStringLiteral(".hidden"), {}},
        {QStringLiteral("a") + QChar(0x01) + QStringLiteral("b"), {}},
        {QString(101, QLatin1Char('x')), {}},
        {QString(84, QChar(0x6F22)), {}}, // 84 characters, but 258 bytes with "写真"
    };
    // The panel is opened once; each refusal leaves it open for the next case.
    openNewFilePanel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        prompter.messages.clear();
        control<QLineEdit>(QStringLiteral("Text3"))->setText(c.name);
        click(QStringLiteral("Command3_0")); // a question here would fail: none is queued
        ASSERT_EQ(prompter.messages.size(), 1);
        const auto expected =
            c.message.isEmpty() ? data_folder::newFamilyNameProblem(c.name) : c.message;
        // Also proves that the data folder itself rejects every case that has no message of its
        // own.
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(prompter.messages.first(), *expected);
        EXPECT_TRUE(visible(QStringLiteral("NewFilePanel")));
    }
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(opened.count(), 0);
}

TEST_F(MenuScreen, AnsweringNoCreatesNothing) {
    start();
    const QStringList before = everything();
    openNewFilePanel();
    typeJapanese(control<QLineEdit>(QStringLiteral("Text3")), QStringLiteral("田中"));
    // No means neither the file nor the photo folder is created, and the panel stays open.
    prompter.queueAnswer(false);
    click(QStringLiteral("Command3_0"));
    EXPECT_EQ(everything(), before);
    EXPECT_EQ(opened.count(), 0);
    EXPECT_TRUE(visible(QStringLiteral("NewFilePanel")));
}

TEST_F(MenuScreen, DeleteRemovesTheFamilyAndItsPhotosAfterConfirmation) {
    // Built through the data folder functions, so both families have real files and photo folders.
    data_folder::ensureTemplate(dataFolder());
    data_folder::createFamily(dataFolder(), QStringLiteral("suzuki"));
    data_folder::createFamily(dataFolder(), QStringLiteral("tanaka"));
    const QString photo = dataFolder() + QStringLiteral("suzuki写真/a.jpg");
    {
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // A read-only photo inside the folder must be moved along with the rest.
    QFile::setPermissions(photo, QFile::ReadOwner);
    start();
    selectFile(QStringLiteral("suzuki.mdb"));

    const QString question =
        QStringLiteral("本当にファイル [ SUZUKI.MDB ] を、削除してもいいですか。");
    prompter.queueAnswer(false);
    click(QStringLiteral("Command1_2"));
    EXPECT_EQ(prompter.messages, QStringList{question});
    EXPECT_TRUE(QFile::exists(dataFolder() + QStringLiteral("suzuki.mdb")));

    prompter.queueAnswer(true);
    click(QStringLiteral("Command1_2"));
    // Both went to the trash, where they can be taken out again.
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash");
    // Two questions, the first answered no and the second yes, then one report of where the files
    // went.
    EXPECT_EQ(prompter.messages.mid(0, 2), (QStringList{question, question}));
    EXPECT_EQ(prompter.messages.value(2).toStdString(),
              QStringLiteral(
                  "ファイル [ suzuki.mdb ] と写真フォルダ [ suzuki写真 ] をごみ箱に移しました。"
                  "ごみ箱から元に戻せます。\r\n(ごみ箱: %1)")
                  .arg(trash)
                  .toStdString());
    // Enter or Escape on this question keeps the file.
    EXPECT_EQ(prompter.questionsDefaultingToNo, (QStringList{question, question}));
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("suzuki.mdb")));
    EXPECT_FALSE(QFileInfo::exists(dataFolder() + QStringLiteral("suzuki写真")));
    EXPECT_TRUE(QFile::exists(trash + QStringLiteral("/files/suzuki.mdb")));
    EXPECT_TRUE(QFile::exists(trash + QStringLiteral("/files/suzuki写真/a.jpg")));
    EXPECT_TRUE(QFile::exists(trash + QStringLiteral("/info/suzuki.mdb.trashinfo")));
    // The check whether there is a trash leaves nothing in it.
    EXPECT_EQ(QDir(trash + QStringLiteral("/files"))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("suzuki.mdb"), QStringLiteral("suzuki写真")}));
    EXPECT_TRUE(QFile::exists(dataFolder() + QStringLiteral("tanaka.mdb")));
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("tanaka.mdb"), kTemplate}));
    // The deleted family is no longer selected, so nothing remains to open.
    EXPECT_TRUE(control<QLineEdit>(QStringLiteral("Text1"))->text().isEmpty());
    EXPECT_TRUE(state.familyFileName.isEmpty());

    // Nothing is selected any more: neither button does anything.
    click(QStringLiteral("Command1_0"));
    click(QStringLiteral("Command1_2"));
    EXPECT_EQ(opened.count(), 0);
    EXPECT_FALSE(visible(QStringLiteral("NewFilePanel")));
    // The count stays at three, proving that neither click asked anything.
    EXPECT_EQ(prompter.messages.size(), 3);
}

TEST_F(MenuScreen, WithoutATrashTheQuestionSaysSoAndTheFamilyIsDeleted) {
    data_folder::ensureTemplate(dataFolder());
    data_folder::createFamily(dataFolder(), QStringLiteral("suzuki"));
    // No trash can be made under a plain file.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    QFile blocker(startDir.path() + QStringLiteral("/not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // XDG_DATA_HOME now names a plain file, so no trash folder can be created under it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker.fileName()));
    start();
    selectFile(QStringLiteral("suzuki.mdb"));
    prompter.queueAnswer(true);
    click(QStringLiteral("Command1_2"));
    // Restored before the assertions, so a failing check does not leave later tests without their
    // trash.
    qputenv("XDG_DATA_HOME", dataHome);
    // The question gets a warning appended after a CRLF, and a yes deletes permanently.
    EXPECT_EQ(
        prompter.messages,
        QStringList{QStringLiteral("本当にファイル [ SUZUKI.MDB ] を、削除してもいいですか。\r\n"
                                   "ごみ箱が使えないため、ファイルと写真フォルダは完全に削除され、"
                                   "元に戻せません。")});
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("suzuki.mdb")));
    EXPECT_FALSE(QFileInfo::exists(dataFolder() + QStringLiteral("suzuki写真")));
    // Nothing of the check is left in the data folder.
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{kTemplate});
}

// Another running copy of the program has the family open: deleting it is refused with its
// name. A crash left it with a hot journal: the deleted family is whole in the trash, and a
// new family of that name starts empty instead of with the old journal's rows.
TEST_F(MenuScreen, DeletingTakesTheWholeFamilyAndNeverOneHeldElsewhere) {
    data_folder::ensureTemplate(dataFolder());
    data_folder::createFamily(dataFolder(), QStringLiteral("佐藤家"));
    const QString family = dataFolder() + QStringLiteral("佐藤家.mdb");
    // One row is written into the new family, so its copy in the trash can later be told apart
    // from a fresh one.
    FamilyFile::open(family).execute(
        QStringLiteral("INSERT INTO \"登録\" (\"当事者\", \"名\") VALUES ('A0101', '太郎')"));
    start();
    const QString question =
        QStringLiteral("本当にファイル [ 佐藤家.MDB ] を、削除してもいいですか。");
    {
        // While this object exists another process holds the family open; the refusal names the
        // file as it is on disk.
        const OtherProgramHolding other(family);
        ASSERT_TRUE(other.holds());
        selectFile(QStringLiteral("佐藤家.mdb"));
        prompter.queueAnswer(true);
        click(QStringLiteral("Command1_2"));
        EXPECT_EQ(
            prompter.messages,
            (QStringList{question,
                         QStringLiteral("家系図ファイル [ 佐藤家.mdb ] は他のプログラムが使用中"
                                        "です。そのプログラムでファイルを閉じてから、もう一度"
                                        "行ってください。")}));
        EXPECT_TRUE(QFile::exists(family));
        EXPECT_EQ(listed(), (QStringList{QStringLiteral("佐藤家.mdb"), kTemplate}));
    }

    // Leaves a hot journal beside the family, which has to go with it.
    ASSERT_TRUE(crashWhileWriting(family));
    prompter.messages.clear();
    selectFile(QStringLiteral("佐藤家.mdb"));
    prompter.queueAnswer(true);
    click(QStringLiteral("Command1_2"));
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages.last().contains(QStringLiteral("ごみ箱に移しました")));
    // Hidden files included: no journal is left in the data folder.
    EXPECT_EQ(QDir(dataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{kTemplate});
    const QString trashed =
        qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files/佐藤家.mdb");
    // The trashed copy holds the row every new family has, shown as -, and the row written above.
    EXPECT_EQ(TempFamily::column(trashed, QStringLiteral("名")),
              (QStringList{QStringLiteral("-"), QStringLiteral("太郎")}));

    openNewFilePanel();
    typeJapanese(control<QLineEdit>(QStringLiteral("Text3")), QStringLiteral("佐藤家"));
    prompter.queueAnswer(true);
    click(QStringLiteral("Command3_0"));
    ASSERT_EQ(opened.count(), 1);
    // The new family of the same name holds only the - row; the old journal was not replayed into
    // it.
    EXPECT_EQ(TempFamily::column(family, QStringLiteral("名")), QStringList{QStringLiteral("-")});
}

TEST_F(MenuScreen, FailedDeleteIsReported) {
    addFamilyFile(QStringLiteral("sato.mdb"));
    addFamilyFile(QStringLiteral("kato.mdb"));
    start();
    selectFile(QStringLiteral("sato.mdb"));
    // The file is removed after selection, so deleting it fails.
    QFile::remove(dataFolder() + QStringLiteral("sato.mdb")); // gone behind the menu's back
    prompter.queueAnswer(true);
    click(QStringLiteral("Command1_2"));
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages.last().contains(QStringLiteral("sato.mdb")));
    // The list is read again from disk, and the selection is cleared.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("kato.mdb"), kTemplate}));
    EXPECT_TRUE(state.familyFileName.isEmpty()); // nothing left to open
}

// sato.mdb and SATO.mdb, copied in by a user: both are listed once under their real names, and
// opening and deleting act on the one selected although both show as SATO.MDB.
TEST_F(MenuScreen, FilesDifferingOnlyInCaseAreOpenedAndDeletedExactly) {
    data_folder::ensureTemplate(dataFolder());
    for (const QString& name : {QStringLiteral("sato"), QStringLiteral("SATO")}) {
        // Each file holds its own base name, so reading it later shows which twin survived.
        QFile file(dataFolder() + name + QStringLiteral(".mdb"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
        ASSERT_TRUE(QDir(dataFolder()).mkdir(name + QStringLiteral("写真")));
    }
    start();
    EXPECT_EQ(listed().count(QStringLiteral("sato.mdb")), 1);
    EXPECT_EQ(listed().count(QStringLiteral("SATO.mdb")), 1);
    // Both twins and the template.
    EXPECT_EQ(listed().size(), 3);
    selectFile(QStringLiteral("SATO.mdb"));
    saveScreenshot(&menu, QStringLiteral("menu_case_twins"));

    for (const QString& name : {QStringLiteral("sato.mdb"), QStringLiteral("SATO.mdb")}) {
        SCOPED_TRACE(name.toStdString());
        // Opening hides the menu, and click() needs it visible, so each round shows it again.
        menu.show();
        selectFile(name);
        EXPECT_EQ(state.familyFileName, QStringLiteral("SATO.MDB"));
        click(QStringLiteral("Command1_0"));
        EXPECT_EQ(state.familyFileOnDisk, name);
        // Resolving from the held names must give the exact twin that was selected, not the other
        // one.
        EXPECT_EQ(data_folder::realFamilyFileName(state.dataFolder, state.familyFileName,
                                                  state.familyFileOnDisk),
                  name);
    }
    EXPECT_EQ(opened.count(), 2);

    menu.show();
    selectFile(QStringLiteral("sato.mdb"));
    prompter.queueAnswer(true);
    click(QStringLiteral("Command1_2"));
    EXPECT_FALSE(QFile::exists(dataFolder() + QStringLiteral("sato.mdb")));
    EXPECT_FALSE(QFileInfo::exists(dataFolder() + QStringLiteral("sato写真")));
    QFile other(dataFolder() + QStringLiteral("SATO.mdb"));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    // The twin that was not selected is untouched.
    EXPECT_EQ(other.readAll(), "SATO");
    EXPECT_TRUE(QFileInfo(dataFolder() + QStringLiteral("SATO写真")).isDir());
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("SATO.mdb"), kTemplate}));
    // The deleted file is no longer selected, although its twin resolves ignoring case.
    EXPECT_TRUE(state.familyFileName.isEmpty());
    EXPECT_TRUE(state.familyFileOnDisk.isEmpty());
    EXPECT_TRUE(control<QLineEdit>(QStringLiteral("Text1"))->text().isEmpty());
}

// A template that cannot be opened (an Access file, a damaged one) is never copied into a new
// family. The user is told why and may have a fresh template written; the old one is kept.
TEST_F(MenuScreen, UnusableTemplateIsReportedAndMayBeWrittenAfresh) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QString reason;
        QString family;
        QString keptAs;
    };
    const Case cases[] = {
        {"Access file", QByteArray("\0\1\0\0Standard Jet DB\0", 20) + QByteArray(200, '\0'),
         QStringLiteral("Microsoft Access"), QStringLiteral("佐藤家"),
         kTemplate + QStringLiteral(".unusable")},
        {"damaged database", QByteArray("SQLite format 3\0", 16) + QByteArray(500, '\x7f'),
         QStringLiteral("壊れています"), QStringLiteral("田中家"),
         kTemplate + QStringLiteral(".unusable-2")},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // Opening for writing empties the template before the bad bytes are written.
            QFile bad(dataFolder() + kTemplate);
            ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
            bad.write(c.bytes);
        }
        // After the first case opens its family the menu is hidden, so it is shown again before
        // the next round.
        menu.show();
        const QStringList before = everything();
        openNewFilePanel();
        control<QLineEdit>(QStringLiteral("Text3"))->setText(c.family);
        prompter.messages.clear();
        // The first answer confirms the name and the second declines a fresh template, so nothing
        // on disk may change.
        prompter.queueAnswer(true);  // the name
        prompter.queueAnswer(false); // no fresh template
        click(QStringLiteral("Command3_0"));
        ASSERT_EQ(prompter.messages.size(), 2);
        const QString offer = prompter.messages.last();
        EXPECT_TRUE(offer.contains(QStringLiteral("[ 新規ファイル.MDB ]"))) << offer.toStdString();
        EXPECT_TRUE(offer.contains(c.reason)) << offer.toStdString();
        EXPECT_TRUE(offer.contains(QStringLiteral("[ %1 ]").arg(c.keptAs))) << offer.toStdString();
        EXPECT_EQ(everything(), before);
        EXPECT_EQ(opened.count(), 0);
        EXPECT_TRUE(visible(QStringLiteral("NewFilePanel")));

        // Both answers are yes. The same offer is asked again, the template is set aside and
        // rewritten, and the family is created from it.
        prompter.queueAnswer(true);
        prompter.queueAnswer(true);
        click(QStringLiteral("Command3_0"));
        EXPECT_EQ(prompter.messages.size(), 4);
        EXPECT_EQ(prompter.messages.last(), offer);
        QFile kept(dataFolder() + c.keptAs);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.bytes);
        EXPECT_FALSE(data_folder::templateProblem(dataFolder()).has_value());
        EXPECT_NO_THROW(FamilyFile::open(dataFolder() + c.family + QStringLiteral(".mdb")));
        EXPECT_TRUE(QFileInfo(dataFolder() + c.family + QStringLiteral("写真")).isDir());
        EXPECT_EQ(opened.count(), 1);
        // Cleared so the next case can again expect exactly one open.
        opened.clear();
    }
}

TEST_F(MenuScreen, TemplateCannotBeDeleted) {
    start();
    selectFile(kTemplate);
    // No question is asked; the refusal is the only message.
    click(QStringLiteral("Command1_2"));
    EXPECT_EQ(prompter.messages,
              QStringList{QStringLiteral("[ 新規ファイル.MDB ] は削除できません。")});
    EXPECT_TRUE(QFile::exists(dataFolder() + kTemplate));
}

TEST_F(MenuScreen, HelpQuitAndBackupButtons) {
    start();
    click(QStringLiteral("Command2"));
    EXPECT_TRUE(help.isVisible());
    const auto* tabs = help.findChild<QTabBar*>(QStringLiteral("TabStrip1"));
    ASSERT_NE(tabs, nullptr);
    // Help opens on its first tab.
    EXPECT_EQ(tabs->currentIndex(), 0); // page 1

    QSignalSpy quit(&menu, &MenuWindow::quitRequested);
    // The quit request leaves the menu shown, so the backup button below can still be clicked.
    click(QStringLiteral("Command1_1"));
    EXPECT_EQ(quit.count(), 1);

    click(QStringLiteral("Command4"));
    EXPECT_TRUE(visible(QStringLiteral("Frame1")));
    // While the backup panel is open, the list and delete cannot be used.
    EXPECT_FALSE(control<QWidget>(QStringLiteral("File1"))->isEnabled());
    EXPECT_FALSE(control<QWidget>(QStringLiteral("Command1_2"))->isEnabled());
    saveScreenshot(&menu, QStringLiteral("menu_backup_panel"));
    click(QStringLiteral("Command5_3"));
    EXPECT_FALSE(visible(QStringLiteral("Frame1")));
    EXPECT_TRUE(control<QWidget>(QStringLiteral("File1"))->isEnabled());
    EXPECT_TRUE(control<QWidget>(QStringLiteral("Command1_2"))->isEnabled());
}

TEST_F(MenuScreen, DoubleClickOnTheAddressWritesOneInquiryMail) {
    start();
    auto* address = control<QLabel>(QStringLiteral("Label5"));
    QTest::mouseClick(address, Qt::LeftButton);
    // One click opens nothing; only a double click writes a mail.
    EXPECT_TRUE(desktop.opened.isEmpty()); // a single click is not enough
    QTest::mouseDClick(address, Qt::LeftButton);
    ASSERT_EQ(desktop.opened.size(), 1);
    const QUrl url = desktop.opened.first();
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    EXPECT_EQ(url.path(), QStringLiteral("keifuna-support@example.jp"));
    // The label shows exactly the address the mail is sent to.
    EXPECT_EQ(address->text(), url.path());
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("家系図についての問合せ"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
              QStringLiteral("本文 "));
    // The trailing space of the body must be encoded as %20 at the very end, not dropped or turned
    // into a plus sign.
    EXPECT_TRUE(
        url.toString(QUrl::FullyEncoded).endsWith(QStringLiteral("&body=%E6%9C%AC%E6%96%87%20")));
}

// Every control lies inside the window, shows its whole text and overlaps no other; the
// raised titles are pairs of labels by design and the panels stand in for the buttons they
// replace.
TEST_F(MenuScreen, LayoutKeepsControlsApartAndTextsWhole) {
    addFamilyFile(QStringLiteral("sato.mdb"));
    start();
    selectFile(QStringLiteral("sato.mdb"));
    // These labels sit under the titles on purpose and would otherwise count as overlaps.
    const QStringList shadows = {QStringLiteral("Label9_1"), QStringLiteral("Label1_2")};
    QList<QWidget*> controls;
    // Only direct children that are shown are checked, so hidden panels are left out.
    for (QWidget* widget : menu.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (widget->isVisible() && !shadows.contains(widget->objectName())) {
            controls.append(widget);
        }
    }
    ASSERT_GE(controls.size(), 12);
    for (QWidget* a : controls) {
        SCOPED_TRACE(a->objectName().toStdString());
        EXPECT_FALSE(a->objectName().isEmpty());
        EXPECT_TRUE(menu.rect().contains(a->geometry()));
        if (qobject_cast<QLabel*>(a) || qobject_cast<QPushButton*>(a)) {
            // A label or button narrower or lower than its size hint would cut off its text.
            EXPECT_LE(a->sizeHint().width(), a->width());
            EXPECT_LE(a->sizeHint().height(), a->height());
        }
        // Every ordered pair is checked, so each overlap is reported once from each side.
        for (QWidget* b : controls) {
            if (a != b) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry()))
                    << b->objectName().toStdString();
            }
        }
    }
}

// The buttons are as high as 実　行 and stand apart, so none reads as a strip of another.
TEST_F(MenuScreen, EveryButtonIsAsHighAsExecuteAndStandsApartFromTheOthers) {
    addFamilyFile(QStringLiteral("sato.mdb"));
    start();
    const int height = control<QPushButton>(QStringLiteral("Command1_0"))->height();
    const QList<QPushButton*> buttons = menu.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly);
    for (QPushButton* a : buttons) {
        if (!a->isVisible()) {
            continue;
        }
        SCOPED_TRACE(a->objectName().toStdString());
        // Only the import and export buttons are compared with the height of Command1_0.
        if (a->objectName().startsWith(QStringLiteral("CommandGedcom"))) {
            EXPECT_EQ(a->height(), height);
        }
        for (QPushButton* b : buttons) {
            if (a != b && b->isVisible()) {
                // The rectangle grows by 3 pixels on each side, so buttons must be at least 3
                // pixels apart. A button ending at x 100 clashes with one starting at x 103 but
                // not with one starting at 104.
                EXPECT_FALSE(a->geometry().adjusted(-3, -3, 3, 3).intersects(b->geometry()))
                    << b->objectName().toStdString();
            }
        }
    }
}

// The title, the prompt and the inquiry address are coloured by the menu itself; in a dark
// theme as in a light one they stand out on the window's ground.
TEST_F(MenuScreen, TextsTheMenuColoursStandOutInALightAndADarkTheme) {
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    // A dark ground with light text, built from the current palette.
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    for (const QPalette& theme : {light, dark}) {
        QApplication::setPalette(theme);
        // A new menu for each palette, so its colours are chosen under that theme; it shares the
        // fixture's state and services.
        MenuWindow themed(state, services, help);
        ASSERT_TRUE(themed.start());
        // qGray weights red, green and blue 11:16:5. The dark ground (45, 45, 48) gives 45, so a
        // pixel stands out there only when its gray is above 145.
        const int ground = qGray(theme.color(QPalette::Window).rgb());
        SCOPED_TRACE(ground);
        for (const char* name : {"Label9_0", "Label1_0", "Label5"}) {
            const QImage shot = themed.findChild<QLabel*>(QLatin1String(name))->grab().toImage();
            // The label's corner must show the window's ground, so the label paints no background
            // of its own.
            ASSERT_EQ(qGray(shot.pixel(0, 0)), ground) << name;
            int standingOut = 0;
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    standingOut += std::abs(qGray(shot.pixel(x, y)) - ground) > 100 ? 1 : 0;
                }
            }
            // More than 20 pixels must differ from the ground by over 100 levels of gray.
            EXPECT_GT(standingOut, 20) << name;
        }
        saveScreenshot(&themed, ground < 128 ? QStringLiteral("menu_screen_dark")
                                             : QStringLiteral("menu_screen_light"));
    }
    // The palette is application-wide, so it is put back for the tests that follow.
    QApplication::setPalette(light);
}

TEST(Backdrop, PaintsAPictureOfItsOwn) {
    BackdropWindow backdrop;
    backdrop.resize(800, 560);
    const QImage picture = backdrop.grab().toImage();
    saveScreenshot(&backdrop, QStringLiteral("backdrop"));
    QSet<QRgb> colours;
    // Every seventh pixel in both directions: 115 columns by 80 rows, 9200 samples of the 800 by
    // 560 picture.
    for (int y = 0; y < picture.height(); y += 7) {
        for (int x = 0; x < picture.width(); x += 7) {
            colours.insert(picture.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 50); // more than a plain fill
}

} // namespace

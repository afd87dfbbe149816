/*
 * Drives the menu window's backup panel through its widgets to check three tasks: saving the data
 * folder to a chosen folder, restoring it from a backup, and deleting a backup. Each test gets a
 * temporary HOME. It calls start() to write one family with two photos, opens a task, picks a
 * folder with chooseFolder and presses the run button Command5_2. FakePrompter records every
 * message and caption and answers questions from a queue, so a test queues its answers before the
 * click. Snapshots from tree(), taken before and after, show what a refused or failed action left
 * untouched.
 */
#include "support/dark_palette.h"
#include "support/fake_prompter.h"
#include "support/gui_driver.h"
#include "support/other_program.h"
#include "support/screenshot.h"
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "ui/help/help_window.h"
#include "ui/menu/menu_window.h"
#include "ui/shared/prompter.h"
#include "ui/shared/work_progress_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <gtest/gtest.h>
#include <map>

namespace {

// Expected when a restore is aimed at a folder that is not a backup.
const QString kNotABackup =
    QStringLiteral("選択したフォルダはバックアップデーターではありません。再選択してください。");
// Expected when a save is aimed at the data folder, a folder inside it, or the start folder that
// holds it.
const QString kSameFolder = QStringLiteral("データーのある場所と保存先が同一です。"
                                           "保存先には別のディレクトリを選択してください。");

// The message of a finished save or restore, up to its size.
QString finishedStart(const QString& done, const QString& folder) {
    // Only the fixed head of the message is built, because the size that follows varies. With
    // folder /b, the head ends in "フォルダ: [ /b ]\r\n大きさ: ", and the tests then check separately
    // that the text ends in KB.
    return QStringLiteral("%1\r\nフォルダ: [ %2 ]\r\n大きさ: ").arg(done, folder);
}

// Files below a folder with their bytes, folders as "<folder>"; hidden entries included so
// that a leftover work folder shows.
std::map<QString, QByteArray> tree(const QString& folder) {
    // Keys are paths relative to `folder`, such as "佐藤家写真/太郎.jpg"; std::map keeps them sorted, so
    // two snapshots compare with ==.
    std::map<QString, QByteArray> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString relative = QDir(folder).relativeFilePath(info.filePath());
        QFile file(info.filePath());
        // The comma operator opens the file and then yields readAll().
        entries[relative] = info.isDir() ? QByteArray("<folder>")
                                         : (file.open(QIODevice::ReadOnly), file.readAll());
    }
    return entries;
}

QStringList namesIn(const QString& folder) {
    // Lists only the top level, sorted by name, with hidden entries included.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    // Makes the parent folders first; a failed assertion ends only this helper.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The menu screen in a home folder of its own: the program starts in <home>/app, so its data
// folder is <home>/app/DataBase, and the user keeps backups in <home>/backups.
class BackupPanel : public ::testing::Test {
protected:
    void SetUp() override {
        // HOME points at the temporary folder for the whole test, so the folder lists and dialogs
        // start there; TearDown puts the saved value back.
        ASSERT_TRUE(home.isValid());
        oldHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        ASSERT_TRUE(QDir().mkpath(backups()));
    }
    void TearDown() override { qputenv("HOME", oldHome); }

    QString backups() const { return home.path() + "/backups"; }
    // Filled in by menu.start(). The tests expect it to be the start folder's DataBase subfolder,
    // so it is used only after start().
    QString dataFolder() const { return state.dataFolderBare; }

    // Starts the menu in `startFolder` with one family and its photos in the data folder.
    void start(const QString& startFolder) {
        ASSERT_TRUE(QDir().mkpath(startFolder));
        state.dataFolder = startFolder;
        // The data folder is known only once the menu has started, so the files are written
        // afterwards and refreshFileList makes the list show them.
        ASSERT_TRUE(menu.start());
        // Each file has its own size and fill byte, so a snapshot shows which file a later content
        // came from.
        writeFile(dataFolder() + "/佐藤家.mdb", QByteArray(50'000, 's'));
        writeFile(dataFolder() + "/佐藤家写真/太郎.jpg", QByteArray(4'000, 't'));
        writeFile(dataFolder() + "/佐藤家写真/花子.jpg", QByteArray(3'000, 'h'));
        menu.refreshFileList();
    }
    void start() { start(home.path() + "/app"); }

    template <typename T> T* control(const QString& name) {
        // Non-fatal lookup: a missing widget is named in the failure and nullptr comes back.
        T* widget = menu.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name.toStdString();
        return widget;
    }
    bool visible(const QString& name) { return control<QWidget>(name)->isVisible(); }
    QString text(const QString& name) {
        // Labels are tried first, then line edits: the Label10_* controls are labels, and Text4 is
        // the edit that holds the chosen path.
        if (auto* label = menu.findChild<QLabel*>(name)) {
            return label->text();
        }
        return control<QLineEdit>(name)->text();
    }
    QString caption() { return control<QGroupBox>(QStringLiteral("Frame1"))->title(); }
    void click(const QString& name) { gui::clickButton(&menu, name); }

    // "バックアップ処理" on the menu, then one of the task buttons.
    void openTask(const QString& taskButton) {
        // Command4 opens the panel; the task button then fills its labels and shows the folder
        // lists.
        click(QStringLiteral("Command4"));
        click(taskButton);
    }

    // Double-clicks `path` in the folder list, as a user does after opening its parents.
    void chooseFolder(const QString& path) {
        auto* folders = control<QTreeView>(QStringLiteral("Dir1"));
        // The list is a QFileSystemModel, which loads folders asynchronously, so the loop below
        // has to wait.
        auto* model = qobject_cast<QFileSystemModel*>(folders->model());
        ASSERT_NE(model, nullptr);
        // Polls up to 300 times at 10 ms, about three seconds, until the folder has an index and a
        // non-empty on-screen rectangle. If it never does, the double-click and the assertions
        // below fail.
        for (int wait = 0; wait < 300; ++wait) {
            const QModelIndex index = model->index(path);
            folders->scrollTo(index);
            if (index.isValid() && !folders->visualRect(index).isEmpty()) {
                break;
            }
            QTest::qWait(10);
        }
        gui::doubleClickItem(folders, model->index(path));
        // A successful choice puts the path in Text4 and shows the run button.
        ASSERT_EQ(text(QStringLiteral("Text4")), path);
        ASSERT_TRUE(visible(QStringLiteral("Command5_2")));
    }

    // The one backup folder in `folder`.
    QString onlyBackupIn(const QString& folder) {
        const QStringList names = namesIn(folder);
        // Exactly one entry is expected; any other count returns an empty path, so a caller's
        // isEmpty check fails too.
        EXPECT_EQ(names.size(), 1) << names.join(' ').toStdString();
        if (names.size() != 1) {
            return {};
        }
        // The name must carry the prefix and suffix that backup folders get.
        EXPECT_TRUE(names.first().startsWith("DataBase令和") && names.first().endsWith("現在"))
            << names.first().toStdString();
        return folder + "/" + names.first();
    }

    QTemporaryDir home;
    QByteArray oldHome;
    AppState state;
    FakePrompter prompter;
    FakeDesktop desktop;
    UiServices services{prompter, desktop};
    HelpWindow help{services};
    // Built last, from the state, services and help declared above it.
    MenuWindow menu{state, services, help};
};

// Checks the start state, the texts each task shows, the drive list, and that closing and
// reopening the panel resets it.
TEST_F(BackupPanel, OpensWithTheTaskButtonsAndShowsTheTextsOfEachTask) {
    start();
    click(QStringLiteral("Command4"));
    EXPECT_TRUE(visible(QStringLiteral("Frame1")));
    EXPECT_EQ(caption(), QStringLiteral("バックアップ処理"));
    EXPECT_EQ(text(QStringLiteral("Label10_3")), QStringLiteral("データーのバックアップ処理"));
    EXPECT_EQ(text(QStringLiteral("Label10_4")),
              QStringLiteral("データが保存されるフォルダ名は \"DataBase+日付\" です"));
    // Labels are compared exactly, full-width spaces included.
    const std::vector<std::pair<const char*, const char*>> buttons = {
        {"Command5_0", "データーを保存する　　"},
        {"Command5_1", "　　データーの回復　　　（読み出し）"},
        {"Command5_4", "バックアップデーターの削除"},
        {"Command5_3", "戻　る"},
    };
    for (const auto& [name, label] : buttons) {
        EXPECT_TRUE(visible(name)) << name;
        EXPECT_EQ(control<QPushButton>(name)->text(), QString::fromUtf8(label));
    }
    // These stay hidden until a task is chosen.
    for (const char* hidden :
         {"Label10_0", "Label10_1", "Label10_2", "Drive1", "Dir1", "Text4", "Command5_2"}) {
        EXPECT_FALSE(visible(hidden)) << hidden;
    }
    saveScreenshot(&menu, QStringLiteral("backup_panel_start"));

    // One task button with the three texts and the caption it sets.
    struct Task {
        const char* button;
        const char* instruction;
        const char* confirmation;
        const char* heading;
        const char* caption;
    };
    const std::vector<Task> tasks = {
        {"Command5_0", "データーを保存するディレクトリを選択してください。",
         "保存先はここでいいですか。", "データーの保存処理", "データーを保存"},
        {"Command5_1", "ツリーから読出すデーターフォルダ(DataBase)を選択してください。",
         "読み出すデーターはこれでいいですか。", "データーの回復（読み出し）処理",
         "データーを読み出す"},
        {"Command5_4", "ツリーから削除するデーターフォルダ(DataBase)を選択してください。",
         "削除するデーターフォルダはこれでいいですか。", "バックアップデーターの削除処理",
         "バックアップデーターを削除します"},
    };
    for (const Task& task : tasks) {
        SCOPED_TRACE(task.button);
        click(task.button);
        EXPECT_EQ(text("Label10_0"), QString::fromUtf8(task.instruction));
        EXPECT_EQ(text("Label10_1"), QString::fromUtf8(task.confirmation));
        EXPECT_EQ(text("Label10_2"), QStringLiteral("ダブルクリックで選択"));
        EXPECT_EQ(text("Label10_3"), QString::fromUtf8(task.heading));
        EXPECT_EQ(caption(), QString::fromUtf8(task.caption));
        for (const char* shown :
             {"Label10_0", "Label10_1", "Label10_2", "Drive1", "Dir1", "Text4", "Command5_2"}) {
            EXPECT_TRUE(visible(shown)) << shown;
        }
        // The lists go to the home folder; the path is empty, so "実　行" does nothing yet.
        EXPECT_EQ(control<QComboBox>("Drive1")->currentText(), home.path());
        EXPECT_EQ(text("Text4"), QString());
        // Pressed with an empty path, the run button leaves the panel open; the check after the
        // later steps confirms it showed no message.
        click(QStringLiteral("Command5_2"));
        EXPECT_TRUE(visible(QStringLiteral("Frame1")));
    }
    // A real choice, so that the drive change and the new task below have a path to replace.
    chooseFolder(backups());
    saveScreenshot(&menu, QStringLiteral("backup_panel_delete"));

    // Another drive: the folder list shows it and it becomes the chosen folder.
    auto* drives = control<QComboBox>(QStringLiteral("Drive1"));
    drives->setFocus();
    // The next entry in the drive list is the root, and picking it also sets the chosen path.
    QTest::keyClick(drives, Qt::Key_Down);
    EXPECT_EQ(drives->currentText(), QStringLiteral("/"));
    EXPECT_EQ(text("Text4"), QStringLiteral("/"));

    // Choosing a task again starts from the home folder with no path.
    click(QStringLiteral("Command5_0"));
    EXPECT_EQ(drives->currentText(), home.path());
    EXPECT_EQ(text("Text4"), QString());
    // No step so far, the empty runs included, has shown a message.
    EXPECT_TRUE(prompter.messages.isEmpty());

    click(QStringLiteral("Command5_3"));
    EXPECT_FALSE(visible(QStringLiteral("Frame1")));
    EXPECT_TRUE(control<QWidget>(QStringLiteral("File1"))->isEnabled());
    // Opened again, the panel is back in its start state.
    click(QStringLiteral("Command4"));
    EXPECT_EQ(caption(), QStringLiteral("バックアップ処理"));
    EXPECT_FALSE(visible(QStringLiteral("Dir1")));
    EXPECT_FALSE(visible(QStringLiteral("Command5_2")));
}

// Each of the three folders must be refused with the same-folder message, and the home tree must
// not change at all.
TEST_F(BackupPanel, SaveRefusesTheDataFolderItsContentsAndTheStartFolder) {
    start();
    // Written before the snapshot, so the start folder holds more than DataBase and that file is
    // part of what must stay unchanged.
    writeFile(home.path() + "/app/keifuna", "the program");
    const auto before = tree(home.path());
    openTask(QStringLiteral("Command5_0"));
    for (const QString& folder :
         {home.path() + "/app", dataFolder(), dataFolder() + "/佐藤家写真"}) {
        SCOPED_TRACE(folder.toStdString());
        chooseFolder(folder);
        click(QStringLiteral("Command5_2"));
        EXPECT_EQ(prompter.messages, QStringList{kSameFolder});
        // Messages pile up in the prompter, so each case starts from an empty list.
        prompter.messages.clear();
        EXPECT_TRUE(visible(QStringLiteral("Frame1")));
    }
    EXPECT_EQ(tree(home.path()), before);
}

TEST_F(BackupPanel, TheDesktopsFolderDialogChoosesAsTheListsDoWithTheSameChecks) {
    start();
    openTask(QStringLiteral("Command5_0"));
    ASSERT_TRUE(visible(QStringLiteral("Command_Browse")));
    // Cancelled: nothing is chosen, the dialog started at the folder the lists show.
    click(QStringLiteral("Command_Browse"));
    // desktop.folderDialogStarts records where each dialog opened; the first dialog opens at the
    // home folder.
    EXPECT_EQ(desktop.folderDialogStarts, QStringList{QDir::homePath()});
    EXPECT_TRUE(text(QStringLiteral("Text4")).isEmpty());
    // The data folder chosen there is refused as chosen in the lists.
    desktop.chosenFolder = dataFolder() + "/";
    click(QStringLiteral("Command_Browse"));
    EXPECT_EQ(text(QStringLiteral("Text4")), dataFolder());
    click(QStringLiteral("Command5_2"));
    EXPECT_EQ(prompter.messages, QStringList{kSameFolder});
    prompter.messages.clear();
    // Another folder: the backup is made there.
    desktop.chosenFolder = backups();
    click(QStringLiteral("Command_Browse"));
    // The next dialog opens at the folder chosen last, here the data folder.
    EXPECT_EQ(desktop.folderDialogStarts.last(), dataFolder());
    click(QStringLiteral("Command5_2"));
    EXPECT_FALSE(onlyBackupIn(backups()).isEmpty());
}

TEST_F(BackupPanel, SaveThenRestoreBringsBackEveryFileAndKeepsNewerFamilies) {
    start();
    // What the backup should hold: the family and both photos.
    const auto saved = tree(dataFolder());
    openTask(QStringLiteral("Command5_0"));
    chooseFolder(backups());
    click(QStringLiteral("Command5_2"));
    // A finished save closes the panel and enables the family list again.
    EXPECT_FALSE(visible(QStringLiteral("Frame1")));
    EXPECT_TRUE(control<QWidget>(QStringLiteral("File1"))->isEnabled());
    const QString backup = onlyBackupIn(backups());
    EXPECT_EQ(tree(backup), saved);
    // The user is told where the backup is and how large it is.
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.first().startsWith(
        finishedStart(QStringLiteral("データーを保存しました。"), backup)))
        << prompter.messages.first().toStdString();
    EXPECT_TRUE(prompter.messages.first().endsWith(QStringLiteral("KB")))
        << prompter.messages.first().toStdString();
    prompter.messages.clear();

    // After the backup the family changes, loses a photo, and a new family is made.
    writeFile(dataFolder() + "/佐藤家.mdb", "edited");
    ASSERT_TRUE(QFile::remove(dataFolder() + "/佐藤家写真/花子.jpg"));
    writeFile(dataFolder() + "/佐藤家写真/次郎.jpg", "new photo");
    writeFile(dataFolder() + "/鈴木家.mdb", "new family");

    openTask(QStringLiteral("Command5_1"));
    chooseFolder(backup);
    saveScreenshot(&menu, QStringLiteral("backup_panel_restore"));
    prompter.queueAnswer(true); // 佐藤家 is replaced: the user is asked first
    click(QStringLiteral("Command5_2"));
    // Two messages: the replace question and the finished message.
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages.last().startsWith(
        finishedStart(QStringLiteral("データーを読み出しました。"), dataFolder())))
        << prompter.messages.last().toStdString();
    EXPECT_FALSE(visible(QStringLiteral("Frame1")));

    // Files in the backup come back with their saved bytes, so the edit is undone and 花子.jpg
    // returns. 次郎.jpg and 鈴木家.mdb, which the backup lacks, stay.
    auto expected = saved;
    expected["佐藤家写真/次郎.jpg"] = "new photo";
    expected["鈴木家.mdb"] = "new family";
    EXPECT_EQ(tree(dataFolder()), expected);
    // The backup itself is left as it was saved.
    EXPECT_EQ(tree(backup), saved);
    // No hidden work folder remains beside DataBase.
    EXPECT_EQ(namesIn(home.path() + "/app"), QStringList{"DataBase"});
    // The menu lists what the restore brought.
    auto* files = control<QListWidget>(QStringLiteral("File1"));
    EXPECT_EQ(files->findItems(QStringLiteral("鈴木家.mdb"), Qt::MatchExactly).size(), 1);
}

// A question or message of a restore in the program's real message box, light and dark, so
// that its Japanese and its list can be looked at; a question is answered いいえ.
void screenshotBox(QWidget* parent, const QString& text, const QString& caption,
                   const QString& name, bool question) {
    // Runs once with the current palette and once with the dark one, putting the saved palette
    // back after each pass.
    for (const bool dark : {false, true}) {
        const QPalette saved = QApplication::palette();
        if (dark) {
            QApplication::setPalette(darkDesktopPalette());
        }
        // A zero timer fires inside the box's own event loop, once ask or inform has shown the
        // box, and closes it with No or OK so that the call below returns.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            saveScreenshot(box, name + (dark ? QStringLiteral("_dark") : QString()));
            box->button(question ? QMessageBox::No : QMessageBox::Ok)->click();
        });
        if (question) {
            // A question must return false, the No the timer clicked.
            EXPECT_FALSE(MessageBoxPrompter().ask(parent, text, caption, Prompter::Default::No));
        } else {
            MessageBoxPrompter().inform(parent, text, caption);
        }
        QApplication::setPalette(saved);
    }
}

// The families a restore replaces are named before it starts, those changed since the backup
// marked; "いいえ" (the default) changes nothing, "はい" keeps the replaced ones in the trash
// and says so. Without a trash the question says the replaced files cannot come back.
TEST_F(BackupPanel, RestoreNamesTheFamiliesItReplacesAndKeepsThemInTheTrash) {
    start();
    // A trash of this test's own, whatever other tests moved to theirs.
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome.path()));
    // A backup folder made by hand, named the way backups are named.
    const QString backup = backups() + "/DataBase令和8年12月13日午前0時10現在";
    // The backup copies are dated ten days ago.
    const QDateTime saved = QDateTime::currentDateTime().addDays(-10);
    const auto writeAt = [](const QString& path, const QByteArray& bytes, const QDateTime& when) {
        writeFile(path, bytes);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    };
    // 佐藤家 in the data folder, written by start(), is newer than this copy and has other bytes, so
    // the question marks it as changed.
    writeAt(backup + "/佐藤家.mdb", "saved 佐藤家", saved);
    writeFile(backup + "/佐藤家写真/太郎.jpg", "saved photo");
    writeAt(backup + "/田中家.mdb", "a newer 田中家", saved);
    writeAt(backup + "/鈴木家.mdb", "鈴木家 as it is", saved);
    // 田中家 in the data folder is older than its backup copy, so the question names it without a
    // mark.
    writeAt(dataFolder() + "/田中家.mdb", "an older 田中家", saved.addDays(-5));
    // 鈴木家 is newer in the data folder but has the same bytes as the backup, and the question does
    // not name it.
    writeAt(dataFolder() + "/鈴木家.mdb", "鈴木家 as it is", saved.addDays(3));
    const QString question = QStringLiteral(
        "読み出すと、今のデーターフォルダの次の家系図ファイルがバックアップの内容に置き換わり"
        "ます。\r\n・佐藤家.mdb（バックアップの後に変更あり）\r\n・田中家.mdb\r\n\r\n"
        "バックアップの後に変更した家系図は、その変更のない内容に戻ります。\r\n\r\n"
        "置き換える前のファイルは写真フォルダとともにごみ箱に移します。ごみ箱から元に戻せます。"
        "\r\n\r\n読み出してもいいですか。");
    const QString caption = QStringLiteral("読み出しの確認");

    openTask(QStringLiteral("Command5_1"));
    chooseFolder(backup);
    const auto before = tree(home.path());
    // No: the question is recorded with No as its default, the panel stays open and the home tree
    // is unchanged.
    prompter.queueAnswer(false);
    click(QStringLiteral("Command5_2"));
    EXPECT_EQ(prompter.messages, QStringList{question});
    EXPECT_EQ(prompter.captions, QStringList{caption});
    EXPECT_EQ(prompter.questionsDefaultingToNo, QStringList{question});
    EXPECT_TRUE(visible(QStringLiteral("Frame1")));
    EXPECT_EQ(tree(home.path()), before);
    // The same question shown in the real message box, for the screenshots.
    screenshotBox(&menu, question, caption, QStringLiteral("backup_restore_question"), true);

    prompter.messages.clear();
    // The trash the program is expected to use under XDG_DATA_HOME.
    const QString trash = dataHome.path() + QStringLiteral("/Trash");
    prompter.queueAnswer(true);
    click(QStringLiteral("Command5_2"));
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages.last().startsWith(
        finishedStart(QStringLiteral("データーを読み出しました。"), dataFolder())));
    EXPECT_TRUE(prompter.messages.last().endsWith(
        QStringLiteral("\r\n\r\n置き換える前の次の家系図ファイルは、写真フォルダとともにごみ箱に"
                       "移しました。ごみ箱から元に戻せます。\r\n・佐藤家.mdb\r\n・田中家.mdb\r\n"
                       "(ごみ箱: %1)")
            .arg(trash)))
        << prompter.messages.last().toStdString();
    EXPECT_FALSE(visible(QStringLiteral("Frame1")));
    screenshotBox(&menu, prompter.messages.last(), {}, QStringLiteral("backup_restore_done"),
                  false);
    // The replaced families now hold the backup's bytes; 花子.jpg, which the backup lacks, is still
    // in the photo folder.
    const auto data = tree(dataFolder());
    EXPECT_EQ(data.at("佐藤家.mdb"), "saved 佐藤家");
    EXPECT_EQ(data.at("田中家.mdb"), "a newer 田中家");
    EXPECT_EQ(data.at("佐藤家写真/花子.jpg"), QByteArray(3'000, 'h')); // kept, as before
    // The replaced files and the photo folder are in the trash as they were.
    std::map<QString, QByteArray> trashed;
    // A file in the trash reads as its bytes; a folder fails to open and is marked "<folder>".
    for (const QString& name : namesIn(trash + "/files")) {
        QFile file(trash + "/files/" + name);
        trashed[name] = file.open(QIODevice::ReadOnly) ? file.readAll() : "<folder>";
    }
    // The trash holds the former 佐藤家 and 田中家 and the former photo folder; 鈴木家 is not among them.
    EXPECT_EQ(trashed, (std::map<QString, QByteArray>{{"佐藤家.mdb", QByteArray(50'000, 's')},
                                                      {"佐藤家写真", "<folder>"},
                                                      {"田中家.mdb", "an older 田中家"}}));
    // The trashed photo folder holds 太郎.jpg with its former 4,000 bytes.
    EXPECT_EQ(tree(trash + "/files/佐藤家写真").at("太郎.jpg"), QByteArray(4'000, 't'));

    // No trash: the question says so; the answer still decides.
    prompter.messages.clear();
    // 佐藤家 is changed again, so the restore has something to replace.
    writeFile(dataFolder() + "/佐藤家.mdb", "changed again");
    writeFile(home.path() + "/no-trash", "a file where the trash would be");
    // XDG_DATA_HOME now points at a file, so no trash folder can be made under it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + "/no-trash"));
    openTask(QStringLiteral("Command5_1"));
    chooseFolder(backup);
    prompter.queueAnswer(true);
    click(QStringLiteral("Command5_2"));
    // Put back right after the click, before the fatal assertions below can end the test.
    qputenv("XDG_DATA_HOME", oldDataHome);
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages.first().contains(
        QStringLiteral("\r\n\r\nごみ箱が使えないため、置き換える前のファイルは残らず、元に"
                       "戻せません。\r\n\r\n読み出してもいいですか。")))
        << prompter.messages.first().toStdString();
    // The finished message says nothing of a trash.
    EXPECT_FALSE(prompter.messages.last().contains(QStringLiteral("ごみ箱")));
    EXPECT_EQ(tree(dataFolder()).at("佐藤家.mdb"), "saved 佐藤家");
}

TEST_F(BackupPanel, RestoreRefusesFoldersThatAreNoBackupOrHoldTheData) {
    // A start folder below a folder whose name begins with DataBase.
    start(home.path() + "/DataBase保管/app");
    // An .mdb file in a folder whose name is not a backup's, so holding a family file does not by
    // itself make a folder a backup.
    writeFile(backups() + "/佐藤家.mdb", "not in a backup folder");
    const auto before = tree(home.path());
    openTask(QStringLiteral("Command5_1"));
    // The last case begins with DataBase like a backup but holds the current data folder, so a
    // name check alone would accept it.
    const std::vector<std::pair<QString, QString>> cases = {
        {backups(), kNotABackup},
        {dataFolder() + "/佐藤家写真", kNotABackup},
        {dataFolder(), QStringLiteral("選択したフォルダは今のデーターフォルダです。"
                                      "読み出すバックアップデーターを選択してください。")},
        {home.path() + "/DataBase保管",
         QStringLiteral("選択したフォルダには今のデーターフォルダが含まれています。"
                        "読み出すバックアップデーターを選択してください。")},
    };
    for (const auto& [folder, message] : cases) {
        SCOPED_TRACE(folder.toStdString());
        chooseFolder(folder);
        click(QStringLiteral("Command5_2"));
        EXPECT_EQ(prompter.messages, QStringList{message});
        prompter.messages.clear();
        EXPECT_TRUE(visible(QStringLiteral("Frame1")));
    }
    // No refused case may change anything under home.
    EXPECT_EQ(tree(home.path()), before);
}

// The chosen folder goes away before "実　行" (a stick pulled out): the message names it,
// the panel stays, and nothing is half-made.
TEST_F(BackupPanel, FailedCopiesNameThePathKeepThePanelAndLeaveNothingHalfMade) {
    start();
    openTask(QStringLiteral("Command5_0"));
    chooseFolder(backups());
    // After the choice, the chosen folder is replaced by a plain file, so writing into it fails.
    ASSERT_TRUE(QDir(backups()).removeRecursively());
    writeFile(backups(), "a file where the folder was");
    // Taken after the folder was replaced, so anything a failed save left behind would show.
    const auto before = tree(home.path());
    click(QStringLiteral("Command5_2"));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.first().startsWith(
        QStringLiteral("[ %1 ] に書き込めませんでした。").arg(backups())))
        << prompter.messages.first().toStdString();
    EXPECT_TRUE(visible(QStringLiteral("Frame1")));
    // No partly written backup folder remains.
    EXPECT_EQ(tree(home.path()), before);
    prompter.messages.clear();

    // A folder named like a backup, made here and removed after it is chosen.
    const QString gone = home.path() + "/DataBase令和1年05月01日午前9時05現在";
    ASSERT_TRUE(QDir().mkpath(gone));
    click(QStringLiteral("Command5_1")); // the panel is still open
    chooseFolder(gone);
    ASSERT_TRUE(QDir(gone).removeRecursively());
    const auto data = tree(dataFolder());
    click(QStringLiteral("Command5_2"));
    EXPECT_EQ(prompter.messages,
              QStringList{QStringLiteral("フォルダ [ %1 ] が見つかりません。").arg(gone)});
    EXPECT_TRUE(visible(QStringLiteral("Frame1")));
    // The data folder is untouched and no work folder remains beside it.
    EXPECT_EQ(tree(dataFolder()), data);
    EXPECT_EQ(namesIn(home.path() + "/app"), QStringList{"DataBase"});
}

TEST_F(BackupPanel, DeletingABackupAsksFirstAndNeverTouchesTheData) {
    start();
    const QString backup = backups() + "/DataBase令和8年12月13日午前0時10現在";
    writeFile(backup + "/佐藤家.mdb", "saved family");
    writeFile(backup + "/佐藤家写真/太郎.jpg", "saved photo");
    const auto data = tree(dataFolder());
    const QString question = QStringLiteral("〔%1〕を、本当に削除してもいいですか。").arg(backup);

    openTask(QStringLiteral("Command5_4"));
    chooseFolder(backup);
    prompter.queueAnswer(false);
    click(QStringLiteral("Command5_2"));
    EXPECT_EQ(prompter.messages, QStringList{question});
    EXPECT_EQ(prompter.captions, QStringList{QStringLiteral("削除の確認 ")});
    EXPECT_EQ(prompter.questionsDefaultingToNo, QStringList{question});
    EXPECT_TRUE(QFileInfo::exists(backup + "/佐藤家.mdb"));
    // After No, the chosen path is cleared.
    EXPECT_EQ(text(QStringLiteral("Text4")), QString());
    EXPECT_TRUE(visible(QStringLiteral("Frame1")));

    // The data folder, the folder holding it, and a folder inside it are refused unasked.
    prompter.messages.clear();
    // Each folder is refused with a 削除できません message before any question, so no answer is queued.
    for (const QString& folder :
         {dataFolder(), home.path() + "/app", dataFolder() + "/佐藤家写真"}) {
        SCOPED_TRACE(folder.toStdString());
        chooseFolder(folder);
        click(QStringLiteral("Command5_2"));
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_TRUE(prompter.messages.first().contains(QStringLiteral("削除できません")));
        prompter.messages.clear();
    }
    EXPECT_EQ(tree(dataFolder()), data);

    chooseFolder(backup);
    prompter.queueAnswer(true);
    click(QStringLiteral("Command5_2"));
    // Only the backup goes; the folder that held it stays.
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_TRUE(QFileInfo::exists(backups()));
    EXPECT_FALSE(visible(QStringLiteral("Frame1")));
    EXPECT_EQ(tree(dataFolder()), data);
}

TEST_F(BackupPanel, DeletingALargeBackupShowsItsProgressAndCannotBeStopped) {
    start();
    const QString backup = backups() + "/DataBase令和8年12月13日午前0時10現在";
    writeFile(backup + "/佐藤家.mdb", "saved family");
    // 300 photos give the delete enough entries for the progress dialog to appear while it runs.
    for (int i = 0; i < 300; ++i) {
        writeFile(backup + QStringLiteral("/佐藤家写真/%1.jpg").arg(i), "saved photo");
    }
    // Makes the dialog appear at once instead of after its usual delay; the value is static, so it
    // is set back to 500 ms after the click.
    WorkProgressDialog::appearAfter = std::chrono::milliseconds(0);
    QStringList seen;
    QTimer watcher;
    watcher.setInterval(0);
    // Runs on each pass of the event loop while the delete blocks inside click(). Each time it
    // notes the dialog's text, adds " 中止" when the cancel button shows, and presses Escape.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QWidget* dialog = gui::shownWindow(QStringLiteral("WorkProgress"))) {
            const auto* cancel = dialog->findChild<QPushButton*>("WorkProgressCancel");
            seen.append(dialog->findChild<QLabel*>("WorkProgressLabel")->text() +
                        (cancel->isVisible() ? " 中止" : ""));
            QTest::keyClick(dialog, Qt::Key_Escape); // ignored: deleting goes on
        }
    });
    openTask(QStringLiteral("Command5_4"));
    chooseFolder(backup);
    prompter.queueAnswer(true);
    watcher.start();
    click(QStringLiteral("Command5_2"));
    watcher.stop();
    WorkProgressDialog::appearAfter = std::chrono::milliseconds(500);

    ASSERT_FALSE(seen.isEmpty());
    seen.removeDuplicates();
    // Only one text and no " 中止": the cancel button never showed, and Escape did not stop the
    // delete.
    EXPECT_EQ(seen, QStringList{QStringLiteral("バックアップデーターを削除しています。")});
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_FALSE(visible(QStringLiteral("Frame1")));
}

// The photos are kept on another disk and linked into the data folder, as the program shows
// them: the backup holds the photos themselves, and the message says which link it followed.
TEST_F(BackupPanel, SaveHoldsThePhotosOfAFolderLinkedInFromElsewhere) {
    start();
    const QString elsewhere = home.path() + "/other-disk/佐藤家写真";
    ASSERT_TRUE(QDir().mkpath(home.path() + "/other-disk"));
    // The photo folder is moved out, and a symbolic link to it takes its place.
    ASSERT_TRUE(QDir().rename(dataFolder() + "/佐藤家写真", elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, dataFolder() + "/佐藤家写真"));
    openTask(QStringLiteral("Command5_0"));
    chooseFolder(backups());
    click(QStringLiteral("Command5_2"));
    const QString backup = onlyBackupIn(backups());
    // The backup holds a real folder with the same files, not a copy of the link.
    EXPECT_FALSE(QFileInfo(backup + "/佐藤家写真").isSymLink());
    EXPECT_EQ(tree(backup + "/佐藤家写真"), tree(elsewhere));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.first().endsWith(
        QStringLiteral("次のリンクは別の場所のフォルダやファイルを指していたため、リンクではなく"
                       "中身をコピーしました:\r\n佐藤家写真")))
        << prompter.messages.first().toStdString();
}

// A second running copy of the program holds a family, or a crash left one with a hot
// journal: the panel says which family and what to do, stays open, and changes nothing.
TEST_F(BackupPanel, NothingIsCopiedOverOrFromAFamilyThatIsNotWhole) {
    start();
    TempFamily families;
    // A real family file with one person, so that it can be held open and later left with a
    // journal.
    families.write(QStringLiteral("鈴木家.mdb"), {{"A0101", "鈴木", "一郎"}});
    ASSERT_TRUE(QFile::copy(families.folder() + "鈴木家.mdb", dataFolder() + "/鈴木家.mdb"));
    const QString backup = backups() + "/DataBase令和8年12月13日午前0時10現在";
    writeFile(backup + "/鈴木家.mdb", "saved family");
    const QString held =
        QStringLiteral("家系図ファイル [ 鈴木家.mdb ] は他のプログラムが使用中です。そのプログラム"
                       "でファイルを閉じてから、もう一度行ってください。");
    {
        // While `other` exists the file counts as in use; it is released at the end of this block.
        const OtherProgramHolding other(dataFolder() + "/鈴木家.mdb");
        ASSERT_TRUE(other.holds());
        const auto before = tree(home.path());
        click(QStringLiteral("Command4"));
        // Restoring from `backup` and saving into backups() are both refused with the same
        // message.
        for (const auto& [task, folder] :
             {std::pair{"Command5_1", backup}, std::pair{"Command5_0", backups()}}) {
            SCOPED_TRACE(task);
            click(QString::fromLatin1(task));
            chooseFolder(folder);
            click(QStringLiteral("Command5_2"));
            EXPECT_EQ(prompter.messages, QStringList{held});
            prompter.messages.clear();
            EXPECT_TRUE(visible(QStringLiteral("Frame1")));
            EXPECT_EQ(tree(home.path()), before);
        }
    }

    // Leaves the family with a hot journal, as a crash in mid-write would.
    ASSERT_TRUE(crashWhileWriting(dataFolder() + "/鈴木家.mdb"));
    const auto before = tree(home.path());
    // The panel is still open from the block above, so the restore task button can be clicked
    // directly.
    click(QStringLiteral("Command5_1"));
    chooseFolder(backup);
    click(QStringLiteral("Command5_2"));
    EXPECT_EQ(prompter.messages,
              QStringList{QStringLiteral("家系図ファイル [ 鈴木家.mdb ] は書き込みの途中で止まった"
                                         "ままです。先にこのファイルを開いて元に戻してから、"
                                         "読み出しを行ってください。")});
    EXPECT_TRUE(visible(QStringLiteral("Frame1")));
    EXPECT_EQ(tree(home.path()), before);
}

// Backups and restores killed part way left their hidden work folders: the next start and
// the next backup remove the incomplete ones, and the one that holds the only copy of the
// data folder is offered back before a fresh data folder is made.
TEST_F(BackupPanel, WorkFoldersOfKilledCopiesAreRemovedOrPutBack) {
    const QString app = home.path() + "/app";
    // A hidden old- work folder that holds the only copy of the data.
    const QString onlyCopy = app + "/.DataBase.old-0123abcd";
    writeFile(onlyCopy + "/佐藤家.mdb", "the only copy of the family");
    writeFile(onlyCopy + "/新規ファイル.MDB", "template");
    // A hidden copying- work folder holding half a restore, which must be removed.
    writeFile(app + "/.DataBase.copying-89abcdef/佐藤家.mdb", "half a restore");
    // Leaves an unfinished hidden copy in backups, which the next backup must remove.
    ASSERT_TRUE(killWhileCopying(onlyCopy, backups() + "/DataBase令和1年"));
    ASSERT_EQ(namesIn(backups()).size(), 1);
    EXPECT_TRUE(namesIn(backups()).first().startsWith(".DataBase令和1年.copying-"));

    // Yes to putting the only copy back, asked while the menu starts.
    prompter.queueAnswer(true);
    state.dataFolder = app;
    ASSERT_TRUE(menu.start());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(
        prompter.messages.first(),
        QStringLiteral("前回のコピーが途中で止まったため、[ %1 ] のデーターが "
                       "[ .DataBase.old-0123abcd ] に残っています。\r\n元の場所に戻しますか。")
            .arg(dataFolder()));
    prompter.messages.clear();
    // The copying- folder is gone, and the old- folder is DataBase again.
    EXPECT_EQ(namesIn(app), QStringList{"DataBase"});
    EXPECT_EQ(tree(dataFolder())["佐藤家.mdb"], "the only copy of the family");
    EXPECT_EQ(tree(dataFolder())["新規ファイル.MDB"], "template");

    openTask(QStringLiteral("Command5_0"));
    chooseFolder(backups());
    click(QStringLiteral("Command5_2"));
    const QString backup = onlyBackupIn(backups());
    // The new backup matches the data folder, and onlyBackupIn finds only it, so the leftover copy
    // in backups is gone.
    EXPECT_EQ(tree(backup), tree(dataFolder()));
}

} // namespace

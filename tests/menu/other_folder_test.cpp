/*
 * Tests switching the menu's data folder through the other-folder button. The fixture writes one
 * family file into a temporary home folder, points AppState at that folder, gives the menu a
 * DataFolderMemory whose settings file lives in a temporary directory, and starts the menu. Each
 * test sets the folder that FakeDesktop's dialog will return and then clicks the button. It checks
 * the family list, the folder label and its tooltip, AppState's folder fields, what the memory
 * remembers, and the messages FakePrompter collected. Yes/no questions take their answers, in
 * order, from FakePrompter's queue.
 */
#include "store/data_folder_memory.h"
#include "support/fake_prompter.h"
#include "support/other_program.h"
#include "support/screenshot.h"
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "ui/help/help_window.h"
#include "ui/menu/menu_window.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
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

// The menu screen started on a data folder with one family, and a second folder elsewhere
// that the user opens with 「別のフォルダーを開く…」 through the desktop's folder dialog.
class OtherFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The home folder therefore lists this family together with the template entry that the
        // menu adds, as the refusal test expects.
        home.write(q("佐藤家.mdb"), {});
        // dataFolderBare holds the cleaned path without a trailing separator; the first test
        // checks that dataFolder is the same path with "/" added.
        state.dataFolderBare = QDir::cleanPath(home.folder());
        // memory.folder() stays empty until the menu accepts a folder, so the tests read it back
        // to see whether a switch was remembered.
        menu.setFolderMemory(&memory, false);
        ASSERT_TRUE(menu.start());
    }

    // Rows are read in display order, so each expectation checks the order of the entries as well
    // as the entries themselves.
    QStringList listed() {
        QStringList names;
        auto* list = menu.findChild<QListWidget*>(q("File1"));
        for (int row = 0; row < list->count(); ++row) {
            names.append(list->item(row)->text());
        }
        return names;
    }
    // The label's text may be shortened, while its tooltip carries the full path (see the
    // long-path test).
    QLabel* folderLabel() { return menu.findChild<QLabel*>(q("Label_DataFolder")); }

    // The user picks `folder` in the folder dialog (empty: cancels it).
    void openFolder(const QString& folder) {
        // FakeDesktop returns this value from its folder dialog and records the folder the dialog
        // started in.
        desktop.chosenFolder = folder;
        auto* button = menu.findChild<QPushButton*>(q("Command_OtherFolder"));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void selectFirstFamily() {
        auto* list = menu.findChild<QListWidget*>(q("File1"));
        // Choosing row 0 fills state.familyFileName; the first test expects that name to be
        // cleared once another folder is opened.
        list->setCurrentRow(0);
        ASSERT_FALSE(state.familyFileName.isEmpty());
    }

    // Every entry under `folder`, to show that nothing was written there.
    static QStringList everything(const QString& folder) {
        QStringList paths;
        // Hidden entries and subfolders are included and "." and ".." are skipped, so any file the
        // menu creates anywhere below the folder changes the result.
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            paths.append(it.next());
        }
        // Sorting makes a before/after comparison independent of the order in which the iterator
        // visits entries.
        paths.sort();
        return paths;
    }

    // Members are built in declaration order: memory needs settingsDir, services holds prompter
    // and desktop, and the windows need services and help, so this order must be kept.
    TempFamily home;
    QTemporaryDir settingsDir;
    DataFolderMemory memory{settingsDir.filePath(q("keifuna.conf"))};
    AppState state;
    FakePrompter prompter;
    FakeDesktop desktop;
    UiServices services{prompter, desktop};
    HelpWindow help{services};
    MenuWindow menu{state, services, help};
};

TEST_F(OtherFolder, TheFamiliesThereAreListedTheFolderShownAndRemembered) {
    EXPECT_EQ(folderLabel()->toolTip(), QDir::cleanPath(home.folder()));
    TempFamily usb;
    usb.write(q("鈴木家.mdb"), {});
    const QString usbFolder = QDir::cleanPath(usb.folder());
    selectFirstFamily();

    openFolder(usb.folder());
    // The first dialog starts in the home folder; the later dialog (checked below) starts in the
    // folder chosen here, so the dialog always opens on the current data folder.
    EXPECT_EQ(desktop.folderDialogStarts, QStringList{QDir::cleanPath(home.folder())});
    // The template entry comes first and the family found in the new folder follows it.
    EXPECT_EQ(listed(), (QStringList{q("新規ファイル.MDB"), q("鈴木家.mdb")}));
    EXPECT_EQ(state.dataFolderBare, usbFolder);
    EXPECT_EQ(state.dataFolder, usbFolder + q("/"));
    EXPECT_EQ(folderLabel()->toolTip(), usbFolder);
    EXPECT_EQ(memory.folder(), usbFolder);
    // The family chosen in the folder left is no longer the one 実行 would open.
    EXPECT_TRUE(state.familyFileName.isEmpty());
    // The joined messages are streamed only when the expectation fails, so a failure shows what
    // was reported.
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(q(" | ")).toStdString();

    // Cancelling the dialog changes nothing.
    openFolder({});
    EXPECT_EQ(state.dataFolderBare, usbFolder);
    // The cancelled dialog still opened on the current folder, and the data folder stayed as it
    // was.
    EXPECT_EQ(desktop.folderDialogStarts.last(), usbFolder);
}

TEST_F(OtherFolder, AFolderWithoutFamiliesGetsTheTemplateOnlyWhenTheUserSaysSo) {
    QTemporaryDir empty;
    const QStringList before = everything(empty.path());
    // The first answer declines, so the question must be asked once, nothing may be written into
    // the empty folder, and the previous data folder and memory must stay.
    prompter.queueAnswer(false);
    openFolder(empty.path());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].contains(q("家系図ファイルがありません")));
    EXPECT_EQ(everything(empty.path()), before);
    EXPECT_EQ(state.dataFolderBare, QDir::cleanPath(home.folder()));
    EXPECT_TRUE(memory.folder().isEmpty());

    // Accepting the second time switches to the empty folder, whose list then holds only the
    // template entry, and remembers that folder.
    prompter.queueAnswer(true);
    openFolder(empty.path());
    EXPECT_EQ(listed(), QStringList{q("新規ファイル.MDB")});
    EXPECT_EQ(memory.folder(), QDir::cleanPath(empty.path()));
}

TEST_F(OtherFolder, AFolderThatCannotServeIsRefusedWithTheReasonAndTheListStays) {
    QTemporaryDir scratch;
    struct Case {
        const char* what;
        QString folder;
        const char* reason;
    };
    // /proc: a folder where no file can be made, not even by root, as on a medium mounted
    // read-only; a folder that went away between the dialog and the choice (a USB stick
    // pulled out).
    const std::vector<Case> cases = {
        {"read-only", q("/proc"), "書き込めません"},
        {"gone", scratch.filePath(q("抜かれたUSB")), "見つかりません"},
    };
    // Messages are cleared for each case, so each case must produce exactly one message that names
    // both its reason and the refused folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompter.messages.clear();
        openFolder(c.folder);
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_TRUE(prompter.messages[0].contains(q(c.reason)))
            << prompter.messages[0].toStdString();
        EXPECT_TRUE(prompter.messages[0].contains(c.folder)) << prompter.messages[0].toStdString();
        EXPECT_EQ(state.dataFolderBare, QDir::cleanPath(home.folder()));
        // The home folder's list is still shown, which shows that a refused folder leaves the
        // current list alone.
        EXPECT_EQ(listed(), (QStringList{q("佐藤家.mdb"), q("新規ファイル.MDB")}));
        EXPECT_TRUE(memory.folder().isEmpty());
    }
}

TEST_F(OtherFolder, AFamilyAnotherRunningCopyHoldsIsListedAndLeftAlone) {
    TempFamily shared;
    const QString held = shared.write(q("田中家.mdb"), {});
    // While another program holds the file, the test reads the file's bytes and compares them
    // after the folder has been listed, which shows that listing does not write to a held file.
    const OtherProgramHolding other(held);
    ASSERT_TRUE(other.holds());
    QFile file(held);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();

    openFolder(shared.folder());
    // The held family is still listed, and no message is shown for it.
    EXPECT_EQ(listed(), (QStringList{q("新規ファイル.MDB"), q("田中家.mdb")}));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(q(" | ")).toStdString();
}

TEST_F(OtherFolder, ALongPathLosesItsMiddleAndKeepsBothEndsAndTheFullPathInTheTooltip) {
    QTemporaryDir deep;
    const QString folder =
        deep.filePath(q("とても長い名前のフォルダー/さらに長い名前のフォルダー/もっと深い場所/"
                        "家系図を置いている場所"));
    ASSERT_TRUE(QDir().mkpath(folder));
    TempFamily family;
    // TempFamily writes into its own folder, so the written file is copied into the deep folder
    // under the same name.
    QFile::copy(family.write(q("山田家.mdb"), {}), folder + q("/山田家.mdb"));

    openFolder(folder);
    QLabel* label = folderLabel();
    EXPECT_EQ(label->toolTip(), folder);
    // U+2026 is the ellipsis character that replaces the dropped middle of the path.
    EXPECT_TRUE(label->text().contains(QChar(0x2026))) << label->text().toStdString();
    // The start of the path and the folder's own name stay.
    EXPECT_TRUE(label->text().contains(deep.path().left(5))) << label->text().toStdString();
    EXPECT_TRUE(label->text().endsWith(q("置いている場所"))) << label->text().toStdString();
    // A size hint no wider than the label means the shortened text fits without being clipped.
    EXPECT_LE(label->sizeHint().width(), label->width());
    saveScreenshot(&menu, q("menu_other_folder"));
}

TEST_F(OtherFolder, SettingsThatCannotBeWrittenAreReported) {
    // A settings file under /proc cannot be created, so remembering the folder fails.
    DataFolderMemory broken(q("/proc/keifuna.conf"));
    menu.setFolderMemory(&broken, false);
    TempFamily other;
    other.write(q("鈴木家.mdb"), {});
    openFolder(other.folder());
    // The folder switch still takes effect, and the failure to remember it is reported as the only
    // message.
    EXPECT_EQ(state.dataFolderBare, QDir::cleanPath(other.folder()));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].contains(q("記録できませんでした")));
}

} // namespace

#include "app/app_controller.h"
#include "app/command_line.h"
#include "app/data_folder_choice.h"
#include "store/data_folder_memory.h"
#include "support/fake_prompter.h"
#include "tree/app_state.h"
#include "ui/menu/menu_window.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

TEST(StartFolder, TheLauncherUsesTheRememberedFolderWhileItExistsOtherStartsNever) {
    QTemporaryDir root;
    const QString remembered = root.filePath(q("USB/家系図"));
    ASSERT_TRUE(QDir().mkpath(remembered));
    const QString gone = root.filePath(q("外したUSB/家系図"));
    const QString documents = root.filePath(q("Documents"));
    struct Case {
        const char* what;
        QStringList arguments;
        QString remembered;
        QString folder;
        bool rememberOnceInUse;
        QString missing;
    };
    const std::vector<Case> cases = {
        {"first launcher start",
         {q("--from-desktop-menu")},
         {},
         documents + q("/ケイフナ"),
         true,
         {}},
        {"launcher, folder there", {q("--from-desktop-menu")}, remembered, remembered, false, {}},
        {"launcher, folder gone",
         {q("--from-desktop-menu")},
         gone,
         documents + q("/ケイフナ"),
         false,
         gone},
        {"terminal", {}, remembered, root.filePath(q("DataBase")), false, {}},
        {"family file",
         {q("--from-desktop-menu"), root.filePath(q("m/佐藤家.mdb"))},
         remembered,
         root.filePath(q("m")),
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StartFolder start = chooseStartFolder(
            parseCommandLine(QStringList{q("keifuna")} + c.arguments, root.path()), root.path(),
            documents, c.remembered);
        EXPECT_EQ(start.folder, c.folder);
        EXPECT_EQ(start.rememberOnceInUse, c.rememberOnceInUse);
        EXPECT_EQ(start.rememberedButMissing, c.missing);
    }
}

// Starts the program from the launcher as main() does, with the documents folder the desktop
// names today and the settings kept in the test's own file.
struct LauncherStart {
    LauncherStart(const QString& documents, const QString& settingsFile) : memory(settingsFile) {
        const StartFolder start =
            chooseStartFolder(parseCommandLine({q("keifuna"), q("--from-desktop-menu")}, q("/")),
                              q("/"), documents, memory.folder());
        state.dataFolderBare = start.folder;
        app.menu().setFallbackDataFolder(documentsDataFolder(documents));
        app.menu().setFolderMemory(&memory, start.rememberOnceInUse, start.rememberedButMissing);
        started = app.start();
    }
    QStringList listed() {
        QStringList names;
        auto* list = app.menu().findChild<QListWidget*>(q("File1"));
        for (int row = 0; row < list->count(); ++row) {
            names.append(list->item(row)->text());
        }
        return names;
    }

    DataFolderMemory memory;
    AppState state;
    FakePrompter prompter;
    FakeDesktop desktop;
    AppController app{state, UiServices{prompter, desktop}};
    bool started = false;
};

TEST(StartFolder, RenamingTheDocumentsFolderDoesNotHideTheFamiliesAndAMissingFolderIsNamed) {
    QTemporaryDir root;
    const QString settings = root.filePath(q("config/keifuna.conf"));
    const QString japanese = root.filePath(q("ドキュメント"));
    const QString families = japanese + q("/ケイフナ");
    {
        // The first start creates the folder in the documents folder and remembers it.
        LauncherStart first(japanese, settings);
        ASSERT_TRUE(first.started);
        EXPECT_EQ(first.state.dataFolderBare, families);
        EXPECT_EQ(DataFolderMemory(settings).folder(), families);
        EXPECT_TRUE(first.prompter.messages.isEmpty());
    }
    ASSERT_TRUE(QFile::copy(families + q("/新規ファイル.MDB"), families + q("/佐藤家.mdb")));

    // The desktop now calls another folder the documents folder (an English session, a
    // renamed entry in user-dirs.dirs); the families stay where they were.
    const QString english = root.filePath(q("Documents"));
    {
        LauncherStart second(english, settings);
        ASSERT_TRUE(second.started);
        EXPECT_EQ(second.state.dataFolderBare, families);
        EXPECT_TRUE(second.listed().contains(q("佐藤家.mdb")));
        EXPECT_FALSE(QFileInfo::exists(english));
        EXPECT_TRUE(second.prompter.messages.isEmpty());
    }

    // The folder itself is gone (moved, or on a stick taken out): the start says which folder
    // it looked for and which it shows instead, and keeps the remembered one for next time.
    ASSERT_TRUE(QDir().rename(japanese, root.filePath(q("外した"))));
    {
        LauncherStart third(english, settings);
        ASSERT_TRUE(third.started);
        EXPECT_EQ(third.state.dataFolderBare, english + q("/ケイフナ"));
        ASSERT_EQ(third.prompter.messages.size(), 1);
        EXPECT_TRUE(third.prompter.messages[0].contains(families));
        EXPECT_TRUE(third.prompter.messages[0].contains(english + q("/ケイフナ")));
        EXPECT_EQ(DataFolderMemory(settings).folder(), families);
    }
}

} // namespace

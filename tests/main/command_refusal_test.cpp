// Commands of the menus and the side windows that write the family are refused, with the
// reason, while a details table holds unsaved edits or the entry panel is open; nothing is
// asked after the refusal and nothing is written.
#include "support/qt_printers.h"
#include "ui/check/family_check_window.h"
#include "ui/commands/toolbar_commands.h"
#include "ui/duplicates/duplicates_window.h"
#include "window_harness.h"

#include <QTreeWidget>

namespace {

// A0102 names a wife whose row does not name him back (a link to complete); 清 entered twice
// with one birthday (a pair of duplicates).
class CommandRefusal : public WindowHarness {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "一郎");
            insertPerson(file, "A0102", "佐藤", "二郎", q("BA0102_010101"), q("花子"));
            insertPerson(file, "A0103", "佐藤", "清");
            insertPerson(file, "A0104", "佐藤", "清");
            insertPerson(file, "BA0102_01", "先々代", nullptr);
            insertPerson(file, "BA0102_0101", "先代", nullptr);
            insertPerson(file, "BA0102_010101", "鈴木", "花子");
            for (const char* code : {"A0103", "A0104"}) {
                file.execute(q("UPDATE \"登録\" SET \"生年月日\" = ? WHERE \"当事者\" = ?"),
                             {q("1927/3/1"), q(code)});
            }
        });
        // The side windows open before the edit begins: the toolbar refuses while it waits.
        window->findChild<QAction*>(q("Menu_Duplicates"))->trigger();
        duplicates()
            ->findChild<QTreeWidget*>(q("List_Duplicates"))
            ->setCurrentItem(
                duplicates()->findChild<QTreeWidget*>(q("List_Duplicates"))->topLevelItem(0));
        pressToolbar("FamilyCheck");
        ASSERT_TRUE(check()->findChild<QPushButton*>(q("Command_CompleteLinks"))->isVisible());
        window->activateWindow();
    }

    DuplicatesWindow* duplicates() {
        return window->findChild<DuplicatesWindow*>(q("frmDuplicates"));
    }
    FamilyCheckWindow* check() {
        return window->findChild<FamilyCheckWindow*>(q("frmFamilyCheck"));
    }
    // A0101's address typed into the entry panel; the panel stays open unless `close`.
    void typeAddress(bool close) {
        clickNode(0, "A0101");
        doubleClickCell(0, 5, 1);
        ASSERT_TRUE(panel()->isVisible());
        typeField(7, "東京都港区");
        if (close) {
            gui::clickButton(window.get(), q("Command_Input_3"));
            ASSERT_TRUE(saveButtonRed(0));
        }
    }
};

TEST_F(CommandRefusal, WritingCommandsWaitForTheEditsAndTheEntryPanel) {
    struct Command {
        const char* name;
        std::function<void()> give;
    };
    const std::vector<Command> commands = {
        {"変更を書き出す", [&] { window->findChild<QAction*>(q("ExportChanges"))->trigger(); }},
        {"変更を取り込む", [&] { window->findChild<QAction*>(q("ApplyChanges"))->trigger(); }},
        {"共有する", [&] { window->findChild<QAction*>(q("ShareFamily"))->trigger(); }},
        {"同期", [&] { window->findChild<QAction*>(q("SyncNow"))->trigger(); }},
        {"重複をまとめる", [&] { gui::clickButton(duplicates(), q("Command_MergePersons")); }},
        {"連帯者を補う", [&] { gui::clickButton(check(), q("Command_CompleteLinks")); }},
    };
    const QString panelRefusal = q("開いている入力画面を閉じてから、もう一度行ってください。");

    typeAddress(false);
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        prompter.messages.clear();
        command.give();
        EXPECT_EQ(prompter.messages, QStringList{panelRefusal});
    }

    gui::clickButton(window.get(), q("Command_Input_3"));
    ASSERT_TRUE(saveButtonRed(0));
    for (const Command& command : commands) {
        SCOPED_TRACE(command.name);
        prompter.messages.clear();
        command.give();
        EXPECT_EQ(prompter.messages, QStringList{ToolbarCommands::kPendingEditsRefusal});
    }

    // Nothing reached the file: the pair and the one-sided link are as they were.
    EXPECT_EQ(stored("A0104", "名"), q("清"));
    EXPECT_EQ(stored("BA0102_010101", "連帯者(1)"), q("<null>"));
    EXPECT_EQ(stored("A0101", "現住所"), q("<null>"));
}

} // namespace

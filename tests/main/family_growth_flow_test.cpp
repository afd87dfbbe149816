// Growing a family upward and sideways in the main window: 上に親を登録 on the top person and
// 兄弟を登録 on a person below it, from the person menu and from 新規, through the real
// registration screen, entry panel and undo button.
#include "support/qt_printers.h"
#include "support/screenshot.h"
#include "window_harness.h"

#include <QLabel>
#include <QMenu>

namespace {

class FamilyGrowthFlow : public WindowHarness {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            file.execute(q("UPDATE \"登録\" SET \"氏名(姓)\" = '佐藤', \"名\" = '太郎', "
                           "\"連帯者(1)\" = 'BA01_010101', \"連帯者(1)名\" = '春子' "
                           "WHERE \"当事者\" = 'A01'"));
            insertPerson(file, "BA01_01", "先々代", "-");
            insertPerson(file, "BA01_0101", "先代", "-");
            insertPerson(file, "BA01_010101", "田中", "春子", q("A01"), q("太郎"));
            insertPerson(file, "A0101", "佐藤", "一郎", q("BA0101_010101"), q("花子"));
            insertPerson(file, "BA0101_01", "先々代", "-");
            insertPerson(file, "BA0101_0101", "先代", "-");
            insertPerson(file, "BA0101_010101", "山田", "花子", q("A0101"), q("一郎"));
            insertPerson(file, "A0102", "佐藤", "二郎");
            insertPerson(file, "A010101", "佐藤", "健太");
        });
    }

    QAction* menuEntry(const char* command) {
        return window->findChild<QAction*>(q("Menu_") + q(command));
    }
    // Whether the person menu offers the entry, looked at as the menu opens.
    bool offered(const char* command) {
        auto* menu = find<QMenu>(q("Menu_Person"));
        Q_EMIT menu->aboutToShow();
        const bool enabled = menuEntry(command)->isEnabled();
        Q_EMIT menu->aboutToHide();
        return enabled;
    }
    QString placement() { return find<QLabel>(q("Label_New_Below"))->text(); }
    PersonGridModel& entries() { return window->trees().entryTable(); }
    LineageTreeModel& mainTree() { return window->trees().tree(0); }

    // Fills column `column` of the registration table through the entry panel.
    void enterPerson(int column, const char* surname, const char* given) {
        doubleClickEntryCell(1, column);
        ASSERT_TRUE(panel()->isVisible());
        typeField(3, surname);
        typeField(4, given);
        gui::clickButton(window.get(), q("Command_Input_2"));
        ASSERT_FALSE(panel()->isVisible());
    }
};

TEST_F(FamilyGrowthFlow, AParentAboveTheTopPersonWithHisWifeThenUndo) {
    clickNode(0, "A01");
    EXPECT_TRUE(offered("AddParent"));
    EXPECT_TRUE(offered("AddSibling")); // which offers a parent above, on the top person
    const int rowsBefore = window->records()->rowCount();

    menuEntry("AddParent")->trigger();
    ASSERT_TRUE(screen()->isVisible());
    EXPECT_EQ(placement(), q("の親として上に登録します"));
    EXPECT_EQ(screen()->parentName(), state.currentNodeText);
    EXPECT_EQ(entries().text(11, 1), q("A01")); // the code the parent will have
    EXPECT_FALSE(offered("AddParent"));         // the trees wait behind the screen
    enterPerson(1, "佐藤", "源蔵");
    enterPerson(2, "鈴木", "とめ");
    EXPECT_EQ(entries().text(11, 2), q("BA01_010101"));
    saveScreenshot(window.get(), q("parent_above_registration"));
    gui::clickButton(window.get(), q("Command_New_0"));

    EXPECT_FALSE(screen()->isVisible());
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(q("\n")).toStdString();
    EXPECT_EQ(window->records()->rowCount(), rowsBefore + 4);
    const struct {
        const char* code;
        const char* column;
        const char* value;
    } expected[] = {
        {"A01", "名", "源蔵"},
        {"A01", "連帯者(1)", "BA01_010101"},
        {"BA01_010101", "名", "とめ"},
        {"BA01_010101", "連帯者(1)", "A01"},
        {"BA01_01", "氏名(姓)", "先々代"},
        {"A0101", "名", "太郎"},
        {"A0101", "連帯者(1)", "BA0101_010101"},
        {"BA0101_010101", "名", "春子"},
        {"BA0101_010101", "連帯者(1)", "A0101"},
        {"A010101", "名", "一郎"},
        {"BA010101_010101", "連帯者(1)", "A010101"},
        {"A01010101", "名", "健太"},
    };
    for (const auto& [code, column, value] : expected) {
        EXPECT_EQ(stored(code, column), q(value)) << code << " " << column;
    }

    // The trees show the new top; the selection stayed on the person it was on.
    EXPECT_EQ(mainTree().childKeys(q("G_0")), QStringList{q("A01")});
    EXPECT_TRUE(mainTree().text(q("A01")).startsWith(q("佐藤 源蔵/とめ")));
    EXPECT_EQ(mainTree().childKeys(q("A01")), QStringList{q("A0101")});
    EXPECT_EQ(mainTree().childKeys(q("A0101")), QStringList({q("A010101"), q("A010102")}));
    EXPECT_EQ(state.currentCode, q("A0101"));
    EXPECT_EQ(details(0).text(2, 1), q("太郎"));
    EXPECT_EQ(details(0).text(2, 2), q("春子"));
    EXPECT_EQ(mainTree().keyAt(treeView(0)->currentIndex()), q("A0101"));
    EXPECT_TRUE(treeView(0)->isEnabled());
    EXPECT_FALSE(saveButtonRed(0));
    saveScreenshot(window.get(), q("parent_above_done"));

    pressToolbar("Undo");
    EXPECT_EQ(window->records()->rowCount(), rowsBefore);
    EXPECT_EQ(stored("A01", "名"), q("太郎"));
    EXPECT_EQ(stored("A0101", "名"), q("一郎"));
    EXPECT_EQ(stored("A0101", "連帯者(1)"), q("BA0101_010101"));
    EXPECT_EQ(stored("BA010101_010101", "名"), q("<absent>"));
    EXPECT_EQ(mainTree().childKeys(q("A01")), QStringList({q("A0101"), q("A0102")}));
    EXPECT_EQ(state.currentCode, q("A01"));
    EXPECT_EQ(details(0).text(2, 1), q("太郎"));
}

TEST_F(FamilyGrowthFlow, NewOnTheTopPersonOffersAParentAboveWhenNotBelow) {
    clickNode(0, "A01");
    const QString name = state.currentNodeText;
    prompter.queueAnswer(false); // not below
    prompter.queueAnswer(true);  // above
    pressToolbar("New");
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(prompter.messages[0], q("[%1] の下に登録しますか。").arg(name));
    EXPECT_TRUE(prompter.messages[1].startsWith(q("[%1] の上に親を登録しますか。").arg(name)));
    EXPECT_EQ(prompter.questionsDefaultingToNo.size(), 2);
    ASSERT_TRUE(screen()->isVisible());
    EXPECT_EQ(placement(), q("の親として上に登録します"));

    // 戻る: nothing written, and the next 新規 below shows the screen as it was.
    const int rows = window->records()->rowCount();
    gui::clickButton(window.get(), q("Command_New_1"));
    EXPECT_EQ(window->records()->rowCount(), rows);
    prompter.queueAnswer(true);
    pressToolbar("New");
    ASSERT_TRUE(screen()->isVisible());
    EXPECT_EQ(placement(), q("の下に登録します"));
    EXPECT_EQ(entries().text(11, 1), q("A0103"));
    gui::clickButton(window.get(), q("Command_New_1"));

    // Below a person who is not the top, いいえ is the end of it.
    clickNode(0, "A0101");
    prompter.queueAnswer(false);
    pressToolbar("New");
    EXPECT_EQ(prompter.messages.size(), 4);
    EXPECT_FALSE(screen()->isVisible());
}

TEST_F(FamilyGrowthFlow, ASiblingFromTheMenuIsANewLastChildOfTheParent) {
    clickNode(0, "A0101");
    EXPECT_FALSE(offered("AddParent"));
    EXPECT_TRUE(offered("AddSibling"));
    menuEntry("AddSibling")->trigger();
    ASSERT_TRUE(screen()->isVisible());
    EXPECT_EQ(placement(), q("の下に登録します"));
    EXPECT_EQ(screen()->parentName(), mainTree().text(q("A01")));
    EXPECT_EQ(entries().text(11, 1), q("A0103"));
    enterPerson(1, "佐藤", "三郎");
    saveScreenshot(window.get(), q("sibling_registration"));
    gui::clickButton(window.get(), q("Command_New_0"));

    EXPECT_EQ(stored("A0103", "名"), q("三郎"));
    EXPECT_EQ(stored("A0101", "連帯者(1)"), q("BA0101_010101")); // the person is as he was
    EXPECT_EQ(mainTree().childKeys(q("A01")), QStringList({q("A0101"), q("A0102"), q("A0103")}));
    EXPECT_EQ(state.currentCode, q("A0103"));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(FamilyGrowthFlow, RefusalsAreToldAndWriteNothing) {
    const int rows = window->records()->rowCount();
    // A sibling of the top person: a parent above is offered instead.
    clickNode(0, "A01");
    prompter.queueAnswer(false);
    menuEntry("AddSibling")->trigger();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].contains(q("兄弟を登録できません")));
    EXPECT_TRUE(prompter.messages[0].contains(q("上に親を登録しますか")));
    EXPECT_FALSE(screen()->isVisible());

    // A family with a second top person cannot grow upward; told before anything is typed.
    {
        Records& records = *window->records();
        Records::Transaction transaction(records);
        records.addNew();
        records.setField(Column::Code, q("A02"));
        records.setField(Column::Surname, q("別"));
        records.update();
        transaction.commit();
    }
    menuEntry("AddParent")->trigger();
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages[1].contains(q("最上位の人が 2 人")))
        << prompter.messages[1].toStdString();
    EXPECT_FALSE(screen()->isVisible());
    EXPECT_EQ(window->records()->rowCount(), rows + 1);
    EXPECT_EQ(stored("A0101", "名"), q("一郎"));
}

} // namespace

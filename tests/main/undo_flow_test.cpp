/*
 * Tests of undo and redo as the user reaches them: the toolbar's Undo and Redo actions, Ctrl+Z,
 * Ctrl+Y and Ctrl+Shift+Z. Each fixture writes a small family. The tests compare full dumps of the
 * stored rows, A01's children in the main tree, the program's selection and the tooltips that name
 * each step. They also cover refusals while edits are pending or the reorder panel is open,
 * history ending when the family is reopened, the repair done on opening, the format of step
 * labels, and views that follow persons whose codes an undo changes.
 */
#include "store/lineage_codes.h"
#include "support/screenshot.h"
#include "tree/grid_rows.h"
#include "ui/commands/toolbar_commands.h"
#include "ui/commands/undo_controller.h"
#include "window_harness.h"

#include <QAction>
#include <QTableWidget>
#include <functional>

namespace {

// A01 with four sons; the third with a wife and a son of his own.
class UndoFlow : public WindowHarness {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "一郎");
            insertPerson(file, "A0102", "佐藤", "二郎");
            // 三郎's wife is named on his row and names him back on hers, so deleting or renumbering
            // him moves her family too.
            insertPerson(file, "A0103", "佐藤", "三郎", q("BA0103_010101"), q("桜"));
            insertPerson(file, "A010301", "佐藤", "孫");
            insertPerson(file, "A0104", "佐藤", "四郎");
            insertPerson(file, "BA0103_01", "先々代", nullptr);
            insertPerson(file, "BA0103_0101", "先代", nullptr);
            insertPerson(file, "BA0103_010101", "佐藤", "桜", q("A0103"), q("三郎"), {}, {},
                         q("山田"));
        });
    }

    QAction* action(const char* name) {
        // Looks the action up by object name among the children of the toolbar `tbToolBar`.
        auto* action = find<MainToolBar>(q("tbToolBar"))->findChild<QAction*>(q(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }
    // Sent to the main window, so the shortcuts resolve as if the user had typed them there.
    void press(const QKeySequence& keys) { QTest::keySequence(window.get(), keys); }
    // Every row as the window's cursor holds it, in table order.
    QStringList rows() {
        Records& records = *window->records();
        // Reopens the records from the table source on every call, so the dump reflects what is
        // stored at that moment.
        records.openRecords(Records::kTableSource);
        QStringList all;
        for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
            QStringList values;
            for (int c = 0; c < kColumnCount; ++c) {
                const QVariant value = records.field(static_cast<Column>(c));
                // Nulls print as "<null>", so a null column is not mistaken for an empty string; a
                // row with no given name then reads "…|<null>|…".
                values.append(value.isNull() ? q("<null>") : value.toString());
            }
            all.append(values.join(q("|")));
        }
        return all;
    }
    QStringList sons() { return window->trees().tree(0).childKeys(q("A01")); }
};

TEST_F(UndoFlow, CtrlZBringsADeletedPersonBackAndCtrlYDeletesHimAgain) {
    EXPECT_FALSE(action("Undo")->isEnabled());
    EXPECT_FALSE(action("Redo")->isEnabled());
    EXPECT_EQ(action("Undo")->toolTip(), q("元に戻す"));
    const QStringList before = rows();

    clickNode(0, "A0103");
    prompter.queueAnswer(true);
    pressToolbar("Dele");
    // Deleting A0103 moves A0104 up into A0103, so three sons remain.
    ASSERT_EQ(sons(), QStringList({"A0101", "A0102", "A0103"}));
    const QStringList after = rows();
    EXPECT_TRUE(action("Undo")->isEnabled());
    EXPECT_EQ(action("Undo")->toolTip(), q("元に戻す: 削除 佐藤 三郎"));

    press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Undo must give back every row exactly, renumbering included, and A0103's own son returns
    // with him.
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(sons(), QStringList({"A0101", "A0102", "A0103", "A0104"}));
    EXPECT_EQ(window->trees().tree(0).childKeys(q("A0103")), QStringList({"A010301"}));
    // The person the deletion was about is selected again, with his wife in the table.
    EXPECT_EQ(state.currentCode, q("A0103"));
    EXPECT_EQ(details(0).text(grid_row::kGivenName, 1), q("三郎"));
    EXPECT_EQ(details(0).text(grid_row::kGivenName, grid_row::spouseColumn(1)), q("桜"));
    EXPECT_FALSE(action("Undo")->isEnabled());
    // After the undo, the step label moves from the Undo tooltip to the Redo one.
    EXPECT_EQ(action("Redo")->toolTip(), q("やり直し: 削除 佐藤 三郎"));
    saveScreenshot(window.get(), QStringLiteral("undo_after_deletion"));

    press(QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_EQ(rows(), after);
    EXPECT_EQ(sons(), QStringList({"A0101", "A0102", "A0103"}));
    // The person above stands in for the deleted one; his code now names his brother.
    EXPECT_EQ(state.currentCode, q("A01"));

    QTest::mouseClick(find<MainToolBar>(q("tbToolBar"))->widgetForAction(action("Undo")),
                      Qt::LeftButton);
    EXPECT_EQ(rows(), before);
    // Ctrl+Shift+Z redoes the step just as Ctrl+Y does.
    press(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_EQ(rows(), after);
    // The whole sequence of undos and redos, by button and by keys, adds no message beyond a
    // single one.
    EXPECT_TRUE(prompter.messages.size() == 1) << prompter.messages.join(q("\n")).toStdString();
}

TEST_F(UndoFlow, UndoWaitsForPendingEditsAndThenTakesTheSaveBack) {
    clickNode(0, "A0101");
    // Cell (5, 1) opens the entry panel on field 7. Command_Input_3 applies the typed value to the
    // table, and Command4_0 saves it to the file.
    doubleClickCell(0, 5, 1);
    typeField(7, "東京都港区");
    gui::clickButton(window.get(), q("Command_Input_3"));
    gui::clickButton(window.get(), q("Command4_0"));
    ASSERT_EQ(stored("A0101", "現住所"), q("東京都港区"));
    EXPECT_EQ(action("Undo")->toolTip(), q("元に戻す: 上書登録 佐藤 一郎"));

    doubleClickCell(0, 5, 1);
    typeField(7, "大阪府");
    gui::clickButton(window.get(), q("Command_Input_3"));
    // A second edit is applied but not yet saved, which the red save button shows.
    ASSERT_TRUE(saveButtonRed(0));
    // The undo is refused with the toolbar's pending-edits message, leaving both the file and the
    // pending edit untouched.
    press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(prompter.messages.last(), ToolbarCommands::kPendingEditsRefusal);
    EXPECT_EQ(stored("A0101", "現住所"), q("東京都港区"));
    EXPECT_TRUE(saveButtonRed(0));

    gui::clickButton(window.get(), q("Command4_0"));
    ASSERT_EQ(stored("A0101", "現住所"), q("大阪府"));
    // Once the second edit is saved, two undos are needed: the first returns the address to 東京都港区,
    // the second to null.
    press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(stored("A0101", "現住所"), q("<null>"));
    EXPECT_EQ(details(0).text(grid_row::kAddress, 1), QString());
    EXPECT_EQ(state.currentCode, q("A0101"));
}

TEST_F(UndoFlow, UndoWaitsForAnOpenReorderPanel) {
    clickNode(0, "A0102");
    prompter.queueAnswer(true);
    pressToolbar("Dele");
    const QStringList after = rows();
    // Right-clicking A01 opens the reorder panel for its sons.
    clickNode(0, "A01", true); // the reorder panel for A01's sons
    ASSERT_TRUE(find<QWidget>(q("Frame_Narabi"))->isVisible());
    // An open reorder panel refuses the undo, so the rows stay as they were after the deletion and
    // Undo remains enabled.
    press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(prompter.messages.last(),
              q("開いている入力画面を閉じてから、元に戻す・やり直しをしてください。"));
    EXPECT_EQ(rows(), after);
    EXPECT_TRUE(action("Undo")->isEnabled());
}

TEST_F(UndoFlow, ClosingTheFamilyEndsItsHistory) {
    clickNode(0, "A0102");
    prompter.queueAnswer(true);
    pressToolbar("Dele");
    ASSERT_TRUE(action("Undo")->isEnabled());
    // Reopening the family clears the history, but the deletion stays in the file.
    window->reopenFamily();
    EXPECT_FALSE(action("Undo")->isEnabled());
    EXPECT_EQ(sons(), QStringList({"A0101", "A0102", "A0103"}));
}

} // namespace

namespace {

// Writes that nobody asked for: opening a family that needs mending, and showing the tree
// after a name was emptied.
class UnaskedWrites : public WindowHarness {};

TEST_F(UnaskedWrites, EmptyingANameKeepsTheRedoOfALaterStep) {
    openFamily([](FamilyFile& file) {
        insertPerson(file, "A0101", "佐藤", "一郎");
        insertPerson(file, "A0102", "佐藤", "二郎");
    });
    auto* toolbar = find<MainToolBar>(q("tbToolBar"));
    QAction* redo = toolbar->findChild<QAction*>(q("Redo"));
    clickNode(0, "A0101");
    doubleClickCell(0, grid_row::kSurname, 1);
    // The surname is emptied through the entry panel and then saved.
    typeField(EntryPanel::kSurnameField, "");
    gui::clickButton(window.get(), q("Command_Input_3"));
    gui::clickButton(window.get(), q("Command4_0"));
    // The save itself puts the placeholder in: the file never holds an empty main name.
    EXPECT_EQ(stored("A0101", "氏名(姓)"), q("-"));
    clickNode(0, "A0102");
    prompter.queueAnswer(true);
    pressToolbar("Dele");
    ASSERT_FALSE(window->trees().tree(0).contains(q("A0102")));

    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Undoing the later deletion must not be blocked or replaced by anything the display of the
    // "-" name writes.
    EXPECT_TRUE(window->trees().tree(0).contains(q("A0102")));
    EXPECT_EQ(stored("A0101", "氏名(姓)"), q("-"));
    // Redo is still offered after that undo, so nothing written in between cleared it.
    ASSERT_TRUE(redo->isEnabled());
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_FALSE(window->trees().tree(0).contains(q("A0102")));
    // Taking the save back restores the name it emptied, not an empty one.
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(stored("A0101", "氏名(姓)"), q("佐藤"));
}

TEST_F(UnaskedWrites, TheRepairOnOpeningIsNoUndoStep) {
    openFamily([](FamilyFile& file) {
        insertPerson(file, "A0101", "佐藤", "一郎");
        // The "chek" prefixed codes and the row without names are what opening repairs. The one
        // message asserted below is the notice of that repair.
        insertPerson(file, "chekA0102", "佐藤", "二郎");
        insertPerson(file, "chekA010201", "佐藤", "孫");
        insertPerson(file, "A0103", nullptr, nullptr);
    });
    ASSERT_EQ(prompter.messages.size(), 1);
    auto* toolbar = find<MainToolBar>(q("tbToolBar"));
    // The repair leaves nothing to undo, and Ctrl+Z changes none of it.
    EXPECT_FALSE(toolbar->findChild<QAction*>(q("Undo"))->isEnabled());
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(window->trees().tree(0).childKeys(q("A01")),
              QStringList({"A0101", "A0102", "A0103"}));
    EXPECT_EQ(window->trees().tree(0).childKeys(q("A0102")), QStringList({"A010201"}));
    // The row written with no names comes back with "-" as its given name.
    EXPECT_EQ(stored("A0103", "名"), q("-"));
    window.reset();
    // After the window closes, the file holds no code containing "chek", so the repair was written
    // to the file.
    EXPECT_EQ(TempFamily::column(path, q("当事者")).filter(q("chek")), QStringList());
}

} // namespace

namespace {

TEST(UndoStepLabel, NamesNotGivenLeaveNoGap) {
    const struct {
        const char* surname;
        const char* given;
        // A surname or given name that is empty or only spaces adds nothing. The others are
        // trimmed and joined with single spaces, so " " and "一郎 " give "削除 一郎".
        const char* label;
    } cases[] = {
        {"佐藤", "一郎", "削除 佐藤 一郎"}, {"", "一郎", "削除 一郎"},
        {"佐藤", "", "削除 佐藤"},          {"", "", "削除"},
        {" ", "一郎 ", "削除 一郎"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UndoController::stepLabel(q("削除"), q(c.surname), q(c.given)), q(c.label))
            << c.surname << "/" << c.given;
    }
}

} // namespace

namespace {

// An undo that gives codes back to other persons: the trees and tables keep showing the
// persons they showed, not whoever holds their codes now.
TEST_F(UndoFlow, ViewsFollowThePersonsThroughAnUndoOfRenumbering) {
    clickNode(0, "A0103");
    // The wife's own family in the lower tree.
    doubleClickCell(0, grid_row::kFamilyCell, grid_row::spouseColumn(1));
    ASSERT_TRUE(window->trees().tree(1).contains(q("BA0103_010101")));
    clickNode(0, "A0102");
    prompter.queueAnswer(true);
    // Deleting A0102 moves 三郎 to A0102, and his wife's family codes follow, from BA0103_ to
    // BA0102_.
    pressToolbar("Dele");
    // The younger brothers moved up: 三郎 is A0102 and his wife's family went with him.
    ASSERT_EQ(stored("A0102", "名"), q("三郎"));
    ASSERT_TRUE(window->trees().tree(1).contains(q("BA0102_010101")));
    ASSERT_EQ(details(1).text(grid_row::kGivenName, 1), q("桜"));

    // The undo gives the codes back, and the lower tree and its table follow 桜 to BA0103_010101
    // instead of showing whoever now holds BA0102_.
    press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    ASSERT_EQ(stored("A0103", "名"), q("三郎"));
    EXPECT_TRUE(window->trees().tree(1).contains(q("BA0103_010101")));
    EXPECT_FALSE(window->trees().tree(1).contains(q("BA0102_010101")));
    EXPECT_EQ(details(1).text(grid_row::kCode, 1), q("BA0103_010101"));
    EXPECT_EQ(details(1).text(grid_row::kGivenName, 1), q("桜"));

    press(QKeySequence(Qt::CTRL | Qt::Key_Y));
    EXPECT_TRUE(window->trees().tree(1).contains(q("BA0102_010101")));
    EXPECT_EQ(details(1).text(grid_row::kGivenName, 1), q("桜"));
}

} // namespace

namespace {

// 一郎 with two children, 京子 married to 田中 誠, 次郎 married to 恵子: a deletion or a
// reorder among the three moves whole branches and spouses' families, and its undo moves
// them back.
class SatoUndo : public WindowHarness {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "一郎");
            insertPerson(file, "A010101", "佐藤", "健太");
            insertPerson(file, "A010102", "佐藤", "美咲");
            // 京子 is married into 田中 and names 誠 as her spouse, and his row names her back. 次郎 and
            // 恵子 are linked the same way.
            insertPerson(file, "A0102", "田中", "京子", q("BA0102_010101"), q("誠"), {}, {},
                         q("佐藤"));
            insertPerson(file, "BA0102_01", "先々代", nullptr);
            insertPerson(file, "BA0102_0101", "先代", nullptr);
            insertPerson(file, "BA0102_010101", "田中", "誠", q("A0102"), q("京子"));
            insertPerson(file, "A0103", "佐藤", "次郎", q("BA0103_010101"), q("恵子"));
            insertPerson(file, "BA0103_01", "先々代", nullptr);
            insertPerson(file, "BA0103_0101", "先代", nullptr);
            insertPerson(file, "BA0103_010101", "佐藤", "恵子", q("A0103"), q("次郎"), {}, {},
                         q("山本"));
        });
    }

    // Every node of tree `tree`: key, name (before the spouses) and number of children.
    QStringList shown(int tree) {
        QStringList out;
        const LineageTreeModel& model = window->trees().tree(tree);
        // A depth-first walk in child order. For example, 一郎's entry reads "A0101|佐藤 一郎|2".
        std::function<void(const QString&)> walk = [&](const QString& key) {
            const QStringList children = model.childKeys(key);
            out.append(key + q("|") + model.text(key).section(QLatin1Char('/'), 0, 0) + q("|") +
                       QString::number(children.size()));
            for (const QString& child : children) {
                walk(child);
            }
        };
        // An empty tree yields an empty list instead of walking from an empty key.
        if (!model.firstKey().isEmpty()) {
            walk(model.firstKey());
        }
        return out;
    }
    void deleteAndUndo(const char* code) {
        clickNode(0, code);
        prompter.queueAnswer(true);
        pressToolbar("Dele");
        QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    }
    void reorderTheThree(const std::vector<int>& rows) {
        clickNode(0, "A0101", true);
        // Rows are numbered from 1, as in the panel. Command_Narabi_2 confirms the new order.
        auto* list = find<QWidget>(q("Frame_Narabi"))->findChild<QTableWidget*>(q("MSFlexGrid2"));
        for (int row : rows) {
            gui::doubleClickItem(list, list->model()->index(row - 1, 0));
        }
        gui::clickButton(window.get(), q("Command_Narabi_2"));
    }
    // The selection line and the code box name the person the table shows.
    void expectSelected(const char* code, const char* name) {
        EXPECT_EQ(state.currentCode, q(code));
        EXPECT_EQ(details(0).text(grid_row::kCode, 1), q(code));
        // Besides the details table and the program state, the code box also names the selected
        // person.
        EXPECT_EQ(find<QLineEdit>(q("Text3_0"))->text(), q(code));
        EXPECT_TRUE(window->trees().selectionLine().contains(q(name)))
            << window->trees().selectionLine().toStdString();
    }
};

TEST_F(SatoUndo, UndoShowsTheTreesAsTheFileHoldsThem) {
    const QStringList opened = shown(0);
    // Seven nodes: the root, A01, the three children and 一郎's two.
    ASSERT_EQ(opened.size(), 7);
    deleteAndUndo("A0102");
    // The tree after the undo equals the opened one node for node, and the deleted person is
    // selected again.
    EXPECT_EQ(shown(0), opened);
    expectSelected("A0102", "田中 京子");
    deleteAndUndo("A0101");
    EXPECT_EQ(shown(0), opened);
    expectSelected("A0101", "佐藤 一郎");

    // With 京子 first, 一郎's children follow him to A0102, becoming A010201 and A010202.
    reorderTheThree({2, 1, 3}); // 京子, 一郎, 次郎
    EXPECT_EQ(window->trees().tree(0).childKeys(q("A0102")), QStringList({"A010201", "A010202"}));
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(shown(0), opened);
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    // After the redo, A0101 is 京子, who has no children in the main tree, and A0102 is 一郎.
    EXPECT_EQ(window->trees().tree(0).childKeys(q("A0101")), QStringList());
    EXPECT_EQ(window->trees().tree(0).text(q("A0102")).section(QLatin1Char('/'), 0, 0),
              q("佐藤 一郎"));
}

// The lower tree shows the family of the spouse it was opened for, under her name, whatever
// codes the commands and their undo give her.
TEST_F(SatoUndo, TheLowerTreeFollowsItsSpouse) {
    clickNode(0, "A0102");
    // Column 10 of spouse column 2 opens 誠's family, so the lower tree's root title names him.
    doubleClickCell(0, 10, 2);
    ASSERT_EQ(state.spouseFamilyCode, q("BA0102_010101"));
    const QString title = window->trees().tree(1).text(lineage::kSubRootKey);
    ASSERT_TRUE(title.contains(q("[田中誠]"))) << title.toStdString();
    const QStringList family = shown(1);

    const auto showsHisFamily = [&](const char* code, const char* after) {
        SCOPED_TRACE(after);
        ASSERT_TRUE(window->trees().subTreeShown());
        EXPECT_EQ(state.spouseFamilyCode, q(code));
        EXPECT_EQ(window->trees().tree(1).text(lineage::kSubRootKey), title);
        EXPECT_EQ(stored(code, "名"), q("誠"));
        QStringList expected = family;
        // Only the family prefix of each code changes: for BA0101_010101, `left(7)` gives
        // "BA0101_", which replaces every "BA0102_".
        expected.replaceInStrings(q("BA0102_"), q(code).left(7));
        EXPECT_EQ(shown(1), expected);
    };
    // 京子 becomes A0101, and her husband's family moves from BA0102_ to BA0101_.
    reorderTheThree({2, 1, 3}); // 京子 first: 誠's family moves to BA0101_
    showsHisFamily("BA0101_010101", "the reorder");
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    showsHisFamily("BA0102_010101", "its undo");
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Y));
    showsHisFamily("BA0101_010101", "its redo");
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    showsHisFamily("BA0102_010101", "the second undo");

    // 一郎 goes: 京子 and 誠's family move up, and back with the undo.
    clickNode(0, "A0101");
    prompter.queueAnswer(true);
    pressToolbar("Dele");
    showsHisFamily("BA0101_010101", "the deletion");
    QTest::keySequence(window.get(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    showsHisFamily("BA0102_010101", "the deletion's undo");
}

} // namespace

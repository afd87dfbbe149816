#include "support/faulty_vfs.h"
#include "support/qt_printers.h"
#include "support/screenshot.h"
#include "tree/grid_rows.h"
#include "tree/selection.h"
#include "ui/details/reorder_controller.h"
#include "ui/details/reorder_panel.h"
#include "ui/details/search_panels.h"
#include "ui/shared/twips.h"
#include "window_harness.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QTableWidget>

namespace {

const QVariant null;

// Four children of A01; the first with two spouses (the first with a sister who has a
// husband), the third with a wife and a child.
class FamilyEditing : public WindowHarness {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "一郎", q("BA0101_010101"), q("花子"),
                         q("CA0101_010101"), q("秋子"));
            insertPerson(file, "A0102", "佐藤", "二郎");
            insertPerson(file, "A0103", "佐藤", "三郎", q("BA0103_010101"), q("桜"));
            insertPerson(file, "A010301", "佐藤", "孫");
            insertPerson(file, "A0104", "佐藤", "四郎");
            insertPerson(file, "BA0101_01", "先々代", nullptr);
            insertPerson(file, "BA0101_0101", "先代", nullptr);
            insertPerson(file, "BA0101_010101", "佐藤", "花子", q("A0101"), q("一郎"), {}, {},
                         q("鈴木"));
            insertPerson(file, "BA0101_010102", "鈴木", "妹", q("KBA0101_010102"), q("義弟"));
            insertPerson(file, "KBA0101_010102", "鈴木", "義弟", q("BA0101_010102"), q("妹"));
            insertPerson(file, "CA0101_01", "先々代", nullptr);
            insertPerson(file, "CA0101_0101", "先代", nullptr);
            insertPerson(file, "CA0101_010101", "佐藤", "秋子", q("A0101"), q("一郎"), {}, {},
                         q("田中"));
            insertPerson(file, "BA0103_01", "先々代", nullptr);
            insertPerson(file, "BA0103_0101", "先代", nullptr);
            insertPerson(file, "BA0103_010101", "佐藤", "桜", q("A0103"), q("三郎"), {}, {},
                         q("山田"));
        });
    }

    ReorderPanel* reorderPanel() { return find<ReorderPanel>(q("Frame_Narabi")); }
    void openSpouseFamily(const char* principal, int column) {
        clickNode(0, principal);
        doubleClickCell(0, 10, column);
    }
    void pressPanelDelete() { gui::clickButton(window.get(), q("Command_Input_4")); }
};

TEST_F(FamilyEditing, DeletingAPersonTakesEverythingBelowAndRenumbersYoungerSiblings) {
    clickNode(0, "A0102");
    prompter.queueAnswer(true);
    pressToolbar("Dele");
    EXPECT_EQ(prompter.messages.last(), q("本当に [佐藤 二郎//] を 削除していいですか。"));
    EXPECT_EQ(prompter.captions.last(), q("削除"));
    EXPECT_EQ(stored("A0102", "名"), q("三郎"));
    EXPECT_EQ(stored("A010201", "名"), q("孫"));
    EXPECT_EQ(stored("BA0102_010101", "名"), q("桜"));
    EXPECT_EQ(stored("BA0102_010101", "連帯者(1)"), q("A0102"));
    EXPECT_EQ(stored("A0102", "連帯者(1)"), q("BA0102_010101"));
    EXPECT_EQ(stored("BA0102_01", "氏名(姓)"), q("先々代"));
    EXPECT_EQ(stored("A0103", "名"), q("四郎"));
    EXPECT_EQ(stored("A0104", "名"), q("<absent>"));
    EXPECT_EQ(window->trees().tree(0).childKeys(q("A01")),
              QStringList({"A0101", "A0102", "A0103"}));
    EXPECT_EQ(window->trees().tree(0).text(q("A0102")), q("佐藤 三郎/桜"));
    // Nobody is selected after a deletion: another deletion needs a new click first.
    pressToolbar("Dele");
    EXPECT_EQ(prompter.messages.last(), q(" 削除する人のノードを選択してください。"));
}

TEST_F(FamilyEditing, SubTreeRefusesTheShownSpouseAndHerAncestorsButDeletesHerSister) {
    openSpouseFamily("A0101", 2);
    for (const char* key : {"BA0101_010101", "BA0101_01"}) {
        clickNode(1, key);
        pressToolbar("Dele");
        EXPECT_TRUE(prompter.messages.last().endsWith(q(
            "の削除は ここではできません。\r\n上部のテーブル配偶者欄で削除を再実行してください。")))
            << key;
    }
    clickNode(1, "BA0101_010102");
    prompter.queueAnswer(true);
    pressToolbar("Dele");
    EXPECT_EQ(stored("BA0101_010102", "名"), q("<absent>"));
    EXPECT_EQ(stored("KBA0101_010102", "名"), q("<absent>"));
    EXPECT_EQ(stored("BA0101_010101", "名"), q("花子"));
    EXPECT_FALSE(window->trees().tree(1).contains(q("BA0101_010102")));
    EXPECT_TRUE(window->trees().tree(1).contains(q("BA0101_010101")));
}

TEST_F(FamilyEditing, SpouseDeletionRefusesPersonsShownAsNodes) {
    const QString principal =
        q("選択した人 [ 佐藤 一郎 ] は左の主系統ツリー上に表示されている主当事者です。");
    struct Case {
        int table;
        const char* subNode; // selected in the sub tree first, when set
        int column;
        QString messageStart;
    };
    const Case cases[] = {
        {0, nullptr, 1, principal},
        {1, nullptr, 2, principal},
        {1, nullptr, 1,
         q("選択した人 [ 佐藤 花子 ] は左の主系統ツリー上に表示されている主当事者の配偶者です。")},
        {1, "BA0101_010102", 1,
         q("選択した人 [ 鈴木 妹 ] は左の従系統ツリー上に表示されている従当事者です。")},
    };
    for (const Case& c : cases) {
        prompter.messages.clear();
        if (c.table == 0) {
            clickNode(0, "A0101");
        } else {
            openSpouseFamily("A0101", 2);
        }
        if (c.subNode != nullptr) {
            clickNode(1, c.subNode);
        }
        doubleClickCell(c.table, 1, c.column);
        pressPanelDelete();
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_TRUE(prompter.messages.last().startsWith(c.messageStart))
            << prompter.messages.last().toStdString();
        EXPECT_FALSE(panel()->isVisible());
        EXPECT_FALSE(window->trees().editsPending());
    }
    EXPECT_EQ(window->records()->rowCount(), 17);

    // The husband of the sister is a spouse of a sub-lineage person: he can go.
    clickNode(1, "BA0101_010102");
    doubleClickCell(1, 1, 2);
    prompter.queueAnswer(true);
    pressPanelDelete();
    EXPECT_EQ(stored("KBA0101_010102", "名"), q("<absent>"));
    EXPECT_TRUE(details(1).text(11, 2).isEmpty());
    // The file holds the whole change at once: nothing is left to save.
    EXPECT_EQ(stored("BA0101_010102", "連帯者(1)"), q("<null>"));
    EXPECT_FALSE(saveButtonRed(1));
    EXPECT_FALSE(window->trees().editsPending());
}

TEST_F(FamilyEditing, DeletingTheFirstSpouseMovesTheSecondIntoHerPlace) {
    clickNode(0, "A0101");
    doubleClickCell(0, 1, 2);
    prompter.queueAnswer(true);
    pressPanelDelete();
    EXPECT_EQ(prompter.messages.last(), q(" 本当に [ 佐藤 花子 ] を削除していいですか。"));
    EXPECT_EQ(details(0).text(2, 2), q("秋子"));
    EXPECT_EQ(details(0).text(11, 2), q("BA0101_010101"));
    EXPECT_TRUE(details(0).text(11, 3).isEmpty());
    EXPECT_EQ(stored("BA0101_010101", "名"), q("秋子"));
    EXPECT_EQ(stored("BA0101_0101", "氏名(姓)"), q("先代"));
    EXPECT_EQ(stored("BA0101_010102", "名"), q("<absent>"));
    EXPECT_EQ(stored("CA0101_010101", "名"), q("<absent>"));
    // The principal's links were fixed in the same transaction; nothing waits for a save.
    EXPECT_FALSE(saveButtonRed(0));
    EXPECT_FALSE(window->trees().editsPending());
    EXPECT_EQ(stored("A0101", "連帯者(1)"), q("BA0101_010101"));
    EXPECT_EQ(stored("A0101", "連帯者(1)名"), q("秋子"));
    EXPECT_EQ(stored("A0101", "連帯者(2)"), q("<null>"));
}

TEST_F(FamilyEditing, ReorderingSiblingsByTheirNames) {
    clickNode(0, "A0102", true);
    ReorderPanel* panel = reorderPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_FALSE(treeView(0)->isEnabled());
    EXPECT_EQ(panel->countText(), q("4"));
    EXPECT_EQ(panel->cell(1, 0), q("佐藤一郎"));
    EXPECT_EQ(panel->cell(4, 2), q("A0104"));
    const auto placeRow = [&](int row) {
        auto* list = panel->findChild<QTableWidget*>(QStringLiteral("MSFlexGrid2"));
        gui::doubleClickItem(list, list->model()->index(row - 1, 0));
    };
    placeRow(2);
    gui::clickButton(window.get(), q("Command_Narabi_2"));
    EXPECT_EQ(prompter.messages.last(), ReorderController::kIncompleteOrder);
    placeRow(2); // placed twice: the new order starts again
    EXPECT_TRUE(panel->cell(1, 1).isEmpty());
    for (int row : {3, 1, 2, 4}) {
        placeRow(row);
    }
    EXPECT_EQ(panel->cell(1, 3), q("A0103"));
    QApplication::processEvents();
    saveScreenshot(window.get(), q("reorder_panel_in_window"));
    gui::clickButton(window.get(), q("Command_Narabi_2"));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(treeView(0)->isEnabled());
    const std::pair<const char*, const char*> expected[] = {
        {"A0101", "三郎"},         {"A010101", "孫"},         {"A0102", "一郎"},
        {"A0103", "二郎"},         {"A0104", "四郎"},         {"BA0101_010101", "桜"},
        {"BA0102_010101", "花子"}, {"CA0102_010101", "秋子"}, {"KBA0102_010102", "義弟"}};
    for (const auto& [code, given] : expected) {
        EXPECT_EQ(stored(code, "名"), q(given)) << code;
    }
    EXPECT_EQ(stored("BA0101_010101", "連帯者(1)"), q("A0101"));
    EXPECT_EQ(stored("A0102", "連帯者(2)"), q("CA0102_010101"));
    EXPECT_EQ(window->trees().tree(0).text(q("A0101")), q("佐藤 三郎/桜"));
}

TEST_F(FamilyEditing, ReorderingInTheSubTreeFollowsTheShownSpouse) {
    openSpouseFamily("A0101", 2);
    clickNode(1, "BA0101_010101", true);
    ReorderPanel* panel = reorderPanel();
    for (int row : {2, 1}) {
        auto* list = panel->findChild<QTableWidget*>(QStringLiteral("MSFlexGrid2"));
        gui::doubleClickItem(list, list->model()->index(row - 1, 0));
    }
    gui::clickButton(window.get(), q("Command_Narabi_2"));
    EXPECT_EQ(state.spouseFamilyCode, q("BA0101_010102"));
    EXPECT_EQ(stored("BA0101_010102", "名"), q("花子"));
    EXPECT_EQ(stored("A0101", "連帯者(1)"), q("BA0101_010102"));
    EXPECT_EQ(stored("KBA0101_010101", "連帯者(1)"), q("BA0101_010101"));
    EXPECT_EQ(window->trees().tree(1).icon(q("BA0101_010102")), 4);
}

TEST_F(FamilyEditing, TextSearchFindsAndShowsASpouseFamilyMember) {
    pressToolbar("Search");
    gui::clickButton(window.get(), q("Command_Sentaku_0"));
    auto* searchPanel = find<SearchPanel>(q("Frame_Kensaku"));
    ASSERT_TRUE(searchPanel->isVisible());
    EXPECT_FALSE(find<MainToolBar>(q("tbToolBar"))->isVisible());
    auto* results = find<QListWidget>(q("List_Kensaku"));
    gui::type(find<QLineEdit>(q("Text_Kensaku")), q("秋子"));
    gui::clickButton(window.get(), q("Command_Kensaku_0"));
    ASSERT_EQ(searchPanel->results().size(), 1);
    EXPECT_TRUE(searchPanel->results()[0].startsWith(q("佐藤　秋子")));
    QApplication::processEvents();
    saveScreenshot(window.get(), q("search_panel_in_window"));
    gui::clickItem(results, results->model()->index(0, 0));
    EXPECT_EQ(details(0).text(2, 1), q("一郎"));
    EXPECT_EQ(state.subTreeColumn, 3);
    EXPECT_EQ(window->trees().tree(1).text(q("G_1")), q("田中[佐藤秋子]の家系"));
    EXPECT_EQ(details(1).text(2, 1), q("秋子"));
    EXPECT_EQ(state.currentCode, q("CA0101_010101"));
    EXPECT_EQ(state.currentTree, 1);

    // A sub-lineage spouse leads to the family member he married.
    searchPanel->setQuery(q("義弟"));
    gui::clickButton(window.get(), q("Command_Kensaku_0"));
    gui::clickItem(results, results->model()->index(0, 0));
    EXPECT_EQ(state.currentCode, q("BA0101_010102"));
    EXPECT_EQ(details(1).text(2, 2), q("義弟"));
    gui::clickButton(window.get(), q("Command_Kensaku_1"));
    EXPECT_FALSE(searchPanel->isVisible());
    EXPECT_TRUE(treeView(0)->isEnabled());
}

TEST_F(FamilyEditing, DraggingTheSplitterAndAPanel) {
    auto* splitter = find<QLabel>(q("imgSplitter"));
    const int before = treeView(0)->width();
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(1, 10));
    QTest::mouseMove(splitter, QPoint(120, 10));
    EXPECT_TRUE(find<QWidget>(q("imgSplitterBar"))->isVisible());
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(120, 10));
    EXPECT_FALSE(find<QWidget>(q("imgSplitterBar"))->isVisible());
    EXPECT_NEAR(treeView(0)->width(), before + 119, 2);
    EXPECT_NEAR(table(0)->x(), treeView(0)->x() + treeView(0)->width() + toPixels(50), 1);
    QApplication::processEvents();
    saveScreenshot(window.get(), q("main_window_after_splitter_drag"));

    // Far past the right edge: on release the tree column stops 1500 twips before it.
    QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(1, 10));
    QTest::mouseMove(splitter, QPoint(5000, 10));
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(5000, 10));
    EXPECT_NEAR(treeView(0)->width(), window->width() - toPixels(1500), 1);

    clickNode(0, "A0102", true);
    QWidget* title = reorderPanel()->titleImage();
    QTest::mousePress(title, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(title, QPoint(-3000, -3000));
    QTest::mouseRelease(title, Qt::LeftButton, {}, QPoint(-3000, -3000));
    EXPECT_EQ(reorderPanel()->pos(), QPoint(toPixels(300), toPixels(300)));
}

// After a command moves codes, the lower tree and table show the same family and persons
// under their new codes, and a click there shows and deletes the person it names.
class StaleViews : public FamilyEditing {
protected:
    void expectSubTreeOf(const char* spouse, const char* spouseName) {
        const LineageTreeModel& tree = window->trees().tree(1);
        EXPECT_EQ(state.spouseFamilyCode, q(spouse));
        EXPECT_TRUE(tree.contains(q(spouse)));
        EXPECT_EQ(details(1).text(11, 1), q(spouse));
        EXPECT_EQ(details(1).text(2, 1), q(spouseName));
        for (const QString& key : tree.childKeys(q("G_1"))) {
            EXPECT_TRUE(key.startsWith(QString(q(spouse)).left(q(spouse).indexOf(u'_'))))
                << key.toStdString();
        }
    }
};

TEST_F(StaleViews, DeletingAnOlderSiblingInTheMainTreeMovesTheOpenFamilyAlong) {
    openSpouseFamily("A0103", 2); // 桜's family, BA0103
    clickNode(0, "A0102");
    prompter.queueAnswer(true);
    pressToolbar("Dele");
    EXPECT_EQ(prompter.questionsDefaultingToNo.size(), 1);
    expectSubTreeOf("BA0102_010101", "桜");
    EXPECT_FALSE(window->trees().tree(1).contains(q("BA0103_010101")));
    EXPECT_EQ(window->trees().tree(1).text(q("G_1")), q("山田[佐藤桜]の家系"));
    clickNode(1, "BA0102_010101");
    EXPECT_EQ(details(1).text(2, 1), q("桜"));
    EXPECT_EQ(details(1).text(11, 2), q("A0102"));
    saveScreenshot(window.get(), q("open_family_after_deleting_an_older_sibling"));
    // The sub tree's placeholders are still refused, under their new codes.
    clickNode(1, "BA0102_0101");
    prompter.messages.clear();
    pressToolbar("Dele");
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages.first().contains(q("ここではできません")));
}

TEST_F(StaleViews, ReorderingInTheMainTreeMovesTheOpenFamilyAlong) {
    openSpouseFamily("A0101", 2); // 花子's family, BA0101
    clickNode(0, "A0102", true);
    auto* list = reorderPanel()->findChild<QTableWidget*>(QStringLiteral("MSFlexGrid2"));
    for (int row : {2, 1, 3, 4}) {
        gui::doubleClickItem(list, list->model()->index(row - 1, 0));
    }
    gui::clickButton(window.get(), q("Command_Narabi_2"));
    EXPECT_EQ(stored("A0102", "名"), q("一郎"));
    expectSubTreeOf("BA0102_010101", "花子");
    // The sister's husband is deleted through the refreshed lower table, not someone else.
    clickNode(1, "BA0102_010102");
    EXPECT_EQ(details(1).text(2, 2), q("義弟"));
    doubleClickCell(1, 1, 2);
    prompter.queueAnswer(true);
    gui::clickButton(window.get(), q("Command_Input_4"));
    EXPECT_EQ(stored("KBA0102_010102", "名"), q("<absent>"));
    EXPECT_EQ(stored("BA0102_010102", "連帯者(1)"), q("<null>"));
    EXPECT_EQ(window->records()->rowCount(), 16);
}

TEST_F(StaleViews, ASaveAfterASpouseDeletionKeepsTheRewrittenLinks) {
    clickNode(0, "A0101");
    doubleClickCell(0, 1, 2);
    prompter.queueAnswer(true);
    gui::clickButton(window.get(), q("Command_Input_4")); // 花子 goes, 秋子 moves to slot 1
    doubleClickCell(0, 8, 1);
    typeField(10, "長男");
    gui::clickButton(window.get(), q("Command_Input_3"));
    EXPECT_TRUE(saveButtonRed(0));
    gui::clickButton(window.get(), q("Command4_0"));
    EXPECT_EQ(stored("A0101", "備考"), q("長男"));
    EXPECT_EQ(stored("A0101", "連帯者(1)"), q("BA0101_010101"));
    EXPECT_EQ(stored("A0101", "連帯者(1)名"), q("秋子"));
    EXPECT_EQ(stored("A0101", "連帯者(2)"), q("<null>"));
    EXPECT_EQ(stored("BA0101_010101", "連帯者(1)"), q("A0101"));
    // Every hidden link row of the table says what the file says.
    for (int slot = 1; slot <= 9; ++slot) {
        const QString code =
            stored("A0101", QStringLiteral("連帯者(%1)").arg(slot).toUtf8().constData());
        EXPECT_EQ(details(0).text(11 + slot, 1), code == q("<null>") ? QString() : code) << slot;
    }
}

TEST_F(StaleViews, SavingTheLowerTableKeepsWhatTheUpperTableSaved) {
    openSpouseFamily("A0101", 2); // 一郎 stands in column 2 of 花子's table
    clickNode(0, "A0101");
    doubleClickCell(0, 5, 1);
    typeField(7, "東京都");
    gui::clickButton(window.get(), q("Command_Input_3"));
    gui::clickButton(window.get(), q("Command4_0"));
    EXPECT_EQ(stored("A0101", "現住所"), q("東京都"));

    // Closing a panel gives both tables back: the lower one is used without a new click.
    clickNode(0, "A0102", true);
    gui::clickButton(window.get(), q("Command_Narabi_1"));
    EXPECT_EQ(details(1).text(5, 2), q("東京都"));
    doubleClickCell(1, 8, 2);
    typeField(10, "長男");
    gui::clickButton(window.get(), q("Command_Input_3"));
    gui::clickButton(window.get(), q("Command4_1"));
    EXPECT_EQ(stored("A0101", "現住所"), q("東京都"));
    EXPECT_EQ(stored("A0101", "備考"), q("長男"));
    // His links still name both wives in their own slots.
    EXPECT_EQ(stored("A0101", "連帯者(1)"), q("BA0101_010101"));
    EXPECT_EQ(stored("A0101", "連帯者(2)"), q("CA0101_010101"));
}

TEST_F(FamilyEditing, AMalformedSpouseCodeIsRefusedByName) {
    // 二郎's wife was typed in by another tool without "_": as a plain text her code would
    // name a part of every row of his family and beyond.
    Records& records = *window->records();
    {
        Records::Transaction transaction(records);
        records.addNew();
        records.setField(Column::Code, q("BA0102"));
        records.setField(Column::GivenName, q("謎"));
        records.update();
        records.locateCode(q("A0102"));
        records.setField(spouseCodeColumn(1), q("BA0102"));
        records.update();
        transaction.commit();
    }
    const int rows = records.rowCount();
    clickNode(0, "A0102");
    ASSERT_EQ(details(0).text(11, 2), q("BA0102"));
    doubleClickCell(0, 2, 2);
    prompter.queueAnswer(true);
    pressPanelDelete();
    EXPECT_TRUE(prompter.messages.last().contains(q("BA0102")));
    EXPECT_TRUE(prompter.messages.last().contains(q("何も削除していません。")));
    EXPECT_EQ(records.rowCount(), rows);
    EXPECT_EQ(stored("A0102", "連帯者(1)"), q("BA0102"));
}

TEST_F(FamilyEditing, SavingWritesOnlyWhatWasEdited) {
    // Dates in forms the table shows differently, or not at all.
    Records& records = *window->records();
    {
        Records::Transaction transaction(records);
        const std::pair<const char*, const char*> births[] = {{"A0101", "1970-03-12"},
                                                              {"BA0101_010101", "3/12"},
                                                              {"CA0101_010101", "昭和45年3月12日"}};
        for (const auto& [code, birth] : births) {
            records.locateCode(q(code));
            records.setField(Column::Birth, q(birth));
            records.setField(Column::Death, q(birth));
            records.update();
        }
        transaction.commit();
    }
    clickNode(0, "A0101");
    doubleClickCell(0, 8, 1);
    typeField(10, "長男");
    gui::clickButton(window.get(), q("Command_Input_3"));
    gui::clickButton(window.get(), q("Command4_0"));
    EXPECT_EQ(stored("A0101", "備考"), q("長男"));
    EXPECT_EQ(stored("A0101", "生年月日"), q("1970-03-12"));
    EXPECT_EQ(stored("BA0101_010101", "生年月日"), q("3/12"));
    EXPECT_EQ(stored("BA0101_010101", "没年月日"), q("3/12"));
    EXPECT_EQ(stored("CA0101_010101", "生年月日"), q("昭和45年3月12日"));
}

TEST_F(FamilyEditing, EveryFieldTypedIntoThePanelIsSaved) {
    clickNode(0, "A0101");
    doubleClickCell(0, 7, 2);
    const std::pair<int, const char*> typed[] = {{3, "鈴木"},     {4, "華子"},   {5, "高橋"},
                                                 {6, "S45/3/12"}, {7, "京都市"}, {8, "075-000"},
                                                 {9, "hana.jpg"}, {10, "二女"},  {11, "2020年1月"}};
    for (const auto& [box, text] : typed) {
        typeField(box, text);
    }
    gui::clickButton(window.get(), q("Command_Input_3"));
    gui::clickButton(window.get(), q("Command4_0"));
    const char* columns[] = {"氏名(姓)", "名",         "旧姓", "生年月日", "現住所",
                             "電話",     "ファイル名", "備考", "没年月日"};
    for (size_t i = 0; i < std::size(typed); ++i) {
        EXPECT_EQ(stored("BA0101_010101", columns[i]), q(typed[i].second)) << columns[i];
    }
    EXPECT_EQ(stored("A0101", "連帯者(1)名"), q("華子"));
}

TEST_F(FamilyEditing, EditingTheHusbandInHisSecondWifesTableKeepsHisFirstWife) {
    openSpouseFamily("A0101", 3); // 秋子's family; 一郎 stands in her spouse column
    ASSERT_EQ(details(1).text(11, 2), q("A0101"));
    doubleClickCell(1, 8, 2);
    typeField(10, "再婚");
    gui::clickButton(window.get(), q("Command_Input_3"));
    gui::clickButton(window.get(), q("Command4_1"));
    EXPECT_EQ(stored("A0101", "備考"), q("再婚"));
    EXPECT_EQ(stored("A0101", "連帯者(1)"), q("BA0101_010101"));
    EXPECT_EQ(stored("A0101", "連帯者(1)名"), q("花子"));
    EXPECT_EQ(stored("A0101", "連帯者(2)"), q("CA0101_010101"));
    EXPECT_EQ(stored("CA0101_010101", "連帯者(1)"), q("A0101"));
}

// The disk fails while a deletion commits and then cannot be read once: the rows in memory
// are gone, so the family is opened again instead of showing an empty tree.
class LostRows : public FamilyEditing {
protected:
    FaultyVfs vfs; // made before the window opens the file, so the file goes through it
};

TEST_F(LostRows, AFamilyWhoseRowsCannotBeReadBackIsOpenedAgain) {
    clickNode(0, "A0102");
    vfs.reset(1, true);
    prompter.queueAnswer(true);
    pressToolbar("Dele");
    vfs.reset();
    ASSERT_FALSE(prompter.messages.isEmpty());
    EXPECT_TRUE(prompter.messages.last().contains(q("開き直します")))
        << prompter.messages.last().toStdString();
    ASSERT_NE(window->records(), nullptr);
    EXPECT_FALSE(window->records()->rowsLost());
    EXPECT_TRUE(window->trees().tree(0).contains(q("A0104")));
    EXPECT_EQ(stored("A0102", "名"), q("二郎"));
    EXPECT_EQ(state.currentCode, QString());
}

// The main-lineage codes under `key` in the tree, depth first.
QStringList mainTreeCodes(LineageTreeModel& tree, const QString& key) {
    QStringList codes;
    for (const QString& child : tree.childKeys(key)) {
        codes.append(child);
        codes += mainTreeCodes(tree, child);
    }
    return codes;
}

// What the family file holds, read afresh: main-lineage codes and given names by code.
QMap<QString, QString> givenNamesInFile(const QString& path) {
    // A copy: the window holds the family open, and a second opening is refused.
    const QString copy = path + q(".copy.mdb");
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(path, copy));
    FamilyFile file = FamilyFile::openForReading(copy);
    Records rows(file);
    QMap<QString, QString> names;
    rows.forEachRow([&names](const Records::RowView& row) {
        names.insert(row.text(Column::Code).toString(), row.text(Column::GivenName).toString());
    });
    return names;
}

// A failing sync during the commit may come after the change reached the file: the user is
// told which, and either way the trees and tables show what the file holds.
TEST_F(LostRows, ADeletionThatFailsOnTheWayShowsWhatTheFileHolds) {
    bool appliedSeen = false;
    bool notAppliedSeen = false;
    for (int failing = 1; failing <= 8 && window->trees().tree(0).contains(q("A0102")); ++failing) {
        SCOPED_TRACE(failing);
        clickNode(0, "A0102");
        prompter.messages.clear();
        prompter.queueAnswer(true);
        vfs.reset(failing);
        pressToolbar("Dele");
        vfs.reset();
        for (const QString& message : prompter.messages) {
            appliedSeen =
                appliedSeen || message.contains(q("変更は家系図ファイルに保存されています"));
            notAppliedSeen = notAppliedSeen || message.contains(q("削除していません"));
        }
        const QMap<QString, QString> inFile = givenNamesInFile(path);
        QStringList mainInFile;
        for (auto at = inFile.cbegin(); at != inFile.cend(); ++at) {
            if (at.key().startsWith(QLatin1Char('A'))) {
                mainInFile.append(at.key());
            }
        }
        QStringList shown = mainTreeCodes(window->trees().tree(0), lineage::kMainRootKey);
        shown.sort();
        EXPECT_EQ(shown, mainInFile);
        for (const QString& code : mainInFile) {
            if (code.size() <= 3) {
                continue; // the top person of the template
            }
            EXPECT_EQ(window->trees().tree(0).text(code).section(QLatin1Char('/'), 0, 0),
                      q("佐藤 ") + inFile.value(code))
                << code.toStdString();
        }
        const QString selected = details(0).text(grid_row::kCode, 1);
        if (!selected.isEmpty()) {
            EXPECT_EQ(details(0).text(grid_row::kGivenName, 1), inFile.value(selected));
        }
    }
    EXPECT_TRUE(appliedSeen);
    EXPECT_TRUE(notAppliedSeen);
}

} // namespace

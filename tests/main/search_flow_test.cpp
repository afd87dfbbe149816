#include "support/qt_printers.h"
#include "support/screenshot.h"
#include "window_harness.h"

#include <QListWidget>

namespace {

// A0102 married twice. In the family of his second wife the sister was put first, so the wife
// stands at CA0102_010102 and his link 連帯者(2) names her there. A third family (DA0102) is
// named by no link of his. A0103's surname holds a "$".
class SearchFlow : public WindowHarness {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "一郎");
            insertPerson(file, "A0102", "佐藤", "二郎", q("BA0102_010101"), q("花子"),
                         q("CA0102_010102"), q("秋子"));
            insertPerson(file, "A0103", "ドル$記号", "三郎");
            insertPerson(file, "BA0102_01", "先々代", nullptr);
            insertPerson(file, "BA0102_0101", "先代", nullptr);
            insertPerson(file, "BA0102_010101", "佐藤", "花子", q("A0102"), q("二郎"), {}, {},
                         q("鈴木"));
            insertPerson(file, "CA0102_01", "先々代", nullptr);
            insertPerson(file, "CA0102_0101", "先代", nullptr);
            insertPerson(file, "CA0102_010101", "田中", "妹");
            insertPerson(file, "CA0102_010102", "佐藤", "秋子", q("A0102"), q("二郎"), {}, {},
                         q("田中"));
            insertPerson(file, "DA0102_01", "先々代", nullptr);
            insertPerson(file, "DA0102_0101", "先代", nullptr);
            insertPerson(file, "DA0102_010101", "孤立", "者");
            file.execute(q("UPDATE \"登録\" SET \"ID\" = rowid"));
        });
    }

    QListWidget* results() { return find<QListWidget>(q("List_Kensaku")); }

    void openSearch() {
        pressToolbar("Search");
        gui::clickButton(window.get(), q("Command_Sentaku_0"));
    }
    // Types the query, presses "検索" and returns the result lines.
    QStringList search(const char* query) {
        auto* box = find<QLineEdit>(q("Text_Kensaku"));
        box->clear();
        gui::type(box, q(query));
        gui::clickButton(window.get(), q("Command_Kensaku_0"));
        QStringList lines;
        for (int row = 0; row < results()->count(); ++row) {
            lines.append(results()->item(row)->text());
        }
        return lines;
    }
    void clickResult(int row) { gui::clickItem(results(), results()->model()->index(row, 0)); }
};

TEST_F(SearchFlow, AReorderedWifeIsFoundThroughHerHusbandsLink) {
    openSearch();
    ASSERT_EQ(search("秋子").size(), 1);
    clickResult(0);
    EXPECT_EQ(details(0).text(2, 1), q("二郎"));
    EXPECT_EQ(state.spouseFamilyCode, q("CA0102_010102"));
    EXPECT_EQ(state.subTreeColumn, 3);
    EXPECT_EQ(window->trees().tree(1).text(q("G_1")), q("田中[佐藤秋子]の家系"));
    EXPECT_EQ(state.currentTree, 1);
    EXPECT_EQ(state.currentCode, q("CA0102_010102"));
    EXPECT_EQ(details(1).text(2, 1), q("秋子"));

    // The sister who now stands first opens the same family, with herself selected.
    ASSERT_EQ(search("妹").size(), 1);
    clickResult(0);
    EXPECT_EQ(state.spouseFamilyCode, q("CA0102_010102"));
    EXPECT_EQ(state.currentCode, q("CA0102_010101"));
    EXPECT_EQ(details(1).text(2, 1), q("妹"));
    saveScreenshot(window.get(), q("search_flow_reordered_family"));

    // The wife herself is deleted from her husband's column, never from her family's tree.
    search("秋子");
    clickResult(0);
    gui::clickButton(window.get(), q("Command_Kensaku_1"));
    pressToolbar("Dele");
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].contains(q("[") + state.currentNodeText + q("] の削除は")))
        << prompter.messages[0].toStdString();
    EXPECT_EQ(stored("CA0102_010102", "名"), q("秋子"));
}

TEST_F(SearchFlow, AFamilyNoLinkNamesShowsOnlyTheMainPerson) {
    openSearch();
    ASSERT_EQ(search("孤立").size(), 1);
    clickResult(0);
    EXPECT_EQ(state.currentTree, 0);
    EXPECT_EQ(state.currentCode, q("A0102"));
    EXPECT_EQ(details(0).text(2, 1), q("二郎"));
    EXPECT_FALSE(window->trees().subTreeShown());
    EXPECT_TRUE(state.spouseFamilyCode.isEmpty());
    EXPECT_EQ(window->trees().tree(1).rowCount(), 0);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(SearchFlow, ANameHoldingADollarSignIsSelected) {
    openSearch();
    const QStringList lines = search("記号");
    ASSERT_EQ(lines.size(), 1);
    // The line shows the name; the code travels beside it, never read back out of it.
    EXPECT_EQ(lines[0], q("ドル$記号　三郎"));
    clickResult(0);
    EXPECT_EQ(state.currentTree, 0);
    EXPECT_EQ(state.currentCode, q("A0103"));
    EXPECT_EQ(details(0).text(1, 1), q("ドル$記号"));
    EXPECT_EQ(details(0).text(2, 1), q("三郎"));
    saveScreenshot(window.get(), q("search_flow_dollar_name"));
}

} // namespace

/*
 * Checks the birth-order command of the reorder panel on the five children of A01, whose births
 * are an era date, none, a longer era date, the word 不明 and a bare year. Only the dated ones move:
 * 1925, 昭和30年 and 平成2年 take places 1, 3 and 5 in that order, and the undated ones keep 2 and 4.
 * The check reads the codes shown in the panel, then applies the order and reads back which person
 * each code holds.
 */
#include "support/screenshot.h"
#include "ui/details/reorder_panel.h"
#include "window_harness.h"

namespace {

// Five children of A01: born in 平成2年, unknown, 昭和30年, "不明" and 1925.
class BirthOrderFlow : public WindowHarness {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            const std::pair<const char*, const char*> children[] = {{"A0101", "H2.5.1"},
                                                                    {"A0102", nullptr},
                                                                    {"A0103", "昭和30年3月12日"},
                                                                    {"A0104", "不明"},
                                                                    {"A0105", "1925"}};
            // Each given name names its child's birth value, so once the codes have moved, the
            // stored name alone tells which person ended up where.
            const char* const names[] = {"平成", "無記", "昭和", "不明", "大正"};
            for (int i = 0; i < 5; ++i) {
                insertPerson(file, children[i].first, "佐藤", names[i]);
                // A null entry binds an empty QVariant, which stores SQL NULL: A0102 has no birth
                // at all, while A0104 holds text that is not a date.
                file.execute(q("UPDATE \"登録\" SET \"生年月日\" = ? WHERE \"当事者\" = ?"),
                             {children[i].second ? QVariant(q(children[i].second)) : QVariant(),
                              q(children[i].first)});
            }
        });
    }
};

TEST_F(BirthOrderFlow, DatedChildrenTakeTheDatedPlacesInBirthOrder) {
    clickNode(0, "A0102", true);
    auto* panel = find<ReorderPanel>(q("Frame_Narabi"));
    ASSERT_TRUE(panel->isVisible());
    gui::clickButton(window.get(), q("Command_BirthOrder"));
    QStringList newCodes;
    // The rows list the children in the chosen order, and column 3 holds the code each had: row 1
    // reads A0105 and shows 佐藤大正, whose name is then stored under A0101.
    for (int row = 1; row <= 5; ++row) {
        newCodes.append(panel->cell(row, 3));
    }
    // The undated second and fourth stay where they are.
    EXPECT_EQ(newCodes, (QStringList{q("A0105"), q("A0102"), q("A0103"), q("A0104"), q("A0101")}));
    EXPECT_EQ(panel->cell(1, 1), q("佐藤大正"));
    saveScreenshot(panel, q("reorder_panel_birth_order"));

    // The panel's second button applies the order and hides the panel; the stored names below show
    // it took effect.
    gui::clickButton(window.get(), q("Command_Narabi_2"));
    EXPECT_FALSE(panel->isVisible());
    const std::pair<const char*, const char*> expected[] = {{"A0101", "大正"},
                                                            {"A0102", "無記"},
                                                            {"A0103", "昭和"},
                                                            {"A0104", "不明"},
                                                            {"A0105", "平成"}};
    for (const auto& [code, given] : expected) {
        EXPECT_EQ(stored(code, "名"), q(given)) << code;
    }
}

} // namespace

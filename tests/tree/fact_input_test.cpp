// What a user may enter as a person fact: readings in hiragana, and whom the marriage dates
// and the other parent apply to.
#include "family/reading_text.h"
#include "tree/fact_input.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Katakana and half-width kana become hiragana, and spaces of either width around the text are
// trimmed; an empty entry is stored as empty. Any other character is refused, and the message
// names the field, the trimmed entry and the first character that is not kana, or 空白 for a space
// inside the entry.
TEST(FactInput, ReadingsAreStoredInHiraganaOrRefused) {
    struct Case {
        const char* typed;
        const char* stored; // nullptr: refused
        const char* offending = "";
    };
    const Case cases[] = {
        {"さとう", "さとう"},
        {"サトウ", "さとう"},
        {"ｻﾄｳ", "さとう"},
        // Half-width voiced marks join the kana before them.
        {"ｶﾞｸ", "がく"},
        {"ｼﾞｮｰｼﾞ", "じょーじ"},
        {"ヴィクトリア", "ゔぃくとりあ"},
        {"  いちろう　", "いちろう"},
        {"", ""},
        {"sato", nullptr, "s"},
        {"佐藤", nullptr, "佐"},
        {"さ とう", nullptr, "空白"},
        {"さとう1", nullptr, "1"},
        {"さ・とう", nullptr, "・"},
        {"𠮷だ", nullptr, "𠮷"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<QString> stored = reading_text::folded(q(c.typed));
        if (c.stored != nullptr) {
            ASSERT_TRUE(stored.has_value());
            EXPECT_EQ(*stored, q(c.stored));
        } else {
            EXPECT_FALSE(stored.has_value());
            EXPECT_EQ(fact_input::readingRefusal(q("姓よみ"), q(c.typed)),
                      q("姓よみは、ひらがなかカタカナで入力してください。カタカナは、ひらがなに"
                        "直して登録します。\r\n「") +
                          q(c.typed).trimmed() + q("」の「") + q(c.offending) +
                          q("」は、かなではありません。"));
        }
    }
}

// The parent drops the last two digits: A0102 gives A01 and BA0102_010101 gives BA0102_0101. A01
// and BA0102_01 have no parent here, and neither does the two-letter KBA0102_010102; LA0102 fits
// no code form, and "" gives no parent and no spouse.
TEST(FactInput, MarriageDatesAndTheOtherParentApplyByTheCode) {
    struct Case {
        const char* code;
        bool spouse;
        const char* parent; // nullptr: none
    };
    const Case cases[] = {
        {"A01", false, nullptr},
        {"A0102", false, "A01"},
        {"BA0102_010101", true, "BA0102_0101"},
        {"BA0102_010102", false, "BA0102_0101"},
        {"BA0102_0101", false, "BA0102_01"},
        {"BA0102_01", false, nullptr},
        {"JA01_010101", true, "JA01_0101"},
        {"KBA0102_010102", true, nullptr},
        {"LA0102", false, nullptr}, // no such code
        {"", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(fact_input::isSpouseCode(q(c.code)), c.spouse);
        const std::optional<QString> parent = fact_input::parentForOtherParent(q(c.code));
        EXPECT_EQ(parent.value_or(q("<none>")), c.parent != nullptr ? q(c.parent) : q("<none>"));
    }
}

TEST(FactInput, ChoicesMeaningTheSameAreOne) {
    // For Disclosure, 自動 counts as the same choice as an empty value; 公開 does not, and for Sex no
    // value matches empty.
    EXPECT_TRUE(fact_input::sameChoice(Column::Disclosure, q("自動"), QString()));
    EXPECT_FALSE(fact_input::sameChoice(Column::Disclosure, q("公開"), QString()));
    EXPECT_FALSE(fact_input::sameChoice(Column::Sex, q("男"), QString()));
    const std::vector<fact_input::ParentSpouse> spouses = {{1, q("花子")}, {3, q("桜")}};
    // A slot that names a listed spouse shows her name with the slot, one not in the list shows
    // only the slot, and an empty slot shows nothing.
    EXPECT_EQ(fact_input::otherParentText(q("3"), spouses), q("桜（配偶者3）"));
    EXPECT_EQ(fact_input::otherParentText(q("2"), spouses), q("配偶者2"));
    EXPECT_EQ(fact_input::otherParentText(QString(), spouses), QString());
}

} // namespace

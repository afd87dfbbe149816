#include "store/family_file.h"
#include "store/records.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "tree/text_search.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

TEST(TextSearch, FindsWhateverWidthKanaOrCaseIsTyped) {
    TempFamily family;
    using P = TempFamily::Person;
    const QString path = family.write(
        q("s.mdb"), {P{q("A0101"), q("ながの"), q("がく")}, P{q("A0102"), q("SMITH"), q("John")},
                     P{q("A0103"), q("佐藤"), q("花子")}, P{{}, q("番号なし"), q("ながの")}});
    {
        FamilyFile file = FamilyFile::open(path);
        file.execute(q("UPDATE \"登録\" SET \"ID\" = rowid"));
        file.execute(q("UPDATE \"登録\" SET \"備考\" = 'ナガノ出身' WHERE \"当事者\" = 'A0103'"));
    }
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    const std::vector<std::pair<const char*, QStringList>> cases = {
        {"ｶﾞ",
         {"2     ながのがく             $A0101", "4     佐藤花子             $A0103",
          "5     番号なしながの"}}, // row 2 matches in two columns: listed once
        {"smi", {"3     SMITHJohn             $A0102"}},
        {"花子", {"4     佐藤花子             $A0103"}}, // the given name
        {"ﾅｶﾞﾉ",
         {"2     ながのがく             $A0101", "4     佐藤花子             $A0103",
          "5     番号なしながの"}},
        {"", {}},
        {"いない人", {}},
    };
    for (const auto& [query, expected] : cases) {
        EXPECT_EQ(text_search::search(records, q(query)), expected) << query;
    }
}

TEST(TextSearch, ResultLineLeadsToThePersonForEverySpouseLetter) {
    struct Case {
        const char* code;
        const char* mainPerson;
        const char* familySpouse;
        const char* person;
        int column;
    };
    const Case cases[] = {
        {"A0102", "A0102", "", "", 0},
        {"BA0102_010101", "A0102", "BA0102_010101", "BA0102_010101", 2},
        {"BA0102_01", "A0102", "BA0102_010101", "BA0102_01", 2},
        {"CA0102_010102", "A0102", "CA0102_010101", "CA0102_010102", 3},
        {"JA0102_01010201", "A0102", "JA0102_010101", "JA0102_01010201", 10},
        {"KBA0102_010101", "A0102", "BA0102_010101", "BA0102_010101", 2},
        {"LDA0102_010102", "A0102", "DA0102_010101", "DA0102_010102", 4},
        {"TEA01_010101", "A01", "EA01_010101", "EA01_010101", 5},
    };
    for (const Case& c : cases) {
        const auto target = text_search::targetOf(q("7     名前             $") + q(c.code));
        ASSERT_TRUE(target.has_value()) << c.code;
        EXPECT_EQ(target->mainPerson, q(c.mainPerson)) << c.code;
        EXPECT_EQ(target->familySpouse, q(c.familySpouse)) << c.code;
        EXPECT_EQ(target->person, q(c.person)) << c.code;
        EXPECT_EQ(target->spouseColumn, c.column) << c.code;
    }
    EXPECT_FALSE(text_search::targetOf(q("5     番号なし")).has_value());
    EXPECT_FALSE(text_search::targetOf(q("5     x $")).has_value());
}

} // namespace

/*
 * Checks the memorial list built on the fixture family. deceasedPersons picks the dead through a
 * privacy filter, with each one's name, Buddhist name, ages and relation to an optional base
 * person. memorialsInYear takes that list and a year and gives the rites falling in it.
 * memorialLines renders those as one tab-separated line each, sorted by the rite's date: date,
 * code, name, rite, day of death. The same family is read three ways: with the protection of
 * living and unpublished persons off, then on.
 */
#include "records/memorial_list.h"

#include "records/memorial_fixture.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// 一郎 died on 12 March 2000 and 二郎 on 29 February 2024; 三郎's year alone is known; 花子
// lives; 四郎 died but is marked 非公開.
const std::vector<MemorialFixture::Person> kFamily = {
    {"A01",
     "佐藤",
     "一郎",
     {{"性別", "男"},
      {"生年月日", "大正9年5月1日"},
      {"没年月日", "平成12年3月12日"},
      {"戒名", "釈一道"}}},
    {"A0101",
     "佐藤",
     "二郎",
     {{"性別", "男"}, {"生年月日", "1950/3/1"}, {"没年月日", "2024/2/29"}}},
    {"A0102", "佐藤", "三郎", {{"性別", "男"}, {"生年月日", "1952/4/1"}, {"没年月日", "2026"}}},
    {"A0103", "佐藤", "花子", {{"性別", "女"}, {"生年月日", "1955/1/1"}}},
    {"A0104", "佐藤", "四郎", {{"性別", "男"}, {"没年月日", "2025/12/20"}, {"公開", "非公開"}}},
};

// The dead come in code order, and 花子, who has no day of death, is absent. 一郎: born 1920 (大正9),
// died 2000-03-12, so 2000−1920+1 = 81 counted, and 79 full years, because his 1 May birthday had
// not yet come. 三郎: 2026−1952+1 = 75 counted, but only the year of death is known, so there are no
// full years.
TEST(MemorialList, TheDeadWithTheirAgesAndRelationFromTheBase) {
    const MemorialFixture family(kFamily);
    const family::PrivacyFilter filter = family.filter(false);
    const std::vector<records::DeceasedPerson> dead =
        records::deceasedPersons(filter, family.id("A0101"));
    ASSERT_EQ(dead.size(), 4U);
    EXPECT_EQ(dead[0].code, q("A01"));
    EXPECT_EQ(dead[0].name, q("佐藤 一郎"));
    EXPECT_EQ(dead[0].buddhistName, q("釈一道"));
    EXPECT_EQ(dead[0].relation, q("父"));
    EXPECT_EQ(dead[0].age.counted, 81);
    EXPECT_EQ(dead[0].age.full, 79);
    EXPECT_EQ(dead[1].relation, q("本人"));
    EXPECT_EQ(dead[2].code, q("A0102"));
    EXPECT_EQ(dead[2].age.counted, 75);
    EXPECT_FALSE(dead[2].age.full.has_value());
    EXPECT_EQ(dead[3].code, q("A0104"));
}

TEST(MemorialList, AYearsRitesByDateAsLines) {
    const MemorialFixture family(kFamily);
    const family::PrivacyFilter filter = family.filter(false);
    // No base person is given, since a relation is not needed for the rites. In the expected
    // lines, 四郎 died 2025-12-20 and day 49, counting the day of death as day 1, is 48 days later:
    // 11 days to 31 December plus 31 in January plus 6 gives 6 February. 一郎's 2000 death gives
    // 2026 as its 27th rite, falling 26 years after.
    const auto entries =
        records::memorialsInYear(records::deceasedPersons(filter, std::nullopt), 2026);
    // 二郎's 三回忌 on the 28th (2026 has no 29 February), 一郎's 二十七回忌, and 四郎's first
    // rites, one of them in the year after his death; 三郎's year alone gives none.
    EXPECT_EQ(records::memorialLines(entries),
              q("2026-02-06\tA0104\t佐藤 四郎\t四十九日\t2025-12-20\n"
                "2026-02-28\tA0101\t佐藤 二郎\t三回忌\t2024-02-29\n"
                "2026-03-12\tA01\t佐藤 一郎\t二十七回忌\t2000-03-12\n"
                "2026-12-20\tA0104\t佐藤 四郎\t一周忌\t2025-12-20\n"));
}

TEST(MemorialList, APersonThePrivacyFilterProtectsHasNoRites) {
    const MemorialFixture family(kFamily);
    // With protection on, 四郎, marked 非公開, is dropped even though he is dead, and with him both of
    // his 2026 rites.
    const family::PrivacyFilter filter = family.filter(true);
    const auto dead = records::deceasedPersons(filter, std::nullopt);
    for (const records::DeceasedPerson& person : dead) {
        EXPECT_NE(person.code, q("A0104"));
    }
    EXPECT_EQ(records::memorialLines(records::memorialsInYear(dead, 2026)),
              q("2026-02-28\tA0101\t佐藤 二郎\t三回忌\t2024-02-29\n"
                "2026-03-12\tA01\t佐藤 一郎\t二十七回忌\t2000-03-12\n"));
}

} // namespace

#include "records/memorial_dates.h"

#include <gtest/gtest.h>

#include <QDate>
#include <array>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

QDate day(const char* iso) {
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

struct RiteCase {
    const char* death;
    // 初七日, 四十九日, 一周忌, 三回忌, 七, 十三, 十七, 二十三, 二十七, 三十三, 五十回忌
    std::array<const char*, records::kRiteCount> dates;
};

// Every rite of deaths typed in both calendars: an ordinary day, 29 February (28 February
// in common years, 29 in leap years), the last day of a month and of a year, the last day of
// 昭和, and days of the old calendar (their Gregorian days).
const RiteCase kRites[] = {
    {"2023/3/12",
     {"2023-03-18", "2023-04-29", "2024-03-12", "2025-03-12", "2029-03-12", "2035-03-12",
      "2039-03-12", "2045-03-12", "2049-03-12", "2055-03-12", "2072-03-12"}},
    {"2024/2/29",
     {"2024-03-06", "2024-04-17", "2025-02-28", "2026-02-28", "2030-02-28", "2036-02-29",
      "2040-02-29", "2046-02-28", "2050-02-28", "2056-02-29", "2073-02-28"}},
    {"令和5年1月31日",
     {"2023-02-06", "2023-03-20", "2024-01-31", "2025-01-31", "2029-01-31", "2035-01-31",
      "2039-01-31", "2045-01-31", "2049-01-31", "2055-01-31", "2072-01-31"}},
    {"2022-12-31",
     {"2023-01-06", "2023-02-17", "2023-12-31", "2024-12-31", "2028-12-31", "2034-12-31",
      "2038-12-31", "2044-12-31", "2048-12-31", "2054-12-31", "2071-12-31"}},
    {"S64.1.7",
     {"1989-01-13", "1989-02-24", "1990-01-07", "1991-01-07", "1995-01-07", "2001-01-07",
      "2005-01-07", "2011-01-07", "2015-01-07", "2021-01-07", "2038-01-07"}},
    // The last day of the old calendar: its rites run into the new one.
    {"明治5年12月2日",
     {"1873-01-06", "1873-02-17", "1873-12-31", "1874-12-31", "1878-12-31", "1884-12-31",
      "1888-12-31", "1894-12-31", "1898-12-31", "1904-12-31", "1921-12-31"}},
    // 坂本龍馬: 慶応3年11月15日 is 10 December 1867.
    {"慶応三年十一月十五日",
     {"1867-12-16", "1868-01-27", "1868-12-10", "1869-12-10", "1873-12-10", "1879-12-10",
      "1883-12-10", "1889-12-10", "1893-12-10", "1899-12-10", "1916-12-10"}},
};

TEST(MemorialCalendar, EveryRiteOfADeathFallsOnItsDay) {
    for (const RiteCase& test : kRites) {
        SCOPED_TRACE(test.death);
        const std::optional<QDate> died =
            records::deathDay(family::parsePartialDate(q(test.death)));
        ASSERT_TRUE(died.has_value());
        const std::vector<records::Memorial> rites = records::memorialsOf(*died);
        ASSERT_EQ(rites.size(), static_cast<size_t>(records::kRiteCount));
        for (int i = 0; i < records::kRiteCount; ++i) {
            EXPECT_EQ(rites[i].rite, static_cast<records::Rite>(i));
            EXPECT_EQ(rites[i].date, day(test.dates[i]))
                << records::riteName(rites[i].rite).toStdString();
        }
    }
}

// Only a death of a known day has a calendar.
TEST(MemorialCalendar, ADeathWithoutAnExactDayHasNone) {
    for (const char* text : {"1970", "1970/3", "昭和45年3月", "1970/3/12頃", "1970/3/12以前",
                             "1970/3/1～1970/3/5", "没", "不明", "", "3/12"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(records::deathDay(family::parsePartialDate(q(text))).has_value());
    }
}

TEST(MemorialCalendar, RitesAreNamedAsTheTempleNamesThem) {
    EXPECT_EQ(records::riteName(records::Rite::FirstSeventhDay), q("初七日"));
    EXPECT_EQ(records::riteName(records::Rite::FortyNinthDay), q("四十九日"));
    EXPECT_EQ(records::riteName(records::Rite::FirstYear), q("一周忌"));
    EXPECT_EQ(records::riteName(records::Rite::Third), q("三回忌"));
    EXPECT_EQ(records::riteName(records::Rite::TwentyThird), q("二十三回忌"));
    EXPECT_EQ(records::riteName(records::Rite::Fiftieth), q("五十回忌"));
}

struct AgeCase {
    const char* birth;
    const char* death;
    std::optional<int> counted; // 享年
    std::optional<int> full;    // 行年
};

const AgeCase kAges[] = {
    // The birthday before, on and after the day of death in its year.
    {"1950/3/12", "2023/3/11", 74, 72},
    {"1950/3/12", "2023/3/12", 74, 73},
    {"1950/3/12", "2023/12/31", 74, 73},
    {"昭和25年3月12日", "令和5年3月11日", 74, 72},
    {"S25.3.12", "2023/1/5", 74, 72},
    // Born on New Year's Eve, died the next day: two years counted, no full year.
    {"2023/12/31", "2024/1/1", 2, 0},
    {"2024/2/29", "2025/2/28", 2, 0},
    {"2024/2/29", "2025/3/1", 2, 1},
    // Before 1873 the counting years are the old calendar's: 天保5年12月 fell in January 1835
    // but belongs to the year 1834.
    {"天保5年12月20日", "明治5年12月2日", 39, 37},
    {"明治5年12月2日", "明治6年1月1日", 2, 0},
    // A year alone counts, but leaves the full years open.
    {"1950", "2023/3/12", 74, std::nullopt},
    {"昭和25年", "令和5年", 74, std::nullopt},
    // Open dates, and a death before the birth.
    {"1950頃", "2023/3/12", std::nullopt, std::nullopt},
    {"不明", "2023/3/12", std::nullopt, std::nullopt},
    {"1950/3/12", "", std::nullopt, std::nullopt},
    {"2023/3/12", "1950/3/12", std::nullopt, std::nullopt},
};

TEST(AgeAtDeath, CountedAndFullYearsFromBirthAndDeath) {
    for (const AgeCase& test : kAges) {
        SCOPED_TRACE(std::string(test.birth) + " - " + test.death);
        const records::AgeAtDeath age = records::ageAtDeath(
            family::parsePartialDate(q(test.birth)), family::parsePartialDate(q(test.death)));
        EXPECT_EQ(age.counted, test.counted);
        EXPECT_EQ(age.full, test.full);
    }
}

TEST(AgeAtDeath, TextNamesTheKnownParts) {
    EXPECT_EQ(records::ageAtDeathText({74, 72}), q("享年74（数え）・行年72（満）"));
    EXPECT_EQ(records::ageAtDeathText({74, std::nullopt}), q("享年74（数え）"));
    EXPECT_EQ(records::ageAtDeathText({}), QString());
}

} // namespace

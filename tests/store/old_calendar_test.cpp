/*
 * Checks old_calendar's conversions between QDate and days of the old calendar, given as year,
 * month, leap flag and day. Days known from histories must convert both ways, and the leap months
 * found through daysInMonth must match a list. Impossible days must be refused, and every day of
 * the table must read back as itself in unbroken months. The first day of each era and the
 * rewriting of kanji numerals into digits are checked as well.
 */
#include "store/old_calendar.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

using old_calendar::Day;

namespace {

std::string text(const QDate& date) {
    return date.isValid() ? date.toString(Qt::ISODate).toStdString() : std::string("<none>");
}

} // namespace

// Days that histories give in both calendars.
TEST(OldCalendar, KnownDaysFallOnTheirGregorianDays) {
    struct Case {
        const char* event;
        Day day;
        QDate gregorian;
    };
    const std::vector<Case> cases = {
        {"明治元年1月1日", {1868, 1, false, 1}, QDate(1868, 1, 25)},
        {"明治5年12月2日, the last day", {1872, 12, false, 2}, QDate(1872, 12, 31)},
        {"桜田門外の変 安政7年3月3日", {1860, 3, false, 3}, QDate(1860, 3, 24)},
        {"ペリー来航 嘉永6年6月3日", {1853, 6, false, 3}, QDate(1853, 7, 8)},
        {"大政奉還 慶応3年10月14日", {1867, 10, false, 14}, QDate(1867, 11, 9)},
        {"鳥羽・伏見の戦い 慶応4年1月3日", {1868, 1, false, 3}, QDate(1868, 1, 27)},
        {"政体書 慶応4年閏4月21日", {1868, 4, true, 21}, QDate(1868, 6, 11)},
        {"大塩平八郎の乱 天保8年2月19日", {1837, 2, false, 19}, QDate(1837, 3, 25)},
        {"徳川家斉の死 天保12年閏1月30日", {1841, 1, true, 30}, QDate(1841, 3, 22)},
        {"水野忠邦の罷免 天保14年閏9月13日", {1843, 9, true, 13}, QDate(1843, 11, 4)},
        {"日米和親条約 嘉永7年3月3日", {1854, 3, false, 3}, QDate(1854, 3, 31)},
        {"日米修好通商条約 安政5年6月19日", {1858, 6, false, 19}, QDate(1858, 7, 29)},
        {"生麦事件 文久2年8月21日", {1862, 8, false, 21}, QDate(1862, 9, 14)},
        {"池田屋事件 元治元年6月5日", {1864, 6, false, 5}, QDate(1864, 7, 8)},
        {"禁門の変 元治元年7月19日", {1864, 7, false, 19}, QDate(1864, 8, 20)},
        {"近江屋事件 慶応3年11月15日", {1867, 11, false, 15}, QDate(1867, 12, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        EXPECT_EQ(text(old_calendar::toGregorian(c.day)), text(c.gregorian));
        // Each case is checked both ways; fromGregorian answers an optional, so a refused date
        // fails here as std::nullopt.
        EXPECT_EQ(old_calendar::fromGregorian(c.gregorian), std::optional(c.day));
    }
}

TEST(OldCalendar, LeapMonthsAreTheKnownOnes) {
    const std::vector<std::pair<int, int>> leaps = {
        {1830, 3}, {1832, 11}, {1835, 7}, {1838, 4}, {1841, 1}, {1843, 9}, {1846, 5}, {1849, 4},
        {1852, 2}, {1854, 7},  {1857, 5}, {1860, 3}, {1862, 8}, {1865, 5}, {1868, 4}, {1870, 10},
    };
    // A month is taken as leap when daysInMonth with the leap flag is nonzero, and the last such
    // month wins. A year with none expects 0, as does any year missing from `leaps`.
    for (int year = old_calendar::kFirstYear; year <= old_calendar::kLastYear; ++year) {
        int leap = 0;
        for (int month = 1; month <= 12; ++month) {
            if (old_calendar::daysInMonth(year, month, true) != 0) {
                leap = month;
            }
        }
        const auto known = std::find_if(leaps.begin(), leaps.end(),
                                        [year](const auto& pair) { return pair.first == year; });
        EXPECT_EQ(leap, known == leaps.end() ? 0 : known->second) << year;
    }
}

TEST(OldCalendar, DaysThatNeverWereAreRefused) {
    const std::vector<std::pair<const char*, Day>> cases = {
        {"明治5年12月3日, skipped by the change of calendar", {1872, 12, false, 3}},
        {"明治5年12月30日", {1872, 12, false, 30}},
        {"the 30th of a short month: 明治元年1月30日", {1868, 1, false, 30}},
        {"a leap month the year had not: 慶応3年閏4月1日", {1867, 4, true, 1}},
        {"month 13", {1860, 13, false, 1}},
        {"day 0", {1860, 3, false, 0}},
        {"before the table", {1829, 1, false, 1}},
        {"after the old calendar", {1873, 1, false, 1}},
    };
    for (const auto& [what, day] : cases) {
        EXPECT_FALSE(old_calendar::toGregorian(day).isValid()) << what;
    }
    // Month 12 of 1872 has just two days, which is why its days 3 and 30 above are refused.
    EXPECT_EQ(old_calendar::daysInMonth(1872, 12, false), 2);
    // 1873-01-01 comes right after 1872-12-31, which the first cases give as the second day of
    // month 12 of 1872, so it lies past the table.
    EXPECT_EQ(old_calendar::fromGregorian(QDate(1873, 1, 1)), std::nullopt);
}

// Every day the table covers reads back as itself, and the months follow each other without a
// gap: the table is whole.
TEST(OldCalendar, EveryDayRoundTrips) {
    const QDate first = old_calendar::firstDayOf(old_calendar::kFirstYear);
    ASSERT_TRUE(first.isValid());
    std::optional<Day> previous;
    // The walk stops before 1873-01-01, so the last day read is 1872-12-31, the second day of
    // month 12 of 1872.
    for (QDate date = first; date < QDate(1873, 1, 1); date = date.addDays(1)) {
        const std::optional<Day> day = old_calendar::fromGregorian(date);
        ASSERT_TRUE(day) << text(date);
        ASSERT_EQ(text(old_calendar::toGregorian(*day)), text(date));
        // Where the day number does not rise by one, a new month must have begun at day 1 and the
        // month just left must have ended on its full length of 29 or 30. The short last month of
        // 1872 is never left, so the walk does not check its length.
        if (previous && day->day != previous->day + 1) {
            ASSERT_EQ(day->day, 1) << text(date);
            const int length =
                old_calendar::daysInMonth(previous->year, previous->month, previous->leap);
            ASSERT_TRUE(length == 29 || length == 30) << text(date);
            ASSERT_EQ(previous->day, length) << text(date);
        }
        previous = day;
    }
    EXPECT_EQ(previous, std::optional(Day{1872, 12, false, 2}));
}

TEST(OldCalendar, ErasBeginOnTheirProclamation) {
    const std::vector<std::pair<QString, QDate>> cases = {
        {QStringLiteral("天保"), QDate(1831, 1, 23)}, {QStringLiteral("弘化"), QDate(1845, 1, 9)},
        {QStringLiteral("嘉永"), QDate(1848, 4, 1)},  {QStringLiteral("安政"), QDate(1855, 1, 15)},
        {QStringLiteral("万延"), QDate(1860, 4, 8)},  {QStringLiteral("文久"), QDate(1861, 3, 29)},
        {QStringLiteral("元治"), QDate(1864, 3, 27)}, {QStringLiteral("慶応"), QDate(1865, 5, 1)},
        {QStringLiteral("明治"), QDate(1868, 1, 25)},
    };
    for (const auto& [name, day] : cases) {
        // eraOn answers nullptr for a day before the first era it knows, as the check after the
        // loop shows for 1831-01-22.
        const old_calendar::Era* era = old_calendar::eraOn(day);
        ASSERT_NE(era, nullptr) << name.toStdString();
        EXPECT_EQ(QString::fromUtf16(era->name), name);
        const old_calendar::Era* before = old_calendar::eraOn(day.addDays(-1));
        // The day before must lie in another era or before all of them, so each listed date is the
        // very first day of its era.
        EXPECT_TRUE(before == nullptr || QString::fromUtf16(before->name) != name);
    }
    EXPECT_EQ(old_calendar::eraOn(QDate(1831, 1, 22)), nullptr); // still 文政
}

// Positional numerals (四十五 → 45), digit-by-digit ones with 〇 (二〇二四 → 2024), 千 for a thousand, and
// 廿 and 卅 for 20 and 30 all become digits. 元 in 元年 and text without numerals stay as typed.
TEST(OldCalendar, KanjiNumeralsBecomeDigits) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("昭和四十五年三月十二日"), QStringLiteral("昭和45年3月12日")},
        {QStringLiteral("平成元年十月十日"), QStringLiteral("平成元年10月10日")},
        {QStringLiteral("明治三十一年十二月二十日"), QStringLiteral("明治31年12月20日")},
        {QStringLiteral("大正十五年十二月三十一日"), QStringLiteral("大正15年12月31日")},
        {QStringLiteral("二〇二四年"), QStringLiteral("2024年")},
        {QStringLiteral("千九百七十年"), QStringLiteral("1970年")},
        {QStringLiteral("安政七年閏三月廿五日"), QStringLiteral("安政7年閏3月25日")},
        {QStringLiteral("卅日"), QStringLiteral("30日")},
        {QStringLiteral("不明"), QStringLiteral("不明")},
    };
    for (const auto& [typed, digits] : cases) {
        EXPECT_EQ(old_calendar::withDigits(typed), digits) << typed.toStdString();
    }
}

#include "store/date_text.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

using namespace date_text;

namespace {

const QDate kToday(2026, 12, 13);

std::string str(const std::optional<QDate>& date) {
    return date ? date->toString(QStringLiteral("yyyy-MM-dd")).toStdString()
                : std::string("<none>");
}

} // namespace

TEST(DateText, ParseReadsTheFormsPeopleType) {
    const std::vector<std::pair<QString, std::string>> cases = {
        // western
        {QStringLiteral("1970/3/12"), "1970-03-12"},
        {QStringLiteral("1970/03/12"), "1970-03-12"},
        {QStringLiteral("1970-03-12"), "1970-03-12"},
        {QStringLiteral("1970.3.12"), "1970-03-12"},
        {QStringLiteral(" 1970 / 3 / 12 "), "1970-03-12"},
        {QStringLiteral("70/3/12"), "1970-03-12"}, // two-digit years: 1930 to 2029
        {QStringLiteral("29/3/12"), "2029-03-12"},
        {QStringLiteral("30/3/12"), "1930-03-12"},
        {QStringLiteral("1970年3月12日"), "1970-03-12"},
        {QStringLiteral("1970年3月12"), "1970-03-12"},
        // year and month: the first of the month
        {QStringLiteral("1970/3"), "1970-03-01"},
        {QStringLiteral("1970-3"), "1970-03-01"},
        {QStringLiteral("1970年3月"), "1970-03-01"},
        // month and day: this year
        {QStringLiteral("3/12"), "2026-03-12"},
        {QStringLiteral("3月12日"), "2026-03-12"},
        // era letters, either case, and era names
        {QStringLiteral("S45/3/12"), "1970-03-12"},
        {QStringLiteral("s45.3.12"), "1970-03-12"},
        {QStringLiteral("S45-3-12"), "1970-03-12"},
        {QStringLiteral("S45/3"), "1970-03-01"},
        {QStringLiteral("R2/5/1"), "2020-05-01"},
        {QStringLiteral("昭和45年3月12日"), "1970-03-12"},
        {QStringLiteral("S45年3月12日"), "1970-03-12"},
        {QStringLiteral("平成元年1月8日"), "1989-01-08"},
        {QStringLiteral("H元年1月8日"), "1989-01-08"},
        // each era's first day
        {QStringLiteral("M1/1/1"), "1868-01-25"}, // of the old calendar
        {QStringLiteral("t1/7/30"), "1912-07-30"},
        {QStringLiteral("S1/12/25"), "1926-12-25"},
        {QStringLiteral("h1/1/8"), "1989-01-08"},
        {QStringLiteral("R1/5/1"), "2019-05-01"},
        {QStringLiteral("H1/1"), "1989-01-01"}, // the month in which Heisei began
        // after an era's end, within its last calendar year
        {QStringLiteral("S64/1/8"), "1989-01-08"},
        {QStringLiteral("H31/5/1"), "2019-05-01"},
        {QStringLiteral("M45/12/31"), "1912-12-31"},
        // full width
        {QStringLiteral("１９７０／３／１２"), "1970-03-12"},
        {QStringLiteral("Ｓ４５．３．１２"), "1970-03-12"},
        {QStringLiteral("昭和４５年３月１２日"), "1970-03-12"},
        {QStringLiteral("㍼45年3月12日"), "1970-03-12"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(str(parseDate(text, kToday)), expected) << text.toStdString();
    }
}

TEST(DateText, ParseRefusesWhatIsNoDate) {
    const std::vector<QString> cases = {
        // no such day
        QStringLiteral("1970/2/30"),
        QStringLiteral("1970/13/1"),
        QStringLiteral("2/29"), // 2026 is no leap year
        QStringLiteral("昭和45年2月30日"),
        // before the era began, or past its last year
        QStringLiteral("H1/1/7"),
        QStringLiteral("S1/12/24"),
        QStringLiteral("T1/7/29"),
        QStringLiteral("R1/4/30"),
        QStringLiteral("S0/1/1"),
        QStringLiteral("S65/1/1"),
        QStringLiteral("T16/1/1"),
        QStringLiteral("S123/1/1"),
        // not a date form
        QString(),
        QStringLiteral("-"),
        QStringLiteral("不明"),
        QStringLiteral("明治の頃"),
        QStringLiteral("1970"),
        QStringLiteral("1970年"),
        QStringLiteral("3.12"),
        QStringLiteral("1970.3"),
        QStringLiteral("1970/3-12"),
        QStringLiteral("1970/3/12 10:00"),
        QStringLiteral("X45/3/12"),
        QStringLiteral("元年3月1日"),
        QStringLiteral("S3月12日"),
        QStringLiteral("0045/3/12"),
        // a number longer than its place allows, or a part too many
        QStringLiteral("12345/1/1"),
        QStringLiteral("1970/123/1"),
        QStringLiteral("1970/3/123"),
        QStringLiteral("1970年3月123日"),
        QStringLiteral("123月4日"),
        QStringLiteral("1970/3/12/1"),
        QStringLiteral("S45"),
        QStringLiteral("S"),
    };
    for (const QString& text : cases) {
        EXPECT_EQ(str(parseDate(text, kToday)), "<none>") << text.toStdString();
    }
}

TEST(DateText, DisplayTextFormatsOnlyWhereTheMeaningStays) {
    const std::vector<std::pair<QVariant, QString>> cases = {
        {QVariant(), QString()},
        {QVariant(QMetaType::fromType<QString>()), QString()}, // a null column
        // year, month and day, or year and month, spelt with "/": the short date
        {QStringLiteral("1970/3/12"), QStringLiteral("1970/03/12")},
        {QStringLiteral("1970/03/12"), QStringLiteral("1970/03/12")},
        {QStringLiteral(" 1970 / 3 / 12 "), QStringLiteral("1970/03/12")},
        {QStringLiteral("S45/3/12"), QStringLiteral("1970/03/12")},
        {QStringLiteral("h1/1/8"), QStringLiteral("1989/01/08")},
        {QStringLiteral("1970/3"), QStringLiteral("1970/03")},
        {QStringLiteral("S45/3"), QStringLiteral("1970/03")},
        {QStringLiteral("１９７０／３／１２"), QStringLiteral("1970/03/12")},
        {QStringLiteral("１９７０／３"), QStringLiteral("1970/03")},
        // a date value: its short date
        {QDate(1970, 3, 12), QStringLiteral("1970/03/12")},
        {QDateTime(QDate(1970, 3, 12), QTime(8, 0)), QStringLiteral("1970/03/12")},
        // valid dates the short form would hide: as stored
        {QStringLiteral("1970-03-12"), QStringLiteral("1970-03-12")},
        {QStringLiteral("1970.3.12"), QStringLiteral("1970.3.12")},
        {QStringLiteral("1970-3"), QStringLiteral("1970-3")},
        {QStringLiteral("1970年3月12日"), QStringLiteral("1970年3月12日")},
        {QStringLiteral("昭和45年3月12日"), QStringLiteral("昭和45年3月12日")},
        {QStringLiteral("3月12日"), QStringLiteral("3月12日")},
        // month and day would become this year's year and month: as stored
        {QStringLiteral("3/12"), QStringLiteral("3/12")},
        {QStringLiteral("１２／１"), QStringLiteral("１２／１")},
        // a two-digit year would gain a century the text does not name: as stored
        {QStringLiteral("29/3/12"), QStringLiteral("29/3/12")},
        {QStringLiteral("70/3/12"), QStringLiteral("70/3/12")},
        // text that is no date stays as typed
        {QStringLiteral("不明"), QStringLiteral("不明")},
        {QStringLiteral("明治の頃"), QStringLiteral("明治の頃")},
        {QStringLiteral("1970/2/30"), QStringLiteral("1970/2/30")},
        {QStringLiteral("-"), QStringLiteral("-")},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(displayText(value, kToday), expected) << value.toString().toStdString();
    }
}

TEST(DateText, TodayShortDateIsYearMonthDayWithSlashes) {
    EXPECT_EQ(todayShortDate(QDate(2026, 12, 13)), QStringLiteral("2026/12/13"));
    EXPECT_EQ(todayShortDate(QDate(2027, 1, 5)), QStringLiteral("2027/01/05"));
    // What the double-click writes reads back as a full date.
    EXPECT_EQ(displayText(todayShortDate(kToday)), QStringLiteral("2026/12/13"));
}

TEST(DateText, EraDateWritesEraNameAndYearWithTwoDigitMonthAndDay) {
    const std::vector<std::pair<QDate, QString>> cases = {
        {QDate(2026, 12, 13), QStringLiteral("令和8年12月13日")},
        {QDate(2019, 5, 1), QStringLiteral("令和1年05月01日")},
        {QDate(2019, 4, 30), QStringLiteral("平成31年04月30日")},
        {QDate(2006, 10, 31), QStringLiteral("平成18年10月31日")},
        {QDate(1989, 1, 8), QStringLiteral("平成1年01月08日")},
        {QDate(1989, 1, 7), QStringLiteral("昭和64年01月07日")},
        {QDate(1970, 3, 12), QStringLiteral("昭和45年03月12日")},
        {QDate(), QString()},
    };
    for (const auto& [date, expected] : cases) {
        EXPECT_EQ(eraDate(date), expected) << date.toString(Qt::ISODate).toStdString();
    }
}

// The parser's era table and ICU's must agree: every era's first day and the day before it,
// and one day a month everywhere else.
TEST(DateText, EraDatesParseBackToTheSameDay) {
    std::vector<QDate> days;
    for (QDate month(1873, 1, 15); month.year() <= 2030; month = month.addMonths(1)) {
        days.push_back(month);
    }
    for (const QDate& first :
         {QDate(1912, 7, 30), QDate(1926, 12, 25), QDate(1989, 1, 8), QDate(2019, 5, 1)}) {
        days.push_back(first);
        days.push_back(first.addDays(-1));
    }
    for (const QDate& day : days) {
        const QString text = eraDate(day);
        EXPECT_EQ(str(parseDate(text)), str(day)) << text.toStdString();
    }
}

// Until 明治5年12月2日 Japan kept the old lunisolar calendar; then came 明治6年1月1日.
TEST(DateText, MeijiYearsOneToFiveAreDaysOfTheOldCalendar) {
    const std::vector<std::pair<QString, std::string>> cases = {
        {QStringLiteral("M1/1/1"), "1868-01-25"},
        {QStringLiteral("明治元年1月1日"), "1868-01-25"},
        {QStringLiteral("M5/12/2"), "1872-12-31"},
        {QStringLiteral("明治5年12月2日"), "1872-12-31"},
        {QStringLiteral("M5/12"), "1872-12-30"},
        {QStringLiteral("M6/1/1"), "1873-01-01"},
        {QStringLiteral("明治五年十二月二日"), "1872-12-31"},
        {QStringLiteral("昭和四十五年三月十二日"), "1970-03-12"},
        {QStringLiteral("平成元年十月十日"), "1989-10-10"},
        // never were
        {QStringLiteral("M5/12/3"), "<none>"},
        {QStringLiteral("明治5年12月31日"), "<none>"},
        {QStringLiteral("M1/1/30"), "<none>"}, // the 1st month of 1868 had 29 days
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(str(parseDate(text, kToday)), expected) << text.toStdString();
    }
    EXPECT_EQ(displayText(QStringLiteral("M5/12/2")), QStringLiteral("1872/12/31"));
    EXPECT_EQ(displayText(QStringLiteral("M5/12/31")), QStringLiteral("M5/12/31"));
    EXPECT_EQ(eraDate(QDate(1872, 12, 31)), QStringLiteral("明治5年12月02日"));
    EXPECT_EQ(eraDate(QDate(1868, 6, 11)), QStringLiteral("明治1年閏04月21日"));
    EXPECT_EQ(eraDate(QDate(1860, 3, 24)), QStringLiteral("安政7年03月03日"));
}

TEST(DateText, AmPmTimeUsesTheTwelveHourClock) {
    const std::vector<std::pair<QTime, QString>> cases = {
        {QTime(0, 10), QStringLiteral("午前 12:10")},
        {QTime(9, 5), QStringLiteral("午前 9:05")},
        {QTime(11, 59), QStringLiteral("午前 11:59")},
        {QTime(12, 0), QStringLiteral("午後 12:00")},
        {QTime(13, 7), QStringLiteral("午後 1:07")},
        {QTime(23, 59), QStringLiteral("午後 11:59")},
    };
    for (const auto& [time, expected] : cases) {
        EXPECT_EQ(amPmTime(time), expected) << time.toString().toStdString();
    }
}

#include "exchange/gedcom_dates.h"

#include <gtest/gtest.h>

namespace {

struct DateCase {
    const char* typed;
    const char* value; // the DATE line's value
    bool noted;        // whether the typed text follows as NOTE
};

TEST(GedcomDatesTest, TypedTextsBecomeDateValuesAndKeepTheirWordingInTheNote) {
    const std::vector<DateCase> cases = {
        // The western form a reader writes back needs no note; any other wording keeps one.
        {"1970/3/12", "12 MAR 1970", false},
        {"1970/03/12", "12 MAR 1970", true},
        {"1970年3月12日", "12 MAR 1970", true},
        {"1970年3月", "MAR 1970", false},
        {"1970/3", "MAR 1970", true}, // March 1970, never the 1st of March
        {"1970年", "1970", false},
        {"1970", "1970", true},
        // 和暦 is always noted; the eras' first and last days are checked.
        {"昭和64年1月7日", "7 JAN 1989", true},
        {"昭和64年1月8日", "(昭和64年1月8日)", true},
        {"平成元年1月8日", "8 JAN 1989", true},
        {"平成元年1月7日", "(平成元年1月7日)", true},
        {"S45.3.12", "12 MAR 1970", true},
        // The day of an era change is in both eras.
        {"明治45年7月30日", "30 JUL 1912", true},
        {"大正元年7月30日", "30 JUL 1912", true},
        {"大正15年12月25日", "25 DEC 1926", true},
        // DATE is Gregorian: a day of the old calendar is written as the Gregorian day, a year
        // of it as the range of its days.
        {"明治5年12月2日", "31 DEC 1872", true},
        {"明治元年1月1日", "25 JAN 1868", true},
        {"安政7年3月3日", "24 MAR 1860", true},
        {"安政3年", "BET 6 FEB 1856 AND 25 JAN 1857", true},
        {"明治5年12月3日", "(明治5年12月3日)", true},
        {"昭和45年", "1970", true},
        // Approximate, before, after and ranges; an approximate range is the plain range.
        {"昭和45年頃", "ABT 1970", true},
        {"1970年以前", "BEF 1970", true},
        {"1970年以降", "AFT 1970", true},
        {"1970年～1975年", "BET 1970 AND 1975", true},
        {"昭和40年代", "BET 1965 AND 1974", true},
        {"約1970年～1975年", "BET 1970 AND 1975", true},
        // Texts that are no date are phrases, their parentheses made harmless.
        {"不明", "(不明)", true},
        {"3/12", "(3/12)", true},
        {"70/3/12", "(70/3/12)", true},
        {"戦前(推定)", "(戦前（推定）)", true},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.typed);
        const QString typed = QString::fromUtf8(c.typed);
        const auto date = gedcom_dates::fromTyped(typed);
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(date->value.toStdString(), c.value);
        EXPECT_EQ(date->note, c.noted ? typed : QString());
        EXPECT_FALSE(date->value.startsWith(QStringLiteral("INT")));
    }
}

TEST(GedcomDatesTest, AnEmptyTextIsNoDate) {
    EXPECT_FALSE(gedcom_dates::fromTyped(u"").has_value());
    EXPECT_FALSE(gedcom_dates::fromTyped(u" \u3000").has_value());
}

} // namespace

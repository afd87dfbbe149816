/*
 * Tests parsePartialDate, which turns typed date text into a PartialDate. Typed forms include
 * western, era, full-width, kanji-numeral, approximate, range and decade text. A PartialDate holds
 * a start point, an optional end, a qualifier, a per-point precision and era, and a flaw when the
 * text is no date. Each test parses first and then checks something derived from the result: a
 * compact test-only rendering built by point and meaning, the GEDCOM and Japanese-era texts, the
 * earliest and latest days, the order under sortsBefore, and fullYearsBetween. The old-calendar
 * cases pin how days before 1873 map to Gregorian days while keeping the era and lunisolar month
 * they were typed with.
 */
#include "family/partial_date.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace family;

namespace {

// Renders one point only as far as its precision goes, so a month or year that was typed never
// gains an invented day. A year-precision 1970 prints "1970", a month-precision March prints
// "1970-03", and only a day-precision point gets "-12".
std::string point(const DatePoint& p) {
    std::string text = std::to_string(p.year);
    if (p.precision != DatePrecision::Year) {
        // Pads to two digits by choosing the separator: month 3 gives "-03" and month 12 gives
        // "-12". The day below is padded the same way.
        text += (p.month < 10 ? "-0" : "-") + std::to_string(p.month);
    }
    if (p.precision == DatePrecision::Day) {
        text += (p.day < 10 ? "-0" : "-") + std::to_string(p.day);
    }
    // The suffix appears only when the text was typed in an era. Western input leaves era empty,
    // which is what tells "1970-03-12" apart from "1970-03-12(S)" in the expectations.
    if (p.era) {
        // The array is indexed by the era enum's underlying value, so its entries must follow the
        // enumerators' order. Eras before 明治 print by name and the modern ones by letter, matching
        // the expected strings.
        static const char* const eras[] = {"天保", "弘化", "嘉永", "安政", "万延", "文久", "元治",
                                           "慶応", "M",    "T",    "S",    "H",    "R"};
        text += std::string("(") + eras[static_cast<int>(*p.era)] + ")";
    }
    return text;
}

// "1970-03-12", "1970-03" (month precision), "1970" (year precision), "(S)" for the era it was
// typed in, "about "/"before "/"after ", "a..b" for a range; "no date: reason" otherwise.
std::string meaning(const PartialDate& date) {
    // A result that is no date renders its flaw, so each expectation states why the text was
    // refused rather than just that it was. The array is indexed by the flaw enum's value and must
    // follow its order.
    if (!date.isDate()) {
        static const char* const flaws[] = {"none",           "not date text", "no year",
                                            "two-digit year", "no such day",   "outside era",
                                            "reversed range"};
        return std::string("no date: ") + flaws[static_cast<int>(date.flaw)];
    }
    // Indexed by the qualifier's value; the empty first entry leaves a plain date unprefixed. The
    // prefix goes before the start only, so a qualified decade reads "about 1965(S)..1974(S)"
    // rather than qualifying each end.
    static const char* const qualifiers[] = {"", "about ", "before ", "after "};
    std::string text = qualifiers[static_cast<int>(date.qualifier)] + point(date.start);
    // Only a range has an end point. A decade produces one too: 昭和40年代 gives start 1965 and end
    // 1974, each carrying the era it was typed in.
    if (date.end) {
        text += ".." + point(*date.end);
    }
    return text;
}

} // namespace

// Each case pairs typed text with its rendering from meaning. Together they fix that "1970/3" is a
// month, not its first day, that a full-width form reads like its narrow one, and that the days on
// either side of each era change are accepted or refused. Texts that are no date must report a
// specific flaw, and a two-digit year is refused rather than guessed into a century.
TEST(PartialDate, ReadsEachTypedFormWithItsPrecision) {
    const std::vector<std::pair<QString, std::string>> cases = {
        // western, with each precision: "1970/3" is March, not its first day
        {QStringLiteral("1970/3/12"), "1970-03-12"},
        {QStringLiteral("1970-03-12"), "1970-03-12"},
        {QStringLiteral("1970.3.12"), "1970-03-12"},
        {QStringLiteral("1970年3月12日"), "1970-03-12"},
        {QStringLiteral("1970年3月12"), "1970-03-12"},
        {QStringLiteral(" 1970 / 3 / 12 "), "1970-03-12"},
        {QStringLiteral("西暦1970年3月12日"), "1970-03-12"},
        {QStringLiteral("1970/3"), "1970-03"},
        {QStringLiteral("1970-3"), "1970-03"},
        {QStringLiteral("1970年3月"), "1970-03"},
        {QStringLiteral("1970年"), "1970"},
        {QStringLiteral("1970"), "1970"},
        {QStringLiteral("794年"), "794"},
        // full width
        {QStringLiteral("１９７０／３／１２"), "1970-03-12"},
        {QStringLiteral("１９７０年３月"), "1970-03"},
        {QStringLiteral("Ｓ４５．３．１２"), "1970-03-12(S)"},
        {QStringLiteral("昭和４５年３月１２日"), "1970-03-12(S)"},
        {QStringLiteral("㍼45年3月12日"), "1970-03-12(S)"},
        // eras by name and by letter, either case
        {QStringLiteral("昭和45年3月12日"), "1970-03-12(S)"},
        {QStringLiteral("昭和45年3月"), "1970-03(S)"},
        {QStringLiteral("昭和45年"), "1970(S)"},
        {QStringLiteral("S45.3.12"), "1970-03-12(S)"},
        {QStringLiteral("s45/3/12"), "1970-03-12(S)"},
        {QStringLiteral("S45-3-12"), "1970-03-12(S)"},
        {QStringLiteral("S45/3"), "1970-03(S)"},
        {QStringLiteral("S45"), "1970(S)"},
        {QStringLiteral("S45年3月12日"), "1970-03-12(S)"},
        {QStringLiteral("m10.1.1"), "1877-01-01(M)"},
        {QStringLiteral("T5/5/5"), "1916-05-05(T)"},
        {QStringLiteral("R2/5/1"), "2020-05-01(R)"},
        // 元年 and year 1
        {QStringLiteral("平成元年"), "1989(H)"},
        {QStringLiteral("平成元年1月"), "1989-01(H)"},
        {QStringLiteral("H元年1月8日"), "1989-01-08(H)"},
        {QStringLiteral("令和1年"), "2019(R)"},
        {QStringLiteral("令和元年5月1日"), "2019-05-01(R)"},
        // each era's first and last day, and the days either side
        {QStringLiteral("明治元年1月1日"), "1868-01-25(M)"}, // of the old calendar
        {QStringLiteral("明治45年7月29日"), "1912-07-29(M)"},
        {QStringLiteral("大正元年7月29日"), "no date: outside era"},
        {QStringLiteral("大正元年7月30日"), "1912-07-30(T)"},
        {QStringLiteral("大正15年12月24日"), "1926-12-24(T)"},
        {QStringLiteral("昭和元年12月24日"), "no date: outside era"},
        {QStringLiteral("昭和元年12月25日"), "1926-12-25(S)"},
        {QStringLiteral("昭和64年1月7日"), "1989-01-07(S)"},
        {QStringLiteral("昭和64年1月8日"), "no date: outside era"},
        {QStringLiteral("S64.1.8"), "no date: outside era"},
        {QStringLiteral("昭和64年1月"), "1989-01(S)"},
        {QStringLiteral("昭和64年2月"), "no date: outside era"},
        {QStringLiteral("昭和64年"), "1989(S)"},
        {QStringLiteral("昭和65年"), "no date: outside era"},
        {QStringLiteral("平成元年1月7日"), "no date: outside era"},
        {QStringLiteral("平成元年1月8日"), "1989-01-08(H)"},
        {QStringLiteral("平成31年4月30日"), "2019-04-30(H)"},
        {QStringLiteral("平成31年5月1日"), "no date: outside era"},
        {QStringLiteral("H31/5"), "no date: outside era"},
        {QStringLiteral("平成32年"), "no date: outside era"},
        {QStringLiteral("令和元年4月30日"), "no date: outside era"},
        {QStringLiteral("S0/1/1"), "no date: outside era"},
        {QStringLiteral("S123/1/1"), "no date: outside era"},
        // approximate, before and after
        {QStringLiteral("1970年頃"), "about 1970"},
        {QStringLiteral("1970頃"), "about 1970"},
        {QStringLiteral("昭和45年ごろ"), "about 1970(S)"},
        {QStringLiteral("約1970年"), "about 1970"},
        {QStringLiteral("1970年3月頃"), "about 1970-03"},
        {QStringLiteral("1970年以前"), "before 1970"},
        {QStringLiteral("S45前"), "before 1970(S)"},
        {QStringLiteral("1970年以降"), "after 1970"},
        {QStringLiteral("1970/3/12以後"), "after 1970-03-12"},
        // ranges and decades
        {QStringLiteral("1970年～1975年"), "1970..1975"},
        {QStringLiteral("1970年〜1975年"), "1970..1975"},
        {QStringLiteral("1970~1975"), "1970..1975"},
        {QStringLiteral("1970-1975"), "1970..1975"},
        {QStringLiteral("1970/3～1970/5/2"), "1970-03..1970-05-02"},
        {QStringLiteral("昭和40年～45年"), "1965(S)..1970(S)"},
        {QStringLiteral("1970年3月～5月"), "1970-03..1970-05"},
        {QStringLiteral("S45/3/1～3/12"), "1970-03-01(S)..1970-03-12(S)"},
        {QStringLiteral("3月～5月"), "no date: no year"},
        {QStringLiteral("昭和60年～平成2年"), "1985(S)..1990(H)"},
        {QStringLiteral("昭和40年代"), "1965(S)..1974(S)"},
        {QStringLiteral("昭和60年代"), "1985(S)..1989(S)"},
        {QStringLiteral("1960年代"), "1960..1969"},
        {QStringLiteral("昭和40年代頃"), "about 1965(S)..1974(S)"},
        {QStringLiteral("1975年～1970年"), "no date: reversed range"},
        // texts that are no date: kept, and why
        {QString(), "no date: not date text"},
        {QStringLiteral("不明"), "no date: not date text"},
        {QStringLiteral("昭和"), "no date: not date text"},
        {QStringLiteral("明治の頃"), "no date: not date text"},
        {QStringLiteral("-"), "no date: not date text"},
        {QStringLiteral("1970.3"), "no date: not date text"},
        {QStringLiteral("3.12"), "no date: not date text"},
        {QStringLiteral("1970/3-12"), "no date: not date text"},
        {QStringLiteral("1970/3/12 10:00"), "no date: not date text"},
        {QStringLiteral("X45/3/12"), "no date: not date text"},
        {QStringLiteral("元年3月1日"), "no date: not date text"},
        {QStringLiteral("0045/3/12"), "no date: not date text"},
        {QStringLiteral("12345"), "no date: not date text"},
        {QStringLiteral("1960年代～1970年"), "no date: not date text"},
        {QStringLiteral("1970/13/1"), "no date: no such day"},
        {QStringLiteral("1970/2/30"), "no date: no such day"},
        {QStringLiteral("昭和45年2月30日"), "no date: no such day"},
        {QStringLiteral("1970年0月"), "no date: no such day"},
        {QStringLiteral("2月30日"), "no date: no year"},
        {QStringLiteral("3月12日"), "no date: no year"},
        {QStringLiteral("3/12"), "no date: no year"},
        // the display's 1930–2029 window would invent a century
        {QStringLiteral("70/3/12"), "no date: two-digit year"},
        {QStringLiteral("29/3/12"), "no date: two-digit year"},
        {QStringLiteral("70年"), "no date: two-digit year"},
        {QStringLiteral("70/3"), "no date: two-digit year"},
    };
    // Every parse, including failures and the null QString, must also keep the typed string
    // unchanged in date.text, so it can be written back as typed.
    for (const auto& [text, expected] : cases) {
        const PartialDate date = parsePartialDate(text);
        EXPECT_EQ(meaning(date), expected) << text.toStdString();
        EXPECT_EQ(date.text, text) << "the typed text is kept";
    }
}

// The two writers read the same parsed date. The era written back is the one typed, so 平成元年 stays
// 平成 and 昭和64年 stays 昭和, though both are 1989. A western year or month shared by two eras stays
// western, while 1989/2 lies wholly in 平成 and becomes 平成元年2月. Text that is no date goes out
// unchanged as era text, and for GEDCOM it goes in parentheses on one line, with the newline
// turned to a space and the inner ASCII parentheses made full width.
TEST(PartialDate, WritesGedcomAndTheJapaneseEra) {
    struct Case {
        QString typed;
        QString gedcom;
        QString era;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("1970/3/12"), QStringLiteral("12 MAR 1970"),
         QStringLiteral("昭和45年3月12日")},
        {QStringLiteral("1970/3"), QStringLiteral("MAR 1970"), QStringLiteral("昭和45年3月")},
        {QStringLiteral("1970"), QStringLiteral("1970"), QStringLiteral("昭和45年")},
        {QStringLiteral("Ｓ４５．３．１２"), QStringLiteral("12 MAR 1970"),
         QStringLiteral("昭和45年3月12日")},
        {QStringLiteral("1970年頃"), QStringLiteral("ABT 1970"), QStringLiteral("昭和45年頃")},
        {QStringLiteral("1970年以前"), QStringLiteral("BEF 1970"), QStringLiteral("昭和45年以前")},
        {QStringLiteral("1970年以降"), QStringLiteral("AFT 1970"), QStringLiteral("昭和45年以降")},
        {QStringLiteral("昭和40年代"), QStringLiteral("BET 1965 AND 1974"),
         QStringLiteral("昭和40年～昭和49年")},
        {QStringLiteral("1960年代以降"), QStringLiteral("AFT 1969"),
         QStringLiteral("昭和35年～昭和44年以降")},
        {QStringLiteral("昭和40年代頃"), QStringLiteral("INT BET 1965 AND 1974 (昭和40年代頃)"),
         QStringLiteral("昭和40年～昭和49年頃")},
        // the era it was typed in, whatever the day's era: 平成元年 and 昭和64年 share 1989
        {QStringLiteral("平成元年"), QStringLiteral("1989"), QStringLiteral("平成元年")},
        {QStringLiteral("昭和64年1月7日"), QStringLiteral("7 JAN 1989"),
         QStringLiteral("昭和64年1月7日")},
        // a western year or month that two eras share stays western
        {QStringLiteral("1989年"), QStringLiteral("1989"), QStringLiteral("1989年")},
        {QStringLiteral("1989/1"), QStringLiteral("JAN 1989"), QStringLiteral("1989年1月")},
        {QStringLiteral("1989/2"), QStringLiteral("FEB 1989"), QStringLiteral("平成元年2月")},
        {QStringLiteral("2019/5/1"), QStringLiteral("1 MAY 2019"),
         QStringLiteral("令和元年5月1日")},
        {QStringLiteral("1850/3/12"), QStringLiteral("12 MAR 1850"),
         QStringLiteral("嘉永3年1月29日")},
        // no date: the words as GEDCOM's date phrase, on one line, its parentheses harmless
        {QStringLiteral("不明"), QStringLiteral("(不明)"), QStringLiteral("不明")},
        {QStringLiteral("S64.1.8"), QStringLiteral("(S64.1.8)"), QStringLiteral("S64.1.8")},
        {QStringLiteral("70/3/12"), QStringLiteral("(70/3/12)"), QStringLiteral("70/3/12")},
        {QStringLiteral("大正(推定)\n戦前"), QStringLiteral("(大正（推定） 戦前)"),
         QStringLiteral("大正(推定)\n戦前")},
        {QString(), QString(), QString()},
    };
    // Both writers are compared on every case here, including no-date and empty input; the later
    // tests compare them only when isDate() holds.
    for (const Case& c : cases) {
        const PartialDate date = parsePartialDate(c.typed);
        EXPECT_EQ(toGedcom(date), c.gedcom) << c.typed.toStdString();
        EXPECT_EQ(toJapaneseEra(date), c.era) << c.typed.toStdString();
    }
}

// The day an era changed belongs to both: the new era was proclaimed that day, and records
// write it either way. The changes on the following morning (平成, 令和) have no shared day.
TEST(PartialDate, TheDayOfAnEraChangeReadsInBothEras) {
    // The era and gedcom fields are left empty in rows expected to be no date, since they are only
    // compared when the parse succeeds.
    struct Case {
        QString typed;
        std::string meaning;
        QString era; // written back
        QString gedcom;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("明治45年7月30日"), "1912-07-30(M)", QStringLiteral("明治45年7月30日"),
         QStringLiteral("30 JUL 1912")},
        {QStringLiteral("大正元年7月30日"), "1912-07-30(T)", QStringLiteral("大正元年7月30日"),
         QStringLiteral("30 JUL 1912")},
        {QStringLiteral("明治45年7月31日"), "no date: outside era", {}, {}},
        {QStringLiteral("大正15年12月25日"), "1926-12-25(T)", QStringLiteral("大正15年12月25日"),
         QStringLiteral("25 DEC 1926")},
        {QStringLiteral("昭和元年12月25日"), "1926-12-25(S)", QStringLiteral("昭和元年12月25日"),
         QStringLiteral("25 DEC 1926")},
        {QStringLiteral("大正15年12月26日"), "no date: outside era", {}, {}},
        {QStringLiteral("昭和64年1月7日"), "1989-01-07(S)", QStringLiteral("昭和64年1月7日"),
         QStringLiteral("7 JAN 1989")},
        {QStringLiteral("昭和64年1月8日"), "no date: outside era", {}, {}},
        {QStringLiteral("平成元年1月7日"), "no date: outside era", {}, {}},
        {QStringLiteral("平成31年4月30日"), "2019-04-30(H)", QStringLiteral("平成31年4月30日"),
         QStringLiteral("30 APR 2019")},
        {QStringLiteral("平成31年5月1日"), "no date: outside era", {}, {}},
        {QStringLiteral("令和元年4月30日"), "no date: outside era", {}, {}},
        // a western day of a change takes the era proclaimed on it
        {QStringLiteral("1912/7/30"), "1912-07-30", QStringLiteral("大正元年7月30日"),
         QStringLiteral("30 JUL 1912")},
        {QStringLiteral("1926/12/25"), "1926-12-25", QStringLiteral("昭和元年12月25日"),
         QStringLiteral("25 DEC 1926")},
    };
    // SCOPED_TRACE tags every failure in this loop with the typed text, because the expectations
    // inside do not print it themselves.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const PartialDate date = parsePartialDate(c.typed);
        EXPECT_EQ(meaning(date), c.meaning);
        // Writers are checked only for real dates, so the empty era and gedcom in the refused rows
        // never take part. The pairs of rows show the change day read in both eras, while the day
        // after in the old era, or before in the new one, is refused.
        if (date.isDate()) {
            EXPECT_EQ(toJapaneseEra(date), c.era);
            EXPECT_EQ(toGedcom(date), c.gedcom);
        }
    }
}

// Until 明治5年12月2日 (1872-12-31) the days were those of the old lunisolar calendar; GEDCOM's
// dates are Gregorian, and a month or year of the old calendar is a range of its days.
TEST(PartialDate, DatesBefore1873AreDaysOfTheOldCalendar) {
    // Same shape as the previous test's case: era and gedcom matter only when the typed text
    // parses as a date.
    struct Case {
        QString typed;
        std::string meaning;
        QString era;
        QString gedcom;
    };
    // The Gregorian days in these rows come from the old calendar's own month lengths and leap
    // months. A month or year of it becomes a GEDCOM BET range of its first and last days, e.g.
    // 明治5年12月 spans only 30 and 31 Dec 1872, because the calendar switched after its second day.
    // Western days before 1873 are written back in the old calendar only while an era is known:
    // 1850/3/12 becomes 嘉永3年1月29日, but 1820/3/12 and the month 1870/3 stay western.
    const std::vector<Case> cases = {
        {QStringLiteral("明治元年1月1日"), "1868-01-25(M)", QStringLiteral("明治元年1月1日"),
         QStringLiteral("25 JAN 1868")},
        {QStringLiteral("明治5年12月2日"), "1872-12-31(M)", QStringLiteral("明治5年12月2日"),
         QStringLiteral("31 DEC 1872")},
        {QStringLiteral("明治6年1月1日"), "1873-01-01(M)", QStringLiteral("明治6年1月1日"),
         QStringLiteral("1 JAN 1873")},
        {QStringLiteral("M5.12.2"), "1872-12-31(M)", QStringLiteral("明治5年12月2日"),
         QStringLiteral("31 DEC 1872")},
        {QStringLiteral("明治五年十二月二日"), "1872-12-31(M)", QStringLiteral("明治5年12月2日"),
         QStringLiteral("31 DEC 1872")},
        {QStringLiteral("慶応4年1月1日"), "1868-01-25(慶応)", QStringLiteral("慶応4年1月1日"),
         QStringLiteral("25 JAN 1868")},
        {QStringLiteral("安政7年3月3日"), "1860-03-24(安政)", QStringLiteral("安政7年3月3日"),
         QStringLiteral("24 MAR 1860")},
        {QStringLiteral("嘉永6年6月3日"), "1853-07-08(嘉永)", QStringLiteral("嘉永6年6月3日"),
         QStringLiteral("8 JUL 1853")},
        {QStringLiteral("慶応三年十月十四日"), "1867-11-09(慶応)",
         QStringLiteral("慶応3年10月14日"), QStringLiteral("9 NOV 1867")},
        {QStringLiteral("慶応4年閏4月21日"), "1868-06-11(慶応)", QStringLiteral("慶応4年閏4月21日"),
         QStringLiteral("11 JUN 1868")},
        {QStringLiteral("天保12年閏正月30日"), "no date: not date text", {}, {}},
        {QStringLiteral("天保12年閏1月30日"), "1841-03-22(天保)",
         QStringLiteral("天保12年閏1月30日"), QStringLiteral("22 MAR 1841")},
        {QStringLiteral("万延元年閏3月"), "1860-04(万延)", QStringLiteral("万延元年閏3月"),
         QStringLiteral("BET 21 APR 1860 AND 20 MAY 1860")},
        {QStringLiteral("明治5年12月"), "1872-12(M)", QStringLiteral("明治5年12月"),
         QStringLiteral("BET 30 DEC 1872 AND 31 DEC 1872")},
        {QStringLiteral("安政3年"), "1856(安政)", QStringLiteral("安政3年"),
         QStringLiteral("BET 6 FEB 1856 AND 25 JAN 1857")},
        {QStringLiteral("安政3年頃"), "about 1856(安政)", QStringLiteral("安政3年頃"),
         QStringLiteral("INT BET 6 FEB 1856 AND 25 JAN 1857 (安政3年頃)")},
        {QStringLiteral("弘化2年～嘉永元年"), "1845(弘化)..1848(嘉永)",
         QStringLiteral("弘化2年～嘉永元年"), QStringLiteral("BET 7 FEB 1845 AND 23 JAN 1849")},
        // never were
        {QStringLiteral("明治5年12月3日"), "no date: no such day", {}, {}},
        {QStringLiteral("明治5年12月30日"), "no date: no such day", {}, {}},
        {QStringLiteral("明治元年1月30日"), "no date: no such day", {}, {}},
        {QStringLiteral("慶応3年閏4月1日"), "no date: no such day", {}, {}},
        {QStringLiteral("1970年閏4月1日"), "no date: no such day", {}, {}},
        {QStringLiteral("万延3年"), "no date: outside era", {}, {}},
        {QStringLiteral("慶応5年1月1日"), "no date: outside era", {}, {}},
        // western days before 1873 are named as the old calendar named them
        {QStringLiteral("1872/12/31"), "1872-12-31", QStringLiteral("明治5年12月2日"),
         QStringLiteral("31 DEC 1872")},
        {QStringLiteral("1868/1/24"), "1868-01-24", QStringLiteral("慶応3年12月30日"),
         QStringLiteral("24 JAN 1868")},
        {QStringLiteral("1870/3"), "1870-03", QStringLiteral("1870年3月"),
         QStringLiteral("MAR 1870")},
        {QStringLiteral("1820/3/12"), "1820-03-12", QStringLiteral("1820年3月12日"),
         QStringLiteral("12 MAR 1820")},
    };
    // Each failure is labelled with the typed text, and the writers run only for successful
    // parses, as in the previous test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const PartialDate date = parsePartialDate(c.typed);
        EXPECT_EQ(meaning(date), c.meaning);
        if (date.isDate()) {
            EXPECT_EQ(toJapaneseEra(date), c.era);
            EXPECT_EQ(toGedcom(date), c.gedcom);
        }
    }
    // A month of the old calendar spans the days it had, not a western month.
    const PartialDate leapMonth = parsePartialDate(QStringLiteral("明治3年閏10月"));
    // 明治3年閏10月 is a leap month of the old calendar. Its earliest and latest days are 23 Nov and 21
    // Dec 1870, spanning parts of two western months, which a western month number could not
    // express.
    EXPECT_EQ(leapMonth.earliestDay(), QDate(1870, 11, 23));
    EXPECT_EQ(leapMonth.latestDay(), QDate(1870, 12, 21));
}

// sortsBefore orders dates by the first day each could be, and puts texts that are no date after
// every date. std::sort is not stable, so each order among equal first days must come from
// sortsBefore itself. Such ties are 1970 before 1970年頃, 1970/3/1 before 昭和45年3月, and 平成元年1月8日
// before 平成元年, whose first day is also 8 January 1989.
TEST(PartialDate, SortsByTheFirstPossibleDayAndNoDatesLast) {
    const QStringList expected = {
        QStringLiteral("1969/12/31"),     QStringLiteral("1970"),
        QStringLiteral("1970年頃"),       QStringLiteral("1970/3/1"),
        QStringLiteral("昭和45年3月"),    QStringLiteral("1970/3/12"),
        QStringLiteral("平成元年1月8日"), QStringLiteral("平成元年"),
        QStringLiteral("不明"),           QStringLiteral("明治の頃"),
    };
    std::vector<PartialDate> dates;
    // The dates are built back to front, so a sort that left its input untouched would fail
    // instead of passing by accident.
    for (qsizetype i = expected.size() - 1; i >= 0; --i) {
        dates.push_back(parsePartialDate(expected[i]));
    }
    std::sort(dates.begin(), dates.end(), sortsBefore);
    QStringList sorted;
    for (const PartialDate& date : dates) {
        sorted.append(date.text);
    }
    EXPECT_EQ(sorted, expected);
}

// fullYearsBetween answers only when every day the two dates could mean gives the same count.
// 1970/3 to 2000/5/1 is 30 whatever day of March, but to 2000/3/15 it could be 29 or 30, so it
// returns nullopt. 平成元年 starts on 8 January 1989, so any day of it is under a year before 1990/1/7
// and gives 0. Plain 1989 could start on 1 January and reach a full year, so it gives nullopt.
// Approximate, reversed and no-date inputs also give nullopt.
TEST(PartialDate, FullYearsOnlyWhenThePrecisionSettlesThem) {
    struct Case {
        QString from;
        QString to;
        std::optional<int> years;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("1970/3/12"), QStringLiteral("2000/3/11"), 29},
        {QStringLiteral("1970/3/12"), QStringLiteral("2000/3/12"), 30},
        {QStringLiteral("S45.3.12"), QStringLiteral("平成12年3月12日"), 30},
        {QStringLiteral("1970/3"), QStringLiteral("2000/5/1"), 30},
        {QStringLiteral("1970/3"), QStringLiteral("2000/3/15"), std::nullopt},
        {QStringLiteral("1970"), QStringLiteral("2000"), std::nullopt},
        // 平成元年 began on 8 January 1989
        {QStringLiteral("平成元年"), QStringLiteral("1990/1/7"), 0},
        {QStringLiteral("1989"), QStringLiteral("1990/1/7"), std::nullopt},
        {QStringLiteral("1970年頃"), QStringLiteral("2000/5/1"), std::nullopt},
        {QStringLiteral("1970/3/12"), QStringLiteral("1960/1/1"), std::nullopt},
        {QStringLiteral("不明"), QStringLiteral("2000/5/1"), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fullYearsBetween(parsePartialDate(c.from), parsePartialDate(c.to)), c.years)
            << c.from.toStdString() << " to " << c.to.toStdString();
    }
}

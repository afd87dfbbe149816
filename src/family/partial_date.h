#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <optional>

// What a typed birth or death date means, for readers that must not invent what the text does
// not say (exports, sorting, ages). The stored text is never changed: a text that is not a
// date keeps its words and says why it is none.
//
// This is the strict reading. The details table's short form (store/date_text) is the desktop
// parser of old and stays as it was: it reads "1970/3" as 1 March 1970 and accepts a day after
// an era's end within the era's last calendar year ("S64/1/8"). Here "1970/3" is March 1970
// and a day outside its era is no date, because an exporter would otherwise write a day, or a
// conversion of an era date, that nobody typed.
namespace family {

enum class DatePrecision { Day, Month, Year };

// "頃", "ごろ", "約…" are About; "以前", "前" Before; "以降", "以後", "後" After.
enum class DateQualifier { Exact, About, Before, After };

// From 天保 on; the eras before 明治, and 明治's first five years, count years, months (with
// their leap months, 閏4月) and days of the old lunisolar calendar.
enum class JapaneseEra {
    Tenpo,
    Koka,
    Kaei,
    Ansei,
    Manen,
    Bunkyu,
    Genji,
    Keio,
    Meiji,
    Taisho,
    Showa,
    Heisei,
    Reiwa
};

// Why a text is no date; None for a date.
enum class DateFlaw {
    None,
    NotDateText,  // words, or a form no date has: "不明", "昭和", "1970.3"
    NoYear,       // a month and day only: "3/12", "2月30日"
    TwoDigitYear, // a western year without its century: "70/3/12" (GEDCOM needs one)
    NoSuchDay, // "1970/13/1", "1970/2/30", "明治5年12月3日" (the calendar changed the day before)
    OutsideEra,    // the era did not hold that day, month or year: "S64.1.8", "平成32年"
    ReversedRange, // a range whose end comes before its start
};

// A day, month or year of the old calendar as typed, and the Gregorian days it spans.
struct OldCalendarPoint {
    int eraYear = 0;
    int month = 0; // 0 for a year
    bool leap = false;
    int day = 0; // 0 for a month or year
    QDate firstDay;
    QDate lastDay;

    friend bool operator==(const OldCalendarPoint&, const OldCalendarPoint&) = default;
};

// One day, month or year of the Gregorian calendar (proleptic), whatever calendar it was typed
// in; month and day are 0 where the precision leaves them out. A point typed in the old
// calendar holds the Gregorian day it began on ("明治5年12月2日" is 1872-12-31), and `old` what
// was typed: a month or year of it is no Gregorian month or year.
struct DatePoint {
    int year = 0;
    int month = 0;
    int day = 0;
    DatePrecision precision = DatePrecision::Year;
    std::optional<JapaneseEra> era; // the era it was typed in, to write it back the same way
    std::optional<OldCalendarPoint> old;

    // The first and last day the point may be; within the era when typed in one, so "平成元年"
    // runs from 8 January 1989.
    QDate earliestDay() const;
    QDate latestDay() const;

    friend bool operator==(const DatePoint&, const DatePoint&) = default;
};

struct PartialDate {
    QString text; // as typed, always
    DateFlaw flaw = DateFlaw::NotDateText;
    DateQualifier qualifier = DateQualifier::Exact;
    DatePoint start;              // meaningful only for a date
    std::optional<DatePoint> end; // the end of a range: "1970年～1975年", "昭和40年代"

    bool isDate() const { return flaw == DateFlaw::None; }
    // The first and last day the date may be (start's first day, end's or start's last day);
    // invalid for no date.
    QDate earliestDay() const;
    QDate latestDay() const;
};

// Reads the forms people type: western "1970/3/12", "1970-03-12", "1970.3.12", "1970年3月12日",
// "1970/3", "1970年3月", "1970年", "1970"; eras by name or letter (either case, with "/", "."
// or "-"): "昭和45年3月12日", "S45.3.12", "平成元年", "R1/5/1"; full-width digits, letters and
// punctuation; kanji numerals "昭和四十五年三月十二日"; "約…", "…頃", "…ごろ", "…以前", "…以降";
// ranges "A～B", "A〜B", "A~B", "1970-1975" (two full years) and decades "昭和40年代",
// "1960年代". White space is ignored.
// On the day an era changed both names hold it: "明治45年7月30日" and "大正元年7月30日". Dates
// of the old calendar (the eras 天保 to 慶応, 明治元年 to 5年) read through its months, leap
// months written "閏4月"; an era's name holds for the whole of its first and last lunar years,
// as records name them both ways ("慶応4年" is "明治元年").
PartialDate parsePartialDate(QStringView text);

// The GEDCOM 5.5.1 date value: "12 MAR 1970", "MAR 1970", "1970", "ABT 1970", "BEF 1970",
// "AFT 1970", "BET 1965 AND 1974"; an approximate range is "INT BET … AND … (text)". Always
// Gregorian: a day of the old calendar is its Gregorian day, and a month or year of it the
// range of its days, "BET 23 NOV 1870 AND 21 DEC 1870" for 明治3年閏10月. A text
// that is no date is its date phrase "(text)", with parentheses and line breaks in it made
// harmless ("@" and long lines are the GEDCOM writer's). Empty for an empty text.
QString toGedcom(const PartialDate& date);

// The same date with each month or year of the old calendar made the range of its Gregorian
// days: "明治3年閏10月" is 1870-11-23 to 1870-12-21. Other dates are as they were.
PartialDate inGregorianDays(const PartialDate& date);

// The date in the Japanese era: "昭和45年3月12日", "昭和45年3月", "平成元年", "昭和45年頃",
// "昭和40年～昭和49年". A date typed in an era keeps that era; a western date takes the era
// of its first day (the new one on the day of a change: "1912/7/30" is "大正元年7月30日"). A
// western day before 1873 is written as the old calendar named it ("1872/12/31" is
// "明治5年12月2日"); a western month or year before 1873, and a day before 天保, in the western
// calendar: "1850年3月". A text that is no date is returned as typed.
QString toJapaneseEra(const PartialDate& date);

// Sorting order: dates by their first possible day, then the shorter period first; texts that
// are no date after every date, by their text.
bool sortsBefore(const PartialDate& a, const PartialDate& b);

// Full years from `from` to `to` (an age at `to` for a birth `from`), when every day the two
// may be gives the same count; none when the precision or a qualifier leaves it open.
std::optional<int> fullYearsBetween(const PartialDate& from, const PartialDate& to);

} // namespace family

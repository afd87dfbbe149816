#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <optional>
#include <span>

// Japan's old lunisolar calendar, in which 除籍謄本 date the births of ancestors: it held until
// 明治5年12月2日 (1872-12-31), and the next day was 明治6年1月1日 of the Gregorian calendar.
// Known here for the lunar years 1830 to 1872 (from the 天保 era on). A lunar year is named by
// the western year its first month began in.
namespace old_calendar {

struct Day {
    int year = 0;
    int month = 0;     // 1 to 12
    bool leap = false; // the leap month after `month` (閏4月)
    int day = 0;       // 1 to 30
    friend bool operator==(const Day&, const Day&) = default;
};

// The lunar years the table knows.
constexpr int kFirstYear = 1830;
constexpr int kLastYear = 1872;
// The first year of the Gregorian calendar in Japan.
constexpr int kGregorianYear = 1873;

// The days of a month: 29 or 30, and 2 for the 12th month of 1872, which the change of calendar
// cut short; 0 for a month the calendar did not have (a leap month in a year without it, a
// year outside the table).
int daysInMonth(int year, int month, bool leap);

// The Gregorian day of an old-calendar day; invalid when there was no such day.
QDate toGregorian(const Day& day);

// The old-calendar day of a Gregorian day; none outside the table's years or from 1873 on.
std::optional<Day> fromGregorian(const QDate& date);

// The first and last Gregorian day of a lunar year or month (invalid when there is none).
QDate firstDayOf(int year, int month = 1, bool leap = false);
QDate lastDayOf(int year, int month = 12, bool leap = false);

// The eras the old calendar was written in, oldest first, 明治 last.
struct Era {
    const char16_t* name;
    int firstYear;  // the lunar year of its first year (元年)
    int lastYear;   // the lunar year of its last year
    Day proclaimed; // the day it was proclaimed (明治: 1月1日, as it was declared)
};
std::span<const Era> eras();

// The era of a day, as written on it: the era proclaimed last by that day; none before 天保.
const Era* eraOn(const QDate& date);

// Kanji numerals turned into digits, as 戸籍 write dates: "昭和四十五年三月十二日" reads
// "昭和45年3月12日", "二〇二四年" "2024年", "廿五日" "25日". Other characters stay as they are.
QString withDigits(QStringView text);

} // namespace old_calendar

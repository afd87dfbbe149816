#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>

// Dates as people type them into the birth and death fields, and the few fixed date and time
// texts the program writes. The program always behaves as on a Japanese desktop whose short
// date is "yyyy/MM/dd".
namespace date_text {

// The date a Japanese desktop's date parser would read from the text; none for free text.
// Full-width characters count as their half-width forms and white space is ignored.
// Accepted (separators "/", "-" or "."; one kind per text):
//   western      "1970/3/12", "1970-03-12", "1970.3.12", "1970年3月12日"
//   year/month   "1970/3", "1970-3", "1970年3月"             → the first of the month
//   month/day    "3/12", "3-12", "3月12日"                   → in today's year
//   era          "S45/3/12", "s45.3.12", "S45/3", "昭和45年3月12日", "平成元年1月8日"
//                letters M T S H R (either case) or the era names 明治 大正 昭和 平成 令和;
//                明治1 to 5 are years of the old calendar: "M5/12/2" is 1872-12-31
//   kanji numerals as digits: "昭和四十五年三月十二日"
// Western years of one or two digits are read as 1930 to 2029; "." is not taken for
// year/month or month/day, as "3.12" is more likely a number than a date.
// An era date before the era began is refused ("H1/1/7"); a date after its end is accepted up
// to the end of the era's last calendar year ("S64/1/8" and "H31/5/1" but not "S65/1/1").
std::optional<QDate> parseDate(const QString& text, const QDate& today = QDate::currentDate());

// The text of a birth or death date in the details table: empty for null; a date value as
// its short date "yyyy/MM/dd". A text that names its own year and separates year, month (and
// day) with "/" shows as "yyyy/MM/dd", or "yyyy/MM" without a day: "1970/3/12", "S45/3/12"
// and "１９７０／３／１２" read "1970/03/12", "1970/3" reads "1970/03". Every other text
// shows exactly as stored, dates included: the short form would hide "1970-03-12" or
// "昭和45年3月12日", turn the month and day "3/12" into this year's month, and put the
// two-digit year of "29/3/12" into a century the text does not name.
QString displayText(const QVariant& value, const QDate& today = QDate::currentDate());

// "yyyy/MM/dd", the text a double-click puts into a date field.
QString todayShortDate(const QDate& today = QDate::currentDate());

// Era name, era year, two-digit month and day: "令和8年12月13日"; the first year of an era is
// written "1", never "元". Before 1873 the day of the old calendar: "明治5年12月02日". Empty for
// an invalid date.
QString eraDate(const QDate& date);

// Japanese AM/PM designator, a space, 12-hour clock hour and two-digit minutes: "午後 3:05".
// Midnight and noon read "午前 12:00" and "午後 12:00", as the desktop's "AMPM h:mm" does.
QString amPmTime(const QTime& time);

} // namespace date_text

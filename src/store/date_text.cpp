#include "store/date_text.h"

#include "store/old_calendar.h"

#include <QDateTime>
#include <array>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace date_text {

namespace {

// The short date of a Japanese desktop.
const QString kShortDate = QStringLiteral("yyyy/MM/dd");

struct Era {
    char letter;
    const char16_t* name;
    QDate firstDay;
    int lastYear; // the last calendar year an era year may still reach
};

// Meiji counts from 1 January 1868 of the old calendar (25 January), as it was proclaimed for
// the whole of that year; its years 1 to 5 are read in the old calendar. Reiwa has no end yet.
const std::array<Era, 5>& eras() {
    static const std::array<Era, 5> table = {{
        {'M', u"明治", QDate(1868, 1, 25), 1912},
        {'T', u"大正", QDate(1912, 7, 30), 1926},
        {'S', u"昭和", QDate(1926, 12, 25), 1989},
        {'H', u"平成", QDate(1989, 1, 8), 2019},
        {'R', u"令和", QDate(2019, 5, 1), 9999},
    }};
    return table;
}

// Full-width digits, letters and separators (and squared era signs such as ㍼) become their
// plain forms, so "１９７０／３／１２" reads like "1970/3/12", and kanji numerals digits.
QString fold(const QString& text) {
    QString folded = old_calendar::withDigits(text.normalized(QString::NormalizationForm_KC));
    folded.removeIf([](QChar c) { return c.isSpace(); });
    return folded;
}

// The desktop's two-digit year window.
int westernYear(const QString& digits) {
    const int year = digits.toInt();
    if (digits.size() > 2) {
        return year;
    }
    return year < 30 ? 2000 + year : 1900 + year;
}

std::optional<QDate> eraDateOf(const Era& era, int eraYear, int month, int day, bool wholeMonth) {
    if (eraYear < 1) {
        return std::nullopt;
    }
    const int year = era.firstDay.year() + eraYear - 1;
    if (year < 1873) {
        // The old calendar's month: "M5/12" is its 12th month, begun on 30 December 1872.
        const QDate date = old_calendar::toGregorian({year, month, false, day});
        return date.isValid() ? std::optional(date) : std::nullopt;
    }
    const QDate date(year, month, day);
    if (!date.isValid() || year > era.lastYear) {
        return std::nullopt;
    }
    // "H1/1" names January of Heisei 1, which began on the 8th; the month still counts.
    const QDate last = wholeMonth ? QDate(year, month, date.daysInMonth()) : date;
    if (last < era.firstDay) {
        return std::nullopt;
    }
    return date;
}

std::optional<QDate> westernDateOf(int year, int month, int day) {
    const QDate date(year, month, day);
    // The desktop's date range starts at the year 100.
    if (!date.isValid() || year < 100) {
        return std::nullopt;
    }
    return date;
}

// What a text spells out besides its date: which parts it names, and how.
struct Reading {
    QDate date;
    bool withYear = false;  // a year (western or era) is written, not taken from today
    bool withDay = false;   // a day is written, not the first of the month
    bool shortYear = false; // a western year of one or two digits, put into a century
    bool slashes = false;   // the parts are separated by "/"
};

// The parts of a date as the desktop parser takes them, over the folded text:
//   [era] year sep month [sep day]        one to four digits, then one or two; sep is "/", "."
//                                          or "-", the same both times
//   [era] (year | 元) 年 month 月 [day [日]]
//   [era] month 月 day [日]                 month and day of one or two digits
// and nothing else. Scanned by hand: compiling a regular expression for it was most of the cost
// of the first click on a person.
struct Spelling {
    const Era* era = nullptr;
    bool numeric = false; // the first form
    QChar separator;
    QStringView year; // empty for month and day only
    QStringView month;
    QStringView day;
};

class Scan {
public:
    explicit Scan(QStringView text) : rest_(text) {}

    bool atEnd() const { return rest_.isEmpty(); }
    QChar peek() const { return rest_.isEmpty() ? QChar() : rest_.front(); }
    bool startsWithDigit() const { return isDigit(peek()); }
    bool take(QStringView word) {
        if (!rest_.startsWith(word)) {
            return false;
        }
        rest_ = rest_.sliced(word.size());
        return true;
    }
    bool take(QChar c) { return take(QStringView(&c, 1)); }
    // A whole run of one to `most` ASCII digits; empty when there is none or it is longer.
    QStringView digits(qsizetype most) {
        qsizetype length = 0;
        while (length < rest_.size() && isDigit(rest_[length])) {
            ++length;
        }
        if (length == 0 || length > most) {
            return {};
        }
        const QStringView run = rest_.first(length);
        rest_ = rest_.sliced(length);
        return run;
    }

private:
    static bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

    QStringView rest_;
};

const Era* takeEra(Scan& scan) {
    for (const Era& era : eras()) {
        if (scan.take(QStringView(era.name))) {
            return &era;
        }
    }
    const QChar letter = scan.peek().toUpper();
    for (const Era& era : eras()) {
        if (letter == QLatin1Char(era.letter)) {
            scan.take(scan.peek());
            return &era;
        }
    }
    return nullptr;
}

// After "年": month "月", then an optional day with an optional "日".
bool takeKanjiMonthAndDay(Scan& scan, Spelling& spelling) {
    spelling.month = scan.digits(2);
    if (spelling.month.isEmpty() || !scan.take(u'月')) {
        return false;
    }
    if (scan.startsWithDigit()) {
        spelling.day = scan.digits(2);
        if (spelling.day.isEmpty()) {
            return false;
        }
        scan.take(u'日');
    }
    return true;
}

std::optional<Spelling> spell(QStringView text) {
    Scan scan(text);
    Spelling spelling;
    spelling.era = takeEra(scan);
    if (scan.take(u'元')) {
        spelling.year = u"元";
        if (!scan.take(u'年') || !takeKanjiMonthAndDay(scan, spelling)) {
            return std::nullopt;
        }
        return scan.atEnd() ? std::optional(spelling) : std::nullopt;
    }
    const QStringView first = scan.digits(4);
    if (first.isEmpty()) {
        return std::nullopt;
    }
    if (scan.take(u'年')) {
        spelling.year = first;
        if (!takeKanjiMonthAndDay(scan, spelling)) {
            return std::nullopt;
        }
    } else if (first.size() <= 2 && scan.take(u'月')) {
        spelling.month = first;
        spelling.day = scan.digits(2);
        if (spelling.day.isEmpty()) {
            return std::nullopt;
        }
        scan.take(u'日');
    } else {
        const QChar separator = scan.peek();
        if (separator != u'/' && separator != u'.' && separator != u'-') {
            return std::nullopt;
        }
        scan.take(separator);
        spelling.numeric = true;
        spelling.separator = separator;
        spelling.year = first;
        spelling.month = scan.digits(2);
        if (spelling.month.isEmpty()) {
            return std::nullopt;
        }
        if (scan.take(separator)) {
            spelling.day = scan.digits(2);
            if (spelling.day.isEmpty()) {
                return std::nullopt;
            }
        }
    }
    return scan.atEnd() ? std::optional(spelling) : std::nullopt;
}

std::optional<Reading> read(const QString& text, const QDate& today) {
    const QString folded = fold(text);
    const std::optional<Spelling> spelling = spell(folded);
    if (!spelling) {
        return std::nullopt;
    }
    const Era* era = spelling->era;
    const bool numeric = spelling->numeric;
    // "3.12" and "1970.3" read as numbers rather than dates.
    if (numeric && spelling->day.isEmpty() && spelling->separator == u'.') {
        return std::nullopt;
    }
    QString yearText = spelling->year.toString();
    QString monthText = spelling->month.toString();
    QString dayText = spelling->day.toString();

    // "3/12": a short first number of two is a month, not a year.
    if (numeric && dayText.isEmpty() && yearText.size() <= 2 && era == nullptr) {
        dayText = monthText;
        monthText = yearText;
        yearText.clear();
    }

    Reading reading;
    reading.slashes = numeric && spelling->separator == u'/';
    reading.withDay = !dayText.isEmpty();
    if (yearText.isEmpty()) {
        if (era != nullptr) {
            return std::nullopt;
        }
        const std::optional<QDate> date =
            westernDateOf(today.year(), monthText.toInt(), dayText.toInt());
        if (!date) {
            return std::nullopt;
        }
        reading.date = *date;
        return reading;
    }

    reading.withYear = true;
    const bool wholeMonth = dayText.isEmpty();
    const int month = monthText.toInt();
    const int day = wholeMonth ? 1 : dayText.toInt();
    const bool firstYear = yearText == QStringLiteral("元");
    std::optional<QDate> date;
    if (era != nullptr) {
        if (yearText.size() > 2) {
            return std::nullopt;
        }
        date = eraDateOf(*era, firstYear ? 1 : yearText.toInt(), month, day, wholeMonth);
    } else if (!firstYear) {
        reading.shortYear = yearText.size() <= 2;
        date = westernDateOf(westernYear(yearText), month, day);
    }
    if (!date) {
        return std::nullopt;
    }
    reading.date = *date;
    return reading;
}

} // namespace

std::optional<QDate> parseDate(const QString& text, const QDate& today) {
    const std::optional<Reading> reading = read(text, today);
    if (!reading) {
        return std::nullopt;
    }
    return reading->date;
}

QString displayText(const QVariant& value, const QDate& today) {
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    const int type = value.typeId();
    if (type == QMetaType::QDate || type == QMetaType::QDateTime) {
        const QDate date = value.toDate();
        return date.isValid() ? date.toString(kShortDate) : QString();
    }
    const QString text = value.toString();
    // Only a text with "/" between its parts has a short form: the others need no reading.
    if (!text.contains(u'/') && !text.contains(u'\uFF0F')) {
        return text;
    }
    const std::optional<Reading> reading = read(text, today);
    // The short form can only say what the text says: a year of its own (not this year, not
    // a guessed century) and "/" between the parts. Anything else the short form would hide
    // or turn into another date, so the text is shown as it was stored.
    if (!reading || !reading->slashes || !reading->withYear || reading->shortYear) {
        return text;
    }
    return reading->date.toString(reading->withDay ? kShortDate : QStringLiteral("yyyy/MM"));
}

QString todayShortDate(const QDate& today) {
    return today.toString(kShortDate);
}

QString eraDate(const QDate& date) {
    if (!date.isValid()) {
        return {};
    }
    // ICU's Japanese calendar is Gregorian all through; before 1873 the day had another name.
    if (const std::optional<old_calendar::Day> old = old_calendar::fromGregorian(date)) {
        if (const old_calendar::Era* era = old_calendar::eraOn(date)) {
            return QStringLiteral("%1%2年%3%4月%5日")
                .arg(QString::fromUtf16(era->name))
                .arg(old->year - era->firstYear + 1)
                .arg(old->leap ? QStringLiteral("閏") : QString())
                .arg(old->month, 2, 10, QLatin1Char('0'))
                .arg(old->day, 2, 10, QLatin1Char('0'));
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    // The explicit "y=latn" replaces ICU's default for Japanese, which writes year 1 as 元.
    icu::SimpleDateFormat format(icu::UnicodeString(u"GGGGy年MM月dd日"),
                                 icu::UnicodeString(u"y=latn"),
                                 icu::Locale("ja_JP@calendar=japanese"), status);
    if (U_FAILURE(status)) {
        return {};
    }
    // Noon UTC of the day, formatted in UTC, so no time zone can move it to another day.
    format.setTimeZone(*icu::TimeZone::getGMT());
    constexpr double kMsPerDay = 86400000.0;
    const double noon =
        static_cast<double>(date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * kMsPerDay +
        kMsPerDay / 2;
    icu::UnicodeString out;
    format.format(noon, out);
    return QString::fromUtf16(out.getBuffer(), out.length());
}

QString amPmTime(const QTime& time) {
    if (!time.isValid()) {
        return {};
    }
    const int hour = time.hour();
    const int clockHour = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1 %2:%3")
        .arg(hour < 12 ? QStringLiteral("午前") : QStringLiteral("午後"))
        .arg(clockHour)
        .arg(time.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace date_text

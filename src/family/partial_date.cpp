#include "family/partial_date.h"

#include "store/old_calendar.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace family {

namespace {

struct EraSpan {
    JapaneseEra era;
    char letter;
    const char16_t* name;
    QDate firstDay;
    QDate lastDay;
};

// The first and last day of each era. The new era began on the day the old one ended, and
// records name that day either way. Meiji counts from 1 January 1868 of the old calendar, as it
// was declared for the whole of that year; the eras before it, and its first five years, are
// of the old calendar (store/old_calendar), and their spans here serve only the western dates
// in them. Reiwa has no end yet.
const std::array<EraSpan, 13>& eras() {
    static const std::array<EraSpan, 13> table = [] {
        std::array<EraSpan, 13> spans = {{
            {JapaneseEra::Tenpo, 0, u"天保", {}, {}},
            {JapaneseEra::Koka, 0, u"弘化", {}, {}},
            {JapaneseEra::Kaei, 0, u"嘉永", {}, {}},
            {JapaneseEra::Ansei, 0, u"安政", {}, {}},
            {JapaneseEra::Manen, 0, u"万延", {}, {}},
            {JapaneseEra::Bunkyu, 0, u"文久", {}, {}},
            {JapaneseEra::Genji, 0, u"元治", {}, {}},
            {JapaneseEra::Keio, 0, u"慶応", {}, {}},
            {JapaneseEra::Meiji, 'M', u"明治", {}, QDate(1912, 7, 30)},
            {JapaneseEra::Taisho, 'T', u"大正", QDate(1912, 7, 30), QDate(1926, 12, 25)},
            {JapaneseEra::Showa, 'S', u"昭和", QDate(1926, 12, 25), QDate(1989, 1, 7)},
            {JapaneseEra::Heisei, 'H', u"平成", QDate(1989, 1, 8), QDate(2019, 4, 30)},
            {JapaneseEra::Reiwa, 'R', u"令和", QDate(2019, 5, 1), QDate(9999, 12, 31)},
        }};
        const std::span<const old_calendar::Era> old = old_calendar::eras();
        for (std::size_t i = 0; i < old.size(); ++i) {
            spans[i].firstDay = old_calendar::toGregorian(old[i].proclaimed);
            if (!spans[i].lastDay.isValid()) {
                spans[i].lastDay = old_calendar::lastDayOf(old[i].lastYear);
            }
        }
        return spans;
    }();
    return table;
}

// The old calendar's record of an era; none for 大正 and after.
const old_calendar::Era* oldEraOf(JapaneseEra era) {
    const std::span<const old_calendar::Era> old = old_calendar::eras();
    const auto index = static_cast<std::size_t>(era);
    return index < old.size() ? &old[index] : nullptr;
}

const EraSpan& spanOf(JapaneseEra era) {
    return eras()[static_cast<std::size_t>(era)];
}

// The era of a western day from 1873 on: the later one on the day of a change, as it was
// proclaimed that day.
const EraSpan* eraHolding(const QDate& day) {
    for (auto span = eras().rbegin(); span != eras().rend(); ++span) {
        if (span->era < JapaneseEra::Meiji) {
            break;
        }
        if (day >= span->firstDay && day <= span->lastDay) {
            return &*span;
        }
    }
    return nullptr;
}

const QDate kGregorianStart(1873, 1, 1);

// Full-width digits, letters and punctuation (and squared era signs such as ㍼) become their
// plain forms, kanji numerals digits; white space goes.
QString fold(QStringView text) {
    QString folded =
        old_calendar::withDigits(text.toString().normalized(QString::NormalizationForm_KC));
    folded.removeIf([](QChar c) { return c.isSpace(); });
    return folded;
}

struct Number {
    int value = 0;
    int digits = 0;
};

class Scanner {
public:
    explicit Scanner(QStringView text) : text_(text) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    QChar peek(qsizetype ahead = 0) const {
        return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : QChar();
    }
    bool take(QStringView word) {
        if (!text_.sliced(pos_).startsWith(word)) {
            return false;
        }
        pos_ += word.size();
        return true;
    }
    bool take(QChar c) { return take(QStringView(&c, 1)); }
    // How many ASCII digits start `ahead` characters from here.
    int digitsAhead(qsizetype ahead = 0) const {
        int count = 0;
        while (isDigit(peek(ahead + count))) {
            ++count;
        }
        return count;
    }
    // A run of ASCII digits; its value only counts up to nine digits, longer runs are no year.
    std::optional<Number> number() {
        Number number;
        while (isDigit(peek())) {
            if (number.digits < 9) {
                number.value = number.value * 10 + (peek().unicode() - u'0');
            }
            ++number.digits;
            ++pos_;
        }
        if (number.digits == 0) {
            return std::nullopt;
        }
        return number;
    }

private:
    static bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

    QStringView text_;
    qsizetype pos_ = 0;
};

// A point as the text spells it, before it is checked against the calendar.
struct TypedPoint {
    std::optional<JapaneseEra> era;
    Number year;         // the era year for an era; digits 0 for 元年
    bool noYear = false; // "3月12日", "3/12"
    bool decade = false; // "昭和40年代"
    int month = 0;
    bool leap = false; // "閏4月"
    int day = 0;
    DatePrecision precision = DatePrecision::Year;
};

std::optional<JapaneseEra> takeEra(Scanner& scanner) {
    for (const EraSpan& span : eras()) {
        if (scanner.take(QStringView(span.name))) {
            return span.era;
        }
    }
    // A letter counts only before its year: "S45", "H元年".
    const QChar next = scanner.peek(1);
    if (scanner.digitsAhead(1) == 0 && next != u'元') {
        return std::nullopt;
    }
    const QChar letter = scanner.peek().toUpper();
    for (const EraSpan& span : eras()) {
        if (span.letter != 0 && letter == QLatin1Char(span.letter)) {
            scanner.take(scanner.peek());
            return span.era;
        }
    }
    return std::nullopt;
}

// After "月": an optional day "12日" ("日" may be left out).
void takeDay(Scanner& scanner, TypedPoint& point) {
    if (const std::optional<Number> day = scanner.number()) {
        scanner.take(u'日');
        point.day = day->value;
        point.precision = DatePrecision::Day;
    }
}

// After "年": an optional month "3月" or leap month "閏4月", and day.
void takeMonthAndDay(Scanner& scanner, TypedPoint& point) {
    Scanner ahead = scanner;
    const bool leap = ahead.take(u'閏');
    if (ahead.digitsAhead() == 0) {
        return;
    }
    const Number month = *ahead.number();
    if (!ahead.take(u'月')) {
        return;
    }
    scanner = ahead;
    point.month = month.value;
    point.leap = leap;
    point.precision = DatePrecision::Month;
    takeDay(scanner, point);
}

// "1970/3/12", "1970-3", "S45.3.12": one kind of separator. A "-" before a full year starts
// the end of a range ("1970-1975") and is left for the caller.
bool takeNumericMonthAndDay(Scanner& scanner, TypedPoint& point) {
    const QChar separator = scanner.peek();
    if (separator != u'/' && separator != u'-' && separator != u'.') {
        return true;
    }
    if (separator == u'-' && scanner.digitsAhead(1) > 2) {
        return true;
    }
    scanner.take(separator);
    const std::optional<Number> month = scanner.number();
    if (!month || month->digits > 2) {
        return false;
    }
    point.month = month->value;
    point.precision = DatePrecision::Month;
    if (scanner.take(separator)) {
        const std::optional<Number> day = scanner.number();
        if (!day || day->digits > 2) {
            return false;
        }
        point.day = day->value;
        point.precision = DatePrecision::Day;
    } else if (separator == u'.') {
        // "1970.3" and "3.12" read as numbers rather than dates.
        return false;
    }
    // "3/12": a short first number of two that can be a month is one, not a year.
    if (point.precision == DatePrecision::Month && !point.era && point.year.digits <= 2 &&
        point.year.value <= 12) {
        point.day = point.month;
        point.month = point.year.value;
        point.precision = DatePrecision::Day;
        point.noYear = true;
    }
    return true;
}

std::optional<TypedPoint> takePoint(Scanner& scanner) {
    TypedPoint point;
    const bool western = scanner.take(u"西暦");
    if (!western) {
        point.era = takeEra(scanner);
    }
    if (point.era && scanner.take(u'元')) {
        point.year = Number{1, 0};
        if (!scanner.take(u'年')) {
            return std::nullopt;
        }
        takeMonthAndDay(scanner, point);
        return point;
    }
    const std::optional<Number> year = scanner.number();
    if (!year) {
        return std::nullopt;
    }
    point.year = *year;
    if (scanner.take(u"年代")) {
        point.decade = true;
        return point;
    }
    if (scanner.take(u'年')) {
        takeMonthAndDay(scanner, point);
        return point;
    }
    if (!point.era && !western && year->digits <= 2 && scanner.take(u'月')) {
        point.noYear = true;
        point.month = year->value;
        point.precision = DatePrecision::Month;
        takeDay(scanner, point);
        return point;
    }
    if (!takeNumericMonthAndDay(scanner, point)) {
        return std::nullopt;
    }
    return point;
}

QDate unclippedEarliest(const DatePoint& point) {
    return QDate(point.year, point.month == 0 ? 1 : point.month, point.day == 0 ? 1 : point.day);
}

QDate unclippedLatest(const DatePoint& point) {
    const int month = point.month == 0 ? 12 : point.month;
    if (point.day != 0) {
        return QDate(point.year, month, point.day);
    }
    const QDate first(point.year, month, 1);
    return QDate(point.year, month, first.daysInMonth());
}

// A point of the old calendar: an era year, month (or leap month) and day of it.
DateFlaw resolveOld(const TypedPoint& typed, const old_calendar::Era& era, DatePoint& point) {
    const int lunarYear = era.firstYear + typed.year.value - 1;
    if (lunarYear > era.lastYear) {
        return DateFlaw::OutsideEra;
    }
    OldCalendarPoint old{typed.year.value, typed.month, typed.leap, typed.day, {}, {}};
    switch (typed.precision) {
    case DatePrecision::Day:
        old.firstDay = old_calendar::toGregorian({lunarYear, typed.month, typed.leap, typed.day});
        old.lastDay = old.firstDay;
        break;
    case DatePrecision::Month:
        old.firstDay = old_calendar::firstDayOf(lunarYear, typed.month, typed.leap);
        old.lastDay = old_calendar::lastDayOf(lunarYear, typed.month, typed.leap);
        break;
    case DatePrecision::Year:
        old.firstDay = old_calendar::firstDayOf(lunarYear);
        old.lastDay = old_calendar::lastDayOf(lunarYear);
        break;
    }
    if (!old.firstDay.isValid()) {
        return DateFlaw::NoSuchDay;
    }
    point.year = old.firstDay.year();
    point.month = typed.precision == DatePrecision::Year ? 0 : old.firstDay.month();
    point.day = typed.precision == DatePrecision::Day ? old.firstDay.day() : 0;
    point.old = old;
    return DateFlaw::None;
}

// The calendar point a typed point names, or why it names none.
DateFlaw resolve(const TypedPoint& typed, DatePoint& point) {
    if (typed.noYear) {
        return DateFlaw::NoYear;
    }
    point.era = typed.era;
    point.precision = typed.precision;
    point.month = typed.month;
    point.day = typed.day;
    if (typed.era) {
        // No era year has more than four digits before the calendar ends; "S123" is outside
        // its era rather than words.
        if (typed.year.digits > 4) {
            return DateFlaw::NotDateText;
        }
        if (typed.year.value < 1) {
            return DateFlaw::OutsideEra;
        }
        if (const old_calendar::Era* old = oldEraOf(*typed.era)) {
            if (old->firstYear + typed.year.value - 1 < old_calendar::kGregorianYear) {
                return resolveOld(typed, *old, point);
            }
        }
        point.year = spanOf(*typed.era).firstDay.year() + typed.year.value - 1;
    } else {
        // The details table puts "70/3/12" into 1930..2029, but a GEDCOM year names its
        // century, and an exporter must not write one the person never typed: the text is
        // kept and written as words.
        if (typed.year.digits <= 2) {
            return DateFlaw::TwoDigitYear;
        }
        // GEDCOM and the desktop's calendar both start at the year 100.
        if (typed.year.digits > 4 || typed.year.value < 100) {
            return DateFlaw::NotDateText;
        }
        point.year = typed.year.value;
    }
    // The Gregorian calendar has no leap months.
    if (point.precision != DatePrecision::Year &&
        (point.month < 1 || point.month > 12 || typed.leap)) {
        return DateFlaw::NoSuchDay;
    }
    if (point.precision == DatePrecision::Day &&
        !QDate::isValid(point.year, point.month, point.day)) {
        return DateFlaw::NoSuchDay;
    }
    if (point.era) {
        const EraSpan& span = spanOf(*point.era);
        if (unclippedLatest(point) < span.firstDay || unclippedEarliest(point) > span.lastDay) {
            return DateFlaw::OutsideEra;
        }
    }
    return DateFlaw::None;
}

// "昭和40年代" is the era years 40 to 49 that the era had; "1960年代" the years 1960 to 1969.
DateFlaw resolveDecade(const TypedPoint& typed, PartialDate& date) {
    if (typed.year.value % 10 != 0 || (typed.era && typed.year.value == 0)) {
        return DateFlaw::NotDateText;
    }
    TypedPoint last = typed;
    last.year.value += 9;
    if (typed.era) {
        const int lastEraYear =
            spanOf(*typed.era).lastDay.year() - spanOf(*typed.era).firstDay.year() + 1;
        last.year.value = std::min(last.year.value, lastEraYear);
    }
    if (const DateFlaw flaw = resolve(typed, date.start); flaw != DateFlaw::None) {
        return flaw;
    }
    date.end = DatePoint();
    return resolve(last, *date.end);
}

DateQualifier takeSuffix(Scanner& scanner) {
    for (const char16_t* word : {u"頃", u"ごろ", u"ころ"}) {
        if (scanner.take(QStringView(word))) {
            return DateQualifier::About;
        }
    }
    for (const char16_t* word : {u"以前", u"前"}) {
        if (scanner.take(QStringView(word))) {
            return DateQualifier::Before;
        }
    }
    for (const char16_t* word : {u"以降", u"以後", u"後"}) {
        if (scanner.take(QStringView(word))) {
            return DateQualifier::After;
        }
    }
    return DateQualifier::Exact;
}

bool takeRangeSeparator(Scanner& scanner) {
    // "～" folds to "~"; "〜" (wave dash) has no plain form. "-" only before a full year.
    if (scanner.take(u'~') || scanner.take(u'〜')) {
        return true;
    }
    return scanner.digitsAhead(1) > 2 && scanner.take(u'-');
}

DateFlaw read(QStringView folded, PartialDate& date) {
    Scanner scanner(folded);
    const bool about = scanner.take(u'約');
    const std::optional<TypedPoint> start = takePoint(scanner);
    if (!start) {
        return DateFlaw::NotDateText;
    }
    std::optional<TypedPoint> end;
    if (!start->decade && takeRangeSeparator(scanner)) {
        end = takePoint(scanner);
        if (!end || end->decade) {
            return DateFlaw::NotDateText;
        }
        // "1970年3月～5月": the end without a year is in the start's year.
        if (end->noYear && !start->noYear) {
            end->noYear = false;
            end->year = start->year;
            end->era = start->era;
        }
        // "昭和40年～45年": the end's short year is a year of the same era.
        if (!end->era && start->era && end->year.digits <= 2) {
            end->era = start->era;
        }
    }
    const DateQualifier suffix = takeSuffix(scanner);
    if (!scanner.atEnd() ||
        (about && suffix != DateQualifier::Exact && suffix != DateQualifier::About)) {
        return DateFlaw::NotDateText;
    }
    date.qualifier = about ? DateQualifier::About : suffix;

    if (start->decade) {
        return resolveDecade(*start, date);
    }
    if (const DateFlaw flaw = resolve(*start, date.start); flaw != DateFlaw::None) {
        return flaw;
    }
    if (end) {
        date.end = DatePoint();
        if (const DateFlaw flaw = resolve(*end, *date.end); flaw != DateFlaw::None) {
            return flaw;
        }
        if (date.end->earliestDay() < date.start.earliestDay()) {
            return DateFlaw::ReversedRange;
        }
    }
    return DateFlaw::None;
}

const std::array<const char*, 12> kGedcomMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                   "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

QString gedcomPoint(const DatePoint& point) {
    switch (point.precision) {
    case DatePrecision::Day:
        return QStringLiteral("%1 %2 %3")
            .arg(point.day)
            .arg(QLatin1String(kGedcomMonths[point.month - 1]))
            .arg(point.year);
    case DatePrecision::Month:
        return QStringLiteral("%1 %2")
            .arg(QLatin1String(kGedcomMonths[point.month - 1]))
            .arg(point.year);
    case DatePrecision::Year:
        break;
    }
    return QString::number(point.year);
}

// A date phrase sits between parentheses on one line.
QString gedcomPhrase(const QString& text) {
    QString phrase = text.trimmed();
    for (QChar& c : phrase) {
        if (c == u'(') {
            c = u'（';
        } else if (c == u')') {
            c = u'）';
        } else if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
                   c == QChar::ParagraphSeparator) {
            c = u' ';
        }
    }
    return QLatin1Char('(') + phrase + QLatin1Char(')');
}

QString monthAndDay(const DatePoint& point, int month, bool leap, int day) {
    QString text;
    if (point.precision != DatePrecision::Year) {
        text += (leap ? QStringLiteral("閏") : QString()) + QString::number(month) + u'月';
    }
    if (point.precision == DatePrecision::Day) {
        text += QString::number(day) + u'日';
    }
    return text;
}

QString eraYear(const char16_t* era, int year) {
    return QString::fromUtf16(era) + (year == 1 ? QStringLiteral("元") : QString::number(year)) +
           u'年';
}

// A western year or month that two eras share ("1989", "1989/1") stays western: either era
// name alone would say fewer days than were typed.
QString eraPoint(const DatePoint& point) {
    if (point.old) {
        return eraYear(spanOf(*point.era).name, point.old->eraYear) +
               monthAndDay(point, point.old->month, point.old->leap, point.old->day);
    }
    if (!point.era && point.earliestDay() < kGregorianStart) {
        // A western day before 1873 had a name of the old calendar.
        const QDate day = point.earliestDay();
        const std::optional<old_calendar::Day> old = old_calendar::fromGregorian(day);
        const old_calendar::Era* era = old_calendar::eraOn(day);
        if (point.precision == DatePrecision::Day && old && era != nullptr) {
            return eraYear(era->name, old->year - era->firstYear + 1) +
                   monthAndDay(point, old->month, old->leap, old->day);
        }
        return QString::number(point.year) + u'年' +
               monthAndDay(point, point.month, false, point.day);
    }
    const EraSpan* span = point.era ? &spanOf(*point.era) : eraHolding(point.earliestDay());
    if (!point.era && span != eraHolding(point.latestDay())) {
        span = nullptr;
    }
    const QString year = span == nullptr
                             ? QString::number(point.year) + u'年'
                             : eraYear(span->name, point.year - span->firstDay.year() + 1);
    return year + monthAndDay(point, point.month, false, point.day);
}

// Whole years from one day to another, as a birthday counts them.
int yearsFromTo(const QDate& from, const QDate& to) {
    const bool beforeBirthday =
        to.month() < from.month() || (to.month() == from.month() && to.day() < from.day());
    return to.year() - from.year() - (beforeBirthday ? 1 : 0);
}

} // namespace

QDate DatePoint::earliestDay() const {
    if (old) {
        return old->firstDay;
    }
    const QDate day = unclippedEarliest(*this);
    if (era && day < spanOf(*era).firstDay) {
        return spanOf(*era).firstDay;
    }
    return day;
}

QDate DatePoint::latestDay() const {
    if (old) {
        return old->lastDay;
    }
    const QDate day = unclippedLatest(*this);
    if (era && day > spanOf(*era).lastDay) {
        return spanOf(*era).lastDay;
    }
    return day;
}

QDate PartialDate::earliestDay() const {
    return isDate() ? start.earliestDay() : QDate();
}

QDate PartialDate::latestDay() const {
    if (!isDate()) {
        return {};
    }
    return end ? end->latestDay() : start.latestDay();
}

PartialDate parsePartialDate(QStringView text) {
    PartialDate date;
    date.text = text.toString();
    date.flaw = read(fold(text), date);
    if (!date.isDate()) {
        date.qualifier = DateQualifier::Exact;
        date.start = DatePoint();
        date.end.reset();
    }
    return date;
}

QString toGedcom(const PartialDate& typed) {
    if (!typed.isDate()) {
        return typed.text.trimmed().isEmpty() ? QString() : gedcomPhrase(typed.text);
    }
    const PartialDate date = inGregorianDays(typed);
    const QString start = gedcomPoint(date.start);
    switch (date.qualifier) {
    case DateQualifier::Before:
        return QStringLiteral("BEF ") + start;
    case DateQualifier::After:
        return QStringLiteral("AFT ") + gedcomPoint(date.end ? *date.end : date.start);
    case DateQualifier::About:
        if (date.end) {
            return QStringLiteral("INT BET %1 AND %2 %3")
                .arg(start, gedcomPoint(*date.end), gedcomPhrase(date.text));
        }
        return QStringLiteral("ABT ") + start;
    case DateQualifier::Exact:
        break;
    }
    if (date.end) {
        return QStringLiteral("BET %1 AND %2").arg(start, gedcomPoint(*date.end));
    }
    return start;
}

PartialDate inGregorianDays(const PartialDate& date) {
    const auto dayOf = [](const QDate& day) {
        DatePoint point;
        point.year = day.year();
        point.month = day.month();
        point.day = day.day();
        point.precision = DatePrecision::Day;
        return point;
    };
    const auto wholeOldPeriod = [](const DatePoint& point) {
        return point.old && point.precision != DatePrecision::Day;
    };
    PartialDate days = date;
    if (wholeOldPeriod(date.start)) {
        days.start = dayOf(date.start.old->firstDay);
        if (!date.end) {
            days.end = dayOf(date.start.old->lastDay);
        }
    }
    if (date.end && wholeOldPeriod(*date.end)) {
        days.end = dayOf(date.end->old->lastDay);
    }
    return days;
}

QString toJapaneseEra(const PartialDate& date) {
    if (!date.isDate()) {
        return date.text;
    }
    QString text = eraPoint(date.start);
    if (date.end) {
        text += u'～' + eraPoint(*date.end);
    }
    switch (date.qualifier) {
    case DateQualifier::About:
        return text + u'頃';
    case DateQualifier::Before:
        return text + QStringLiteral("以前");
    case DateQualifier::After:
        return text + QStringLiteral("以降");
    case DateQualifier::Exact:
        break;
    }
    return text;
}

bool sortsBefore(const PartialDate& a, const PartialDate& b) {
    if (a.isDate() != b.isDate()) {
        return a.isDate();
    }
    if (a.isDate()) {
        if (a.earliestDay() != b.earliestDay()) {
            return a.earliestDay() < b.earliestDay();
        }
        if (a.latestDay() != b.latestDay()) {
            return a.latestDay() < b.latestDay();
        }
    }
    return a.text < b.text;
}

std::optional<int> fullYearsBetween(const PartialDate& from, const PartialDate& to) {
    if (!from.isDate() || !to.isDate() || from.qualifier != DateQualifier::Exact ||
        to.qualifier != DateQualifier::Exact) {
        return std::nullopt;
    }
    const int fewest = yearsFromTo(from.latestDay(), to.earliestDay());
    const int most = yearsFromTo(from.earliestDay(), to.latestDay());
    if (fewest != most || fewest < 0) {
        return std::nullopt;
    }
    return fewest;
}

} // namespace family

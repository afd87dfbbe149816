#include "store/old_calendar.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace old_calendar {

namespace {

struct LunarYear {
    int year;
    qint64 firstDay; // Julian day number of the 1st day of the 1st month
    int leapMonth;   // 0 for none
    std::uint16_t longMonths;
};

constexpr std::array<LunarYear, kLastYear - kFirstYear + 1> kYears = {{
#include "store/old_calendar_table.inc"
}};

// The Gregorian calendar began on 明治6年1月1日; 明治5年12月 had only its 1st and 2nd days.
const QDate kGregorianStart(kGregorianYear, 1, 1);

const LunarYear* yearOf(int year) {
    if (year < kFirstYear || year > kLastYear) {
        return nullptr;
    }
    return &kYears[static_cast<std::size_t>(year - kFirstYear)];
}

// The position of a month in its year, counting a leap month after its month; -1 for none.
int positionOf(const LunarYear& lunar, int month, bool leap) {
    if (month < 1 || month > 12 || (leap && lunar.leapMonth != month)) {
        return -1;
    }
    const bool afterLeap = lunar.leapMonth != 0 && month > lunar.leapMonth;
    return month - 1 + (afterLeap || leap ? 1 : 0);
}

int monthCount(const LunarYear& lunar) {
    return lunar.leapMonth == 0 ? 12 : 13;
}

int lengthAt(const LunarYear& lunar, int position) {
    return (lunar.longMonths >> position & 1U) != 0 ? 30 : 29;
}

// The Julian day of the month's first day, or 0.
qint64 monthStart(const LunarYear& lunar, int position) {
    qint64 day = lunar.firstDay;
    for (int i = 0; i < position; ++i) {
        day += lengthAt(lunar, i);
    }
    return day;
}

} // namespace

int daysInMonth(int year, int month, bool leap) {
    const LunarYear* lunar = yearOf(year);
    const int position = lunar == nullptr ? -1 : positionOf(*lunar, month, leap);
    if (position < 0) {
        return 0;
    }
    const qint64 start = monthStart(*lunar, position);
    const qint64 end = start + lengthAt(*lunar, position);
    return static_cast<int>(std::min(end, kGregorianStart.toJulianDay()) - start);
}

QDate toGregorian(const Day& day) {
    if (day.day < 1 || day.day > daysInMonth(day.year, day.month, day.leap)) {
        return {};
    }
    const LunarYear& lunar = *yearOf(day.year);
    return QDate::fromJulianDay(monthStart(lunar, positionOf(lunar, day.month, day.leap)) +
                                day.day - 1);
}

std::optional<Day> fromGregorian(const QDate& date) {
    if (!date.isValid() || date >= kGregorianStart) {
        return std::nullopt;
    }
    const qint64 julian = date.toJulianDay();
    for (const LunarYear& lunar : kYears) {
        qint64 start = lunar.firstDay;
        if (julian < start) {
            return std::nullopt;
        }
        int month = 0;
        for (int position = 0; position < monthCount(lunar); ++position) {
            // The leap month stands right after its month.
            const bool leap = lunar.leapMonth != 0 && position == lunar.leapMonth;
            if (!leap) {
                ++month;
            }
            const int length = lengthAt(lunar, position);
            if (julian < start + length) {
                return Day{lunar.year, month, leap, static_cast<int>(julian - start) + 1};
            }
            start += length;
        }
    }
    return std::nullopt;
}

QDate firstDayOf(int year, int month, bool leap) {
    return toGregorian(Day{year, month, leap, 1});
}

QDate lastDayOf(int year, int month, bool leap) {
    return toGregorian(Day{year, month, leap, daysInMonth(year, month, leap)});
}

std::span<const Era> eras() {
    // An era's first year was written in the era before until the day of the proclamation,
    // and in the new one too, as later records count it; both read.
    static const std::array<Era, 9> table = {{
        {u"天保", 1830, 1844, {1830, 12, false, 10}},
        {u"弘化", 1844, 1848, {1844, 12, false, 2}},
        {u"嘉永", 1848, 1854, {1848, 2, false, 28}},
        {u"安政", 1854, 1860, {1854, 11, false, 27}},
        {u"万延", 1860, 1861, {1860, 3, false, 18}},
        {u"文久", 1861, 1864, {1861, 2, false, 19}},
        {u"元治", 1864, 1865, {1864, 2, false, 20}},
        {u"慶応", 1865, 1868, {1865, 4, false, 7}},
        {u"明治", 1868, 1872, {1868, 1, false, 1}},
    }};
    return table;
}

const Era* eraOn(const QDate& date) {
    const Era* found = nullptr;
    for (const Era& era : eras()) {
        if (toGregorian(era.proclaimed) <= date) {
            found = &era;
        }
    }
    return found;
}

QString withDigits(QStringView text) {
    static const QStringView kDigits = u"〇一二三四五六七八九";
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        const bool numeral = kDigits.contains(c) || c == u'十' || c == u'百' || c == u'千' ||
                             c == u'廿' || c == u'卅';
        if (!numeral) {
            out += c;
            ++i;
            continue;
        }
        // A run of numerals: digits one after another are positional ("二〇二四"), 十 百 千
        // multiply what comes before them ("四十五", "千九百七十"), 廿 and 卅 are 20 and 30.
        int total = 0;
        int current = 0;
        for (; i < text.size(); ++i) {
            const QChar n = text[i];
            if (const qsizetype digit = kDigits.indexOf(n); digit >= 0) {
                current = current * 10 + static_cast<int>(digit);
            } else if (n == u'十' || n == u'百' || n == u'千') {
                const int unit = n == u'十' ? 10 : n == u'百' ? 100 : 1000;
                total += (current == 0 ? 1 : current) * unit;
                current = 0;
            } else if (n == u'廿' || n == u'卅') {
                total += n == u'廿' ? 20 : 30;
            } else {
                break;
            }
        }
        out += QString::number(total + current);
    }
    return out;
}

} // namespace old_calendar

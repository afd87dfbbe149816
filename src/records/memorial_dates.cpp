/*
 * Derives the two ages at death and the calendar of rites from partial dates. ageAtDeath turns
 * each exact date into a counting year and subtracts the two to get 享年. Days before the calendar
 * change are counted in old-calendar years. 行年 comes from family::fullYearsBetween. deathDay picks
 * out a single exact day, and memorialsOf lays the rites out from it.
 */
#include "records/memorial_dates.h"

#include "store/old_calendar.h"

#include <QStringList>

#include <array>

namespace records {

namespace {

// The year a day counts in for 数え年: the lunar year before the calendar changed.
int countingYear(const QDate& day) {
    // Only a day the conversion accepts gets its lunar year; any other falls back to its Gregorian
    // year. A day in late January before the change may still lie in the previous lunar year.
    if (day.year() < old_calendar::kGregorianYear) {
        if (const std::optional<old_calendar::Day> old = old_calendar::fromGregorian(day)) {
            return old->year;
        }
    }
    return day.year();
}

// The counting year of a date, when every day it may be gives the same.
std::optional<int> countingYear(const family::PartialDate& date) {
    // A partial date spans days, so its counting year is known only when the earliest and latest
    // day agree. A year-only date before the change straddles a lunar New Year and gives none.
    if (!date.isDate() || date.qualifier != family::DateQualifier::Exact) {
        return std::nullopt;
    }
    const int first = countingYear(date.earliestDay());
    if (countingYear(date.latestDay()) != first) {
        return std::nullopt;
    }
    return first;
}

} // namespace

AgeAtDeath ageAtDeath(const family::PartialDate& birth, const family::PartialDate& death) {
    AgeAtDeath age;
    const std::optional<int> born = countingYear(birth);
    const std::optional<int> died = countingYear(death);
    if (born && died && *died >= *born) {
        // The birth year counts as one: born and died in the same counting year gives 1, and a
        // death year earlier than birth leaves counted empty.
        age.counted = *died - *born + 1;
    }
    const std::optional<int> full = family::fullYearsBetween(birth, death);
    // A negative full age, death before birth, is dropped.
    if (full && *full >= 0) {
        age.full = full;
    }
    return age;
}

QString ageAtDeathText(const AgeAtDeath& age) {
    QStringList parts;
    if (age.counted) {
        parts.append(QStringLiteral("享年%1（数え）").arg(*age.counted));
    }
    if (age.full) {
        parts.append(QStringLiteral("行年%1（満）").arg(*age.full));
    }
    return parts.join(u'・');
}

QString riteName(Rite rite) {
    // Indexed by the Rite value, so the order must follow the enumerators; kRiteCount sizes the
    // array.
    static const std::array<const char16_t*, kRiteCount> kNames = {
        u"初七日",   u"四十九日",   u"一周忌",     u"三回忌",     u"七回忌",  u"十三回忌",
        u"十七回忌", u"二十三回忌", u"二十七回忌", u"三十三回忌", u"五十回忌"};
    return QString::fromUtf16(kNames[static_cast<size_t>(rite)]);
}

std::optional<QDate> deathDay(const family::PartialDate& death) {
    // Rejects an approximate date, a range, and any precision coarser than a day.
    if (!death.isDate() || death.qualifier != family::DateQualifier::Exact || death.end ||
        death.start.precision != family::DatePrecision::Day) {
        return std::nullopt;
    }
    const QDate day = death.earliestDay();
    return day.isValid() ? std::optional<QDate>(day) : std::nullopt;
}

std::vector<Memorial> memorialsOf(const QDate& day) {
    // n回忌 falls n - 1 years after the death; 一周忌 one year after.
    constexpr std::array<std::pair<Rite, int>, 9> kYears = {{
        {Rite::FirstYear, 1},
        {Rite::Third, 2},
        {Rite::Seventh, 6},
        {Rite::Thirteenth, 12},
        {Rite::Seventeenth, 16},
        {Rite::TwentyThird, 22},
        {Rite::TwentySeventh, 26},
        {Rite::ThirtyThird, 32},
        {Rite::Fiftieth, 49},
    }};
    // The day of death counts as the first, so the offsets are 6 and 48 days. Example: a death on
    // 1 March gives 7 March and 18 April.
    std::vector<Memorial> rites = {{Rite::FirstSeventhDay, day.addDays(6)},
                                   {Rite::FortyNinthDay, day.addDays(48)}};
    for (const auto& [rite, years] : kYears) {
        // QDate::addYears keeps a 29 February as the 28th in a common year.
        rites.push_back({rite, day.addYears(years)});
    }
    return rites;
}

} // namespace records

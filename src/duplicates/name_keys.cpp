/*
 * Folds names and readings into comparison keys, and turns a date text into a range of days. Both
 * folds first drop every blank and then apply text_fold. Names then pass through kanji_variants,
 * readings through reading_fold's loose fold.
 */
#include "duplicates/name_keys.h"

#include "family/kanji_variants.h"
#include "family/partial_date.h"
#include "family/reading_fold.h"
#include "store/text_fold.h"

#include <limits>

namespace name_keys {

namespace {

QString withoutBlanks(QStringView text) {
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace()) {
            kept.append(c);
        }
    }
    return kept;
}

} // namespace

QString name(QStringView text) {
    const QString bare = withoutBlanks(text);
    // A name that is empty or a lone hyphen once blanks are removed gives no key; readings have no
    // such rule.
    if (bare.isEmpty() || bare == QStringLiteral("-")) {
        return {};
    }
    return kanji_variants::fold(text_fold::fold(bare));
}

QString reading(QStringView text) {
    return reading_fold::loose(text_fold::fold(withoutBlanks(text)));
}

} // namespace name_keys

DayRange DayRange::of(QStringView text) {
    const family::PartialDate date = family::parsePartialDate(text);
    DayRange range;
    if (!date.isDate()) {
        return range;
    }
    QDate first = date.earliestDay();
    QDate last = date.latestDay();
    switch (date.qualifier) {
    case family::DateQualifier::Exact:
        // Only a single date given to the day counts as an exact day.
        range.exactDay = !date.end && date.start.precision == family::DatePrecision::Day;
        break;
    case family::DateQualifier::About:
        // About widens each side by kAboutYears.
        first = first.addYears(-kAboutYears);
        last = last.addYears(kAboutYears);
        break;
    case family::DateQualifier::Before:
        first = QDate();
        break;
    case family::DateQualifier::After:
        last = QDate();
        break;
    }
    // An open side becomes the lowest or highest qint64 day, so it still orders below or above
    // every real day.
    range.first = first.isValid() ? first.toJulianDay() : std::numeric_limits<qint64>::min();
    range.last = last.isValid() ? last.toJulianDay() : std::numeric_limits<qint64>::max();
    return range;
}

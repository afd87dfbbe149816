#pragma once

#include <QString>
#include <QStringView>

// Names, readings and dates as the duplicate finder compares them: two entries of one person
// written by different hands fold to the same keys. Names fold as the search folds them
// (width, kana and letter case, then each kanji to the form its variant group folds to), so
// 髙橋ハル and 高橋はる are one name. Readings fold further, past the slips of hearing and
// typing: small kana count as large, the long vowel mark and the voiced marks are dropped.
namespace name_keys {

// The name without blanks, folded as the search folds it and with every kanji in its
// group's form; empty for an empty name or the template's "-".
QString name(QStringView text);

// A stored or typed reading folded loosely, as the person search folds it
// (family/reading_fold.h): hiragana, small kana made large ("っ" → "つ"), voiced and
// semi-voiced kana made plain ("が" → "か", "ぱ" → "は"), the long vowel mark, iteration marks
// and a written-out long vowel dropped, blanks taken out. Empty for an empty reading.
QString reading(QStringView text);

} // namespace name_keys

// The days a typed date may mean, as Julian day numbers: 和暦 and 西暦 of one day give one
// range, a year-only date spans its year, "頃" widens the date by kAboutYears either side,
// "以前" and "以降" leave one end open. A text that is no date is unknown.
struct DayRange {
    static constexpr int kAboutYears = 3;

    qint64 first = 0;
    qint64 last = -1;      // first > last: unknown
    bool exactDay = false; // a single day, typed with no qualifier

    static DayRange of(QStringView text);
    bool known() const { return first <= last; }
    // Whether some day fits both; false when either is unknown.
    bool overlaps(const DayRange& other) const {
        return known() && other.known() && first <= other.last && other.first <= last;
    }
    // Whether both are known and no day fits both: two dates that cannot be one person's.
    bool contradicts(const DayRange& other) const {
        return known() && other.known() && !overlaps(other);
    }
};

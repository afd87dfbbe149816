#include "duplicates/name_keys.h"

#include "family/kanji_variants.h"
#include "family/partial_date.h"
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

// The vowel a plain hiragana ends in, for telling a long vowel written out ("おお", "ゆう",
// "けい") from one written with "ー"; 0 for anything else.
char vowelOf(QChar kana) {
    static const QString rows[] = {
        QStringLiteral("あかさたなはまやらわ"), QStringLiteral("いきしちにひみり"),
        QStringLiteral("うくすつぬふむゆる"), QStringLiteral("えけせてねへめれ"),
        QStringLiteral("おこそとのほもよろを")};
    static const char vowels[] = {'a', 'i', 'u', 'e', 'o'};
    for (int row = 0; row < 5; ++row) {
        if (rows[row].contains(kana)) {
            return vowels[row];
        }
    }
    return 0;
}

// Whether `kana` after a kana ending in `vowel` only lengthens it.
bool lengthens(char vowel, QChar kana) {
    switch (vowel) {
    case 'a':
        return kana == u'あ';
    case 'i':
        return kana == u'い';
    case 'u':
        return kana == u'う';
    case 'e':
        return kana == u'い' || kana == u'え';
    case 'o':
        return kana == u'う' || kana == u'お';
    default:
        return false;
    }
}

QChar largeOf(QChar kana) {
    switch (kana.unicode()) {
    case u'ぁ':
    case u'ぃ':
    case u'ぅ':
    case u'ぇ':
    case u'ぉ':
    case u'っ':
    case u'ゃ':
    case u'ゅ':
    case u'ょ':
    case u'ゎ':
        return QChar(kana.unicode() + 1);
    case u'ゕ':
        return u'か';
    case u'ゖ':
        return u'け';
    default:
        return kana;
    }
}

} // namespace

QString name(QStringView text) {
    const QString bare = withoutBlanks(text);
    if (bare.isEmpty() || bare == QStringLiteral("-")) {
        return {};
    }
    return kanji_variants::fold(text_fold::fold(bare));
}

QString reading(QStringView text) {
    // Decomposed, the voiced marks stand apart from their kana and are dropped with the rest.
    const QString hiragana =
        text_fold::fold(withoutBlanks(text)).normalized(QString::NormalizationForm_D);
    QString key;
    key.reserve(hiragana.size());
    char lastVowel = 0;
    for (const QChar c : hiragana) {
        if (c == u'\u3099' || c == u'\u309A' || c == u'ー' || c == u'ゝ' || c == u'ゞ' ||
            c == u'゛' || c == u'゜') {
            continue;
        }
        const QChar large = largeOf(c);
        if (lengthens(lastVowel, large)) {
            continue;
        }
        key.append(large);
        lastVowel = vowelOf(large);
    }
    return key;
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
        range.exactDay = !date.end && date.start.precision == family::DatePrecision::Day;
        break;
    case family::DateQualifier::About:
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
    range.first = first.isValid() ? first.toJulianDay() : std::numeric_limits<qint64>::min();
    range.last = last.isValid() ? last.toJulianDay() : std::numeric_limits<qint64>::max();
    return range;
}

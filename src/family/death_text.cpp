/*
 * Sorts free text typed for a death into Empty, Living, Died or Unclear. Blank text or dashes only
 * is Empty. A word of being alive means Living, unless a death word, a question mark or 不明/不詳
 * makes it Unclear. Otherwise a question mark means Unclear; a death word, a parsable date, or a
 * year with unknown-day words means Died; anything else is Unclear.
 */
#include "family/death_text.h"

#include "family/partial_date.h"

#include <QString>
#include <algorithm>
#include <array>

namespace family {

namespace {

// Marks typed for "nothing given", as the names are "-" when not given.
bool isDashesOnly(QStringView text) {
    // Besides the ASCII hyphen, this covers full-width, katakana long-vowel, box-drawing and other
    // dash forms people type.
    static constexpr std::array<char16_t, 9> dashes = {u'-', u'－', u'ー', u'―', u'‐',
                                                       u'—', u'–',  u'−',  u'─'};
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return std::find(dashes.begin(), dashes.end(), c.unicode()) != dashes.end();
    });
}

bool containsAny(QStringView text, std::initializer_list<QStringView> words) {
    return std::any_of(words.begin(), words.end(),
                       [text](QStringView word) { return text.contains(word); });
}

bool saysLiving(QStringView text) {
    // "なし" counts as alive, so "死亡なし" holds both kinds of word and comes out Unclear.
    return containsAny(text, {u"健在", u"存命", u"生存", u"在世", u"現存", u"生きて", u"いきて",
                              u"なし", u"無し", u"ナシ"});
}

// "生死不明" tells nothing: the "死" of it is no death.
bool saysDeath(QStringView text) {
    QString words = text.toString();
    // "生死不明" becomes "不明" here and has no death word left. A plain "死亡" still matches "死".
    words.remove(QStringLiteral("生死"));
    return containsAny(
        words, {u"没", u"歿", u"殁", u"死", u"逝", u"故", u"亡", u"他界", u"永眠", u"卒去"});
}

// A question mark puts the whole text in doubt.
bool isDoubted(QStringView text) {
    return text.contains(u'?') || text.contains(u'？');
}

// A year typed with what is unknown of it: "1945年月日不詳", "昭和20年 不明".
bool isYearWithUnknownDay(QStringView text) {
    QString rest = text.toString();
    bool unknown = false;
    // Longer words come first, so "月日不詳" is removed whole before "不詳" could leave "月日" behind.
    // "昭和20年 不明" leaves "昭和20年 ", which must parse as a date.
    for (const QStringView word :
         {QStringView(u"月日不詳"), QStringView(u"月日不明"), QStringView(u"日不詳"),
          QStringView(u"日不明"), QStringView(u"不詳"), QStringView(u"不明"),
          QStringView(u"未詳")}) {
        if (rest.contains(word)) {
            rest.remove(word.toString());
            unknown = true;
        }
    }
    return unknown && parsePartialDate(rest).isDate();
}

} // namespace

DeathText readDeathText(QStringView text) {
    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty() || isDashesOnly(trimmed)) {
        return DeathText::Empty;
    }
    const bool living = saysLiving(trimmed);
    const bool died = saysDeath(trimmed);
    if (living) {
        // "健在?" is Unclear, and so is "生存不明".
        return died || isDoubted(trimmed) || trimmed.contains(u"不明") || trimmed.contains(u"不詳")
                   ? DeathText::Unclear
                   : DeathText::Living;
    }
    if (isDoubted(trimmed)) {
        return DeathText::Unclear;
    }
    // "1945年月日不詳" is neither a death word nor a date, but it passes isYearWithUnknownDay.
    if (died || parsePartialDate(trimmed).isDate() || isYearWithUnknownDay(trimmed)) {
        return DeathText::Died;
    }
    return DeathText::Unclear;
}

} // namespace family

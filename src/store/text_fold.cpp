#include "store/text_fold.h"

#include <QtGlobal>
#include <algorithm>
#include <memory>
#include <utility>

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

namespace text_fold {

namespace {

struct Transliterators {
    std::unique_ptr<icu::Transliterator> width;
    std::unique_ptr<icu::Transliterator> kana;
};

// ICU's Katakana-Hiragana spells a long vowel mark after kana out as a vowel, even after
// hiragana ("ラーメン" and "らーめん" both → "らあめん"), while "ー" typed alone or after kanji
// stays; a query "ラー" would then miss "ラーメン". So "ー" is taken out of that step's filter and
// always stays. The step's own filter must be kept: its rules would otherwise also turn the
// full-width Latin the width step made back into half-width ("ａ" → "a").
void keepLongVowelMark(icu::Transliterator& kana, UErrorCode& status) {
    const auto* own = dynamic_cast<const icu::UnicodeSet*>(kana.getFilter());
    auto* filter = own != nullptr ? own->clone() : new icu::UnicodeSet(0, 0x10FFFF);
    filter->remove(u'ー');
    filter->freeze(); // a frozen set is quicker to test and safe to read from any thread
    kana.adoptFilter(filter);
    if (filter->isBogus()) {
        status = U_MEMORY_ALLOCATION_ERROR;
    }
}

// Made once per thread: creating them parses rule sets and costs far more than a fold, and a
// thread's own copy never shares state with another thread.
const Transliterators* transliterators() {
    thread_local const std::unique_ptr<Transliterators> instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        auto created = std::make_unique<Transliterators>();
        // Also joins a half-width kana with the voiced mark after it: "ｶﾞ" → "ガ".
        created->width.reset(icu::Transliterator::createInstance(
            u"Halfwidth-Fullwidth", UTRANS_FORWARD, parseError, status));
        created->kana.reset(icu::Transliterator::createInstance(
            u"Katakana-Hiragana", UTRANS_FORWARD, parseError, status));
        if (U_SUCCESS(status)) {
            keepLongVowelMark(*created->kana, status);
        }
        if (U_FAILURE(status)) {
            // Without ICU's data the search still ignores case; widths and kana then count.
            qWarning("text_fold: no ICU transliterator (%s)", u_errorName(status));
            created.reset();
        }
        return created;
    }();
    return instance.get();
}

const char16_t* units(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.constData());
}

// Upper case one code point at a time. Full case mapping would turn "ß" into a half-width
// "SS" and "ﬁ" into "FI" after the width step, so a folded value could hold half-width
// letters that no folded query can.
QString upperCase(const char16_t* text, qsizetype size) {
    QString result;
    result.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        UChar32 c;
        U16_NEXT(text, i, size, c);
        const UChar32 upper = u_toupper(c);
        if (U_IS_BMP(upper)) {
            result.append(QChar(char16_t(upper)));
        } else {
            result.append(QChar(char16_t(U16_LEAD(upper))));
            result.append(QChar(char16_t(U16_TRAIL(upper))));
        }
    }
    return result;
}

constexpr char16_t kSlow = 0;

// The folded form of one UTF-16 unit whose fold does not depend on its neighbours, or kSlow
// for a unit ICU has to see (half-width katakana and its voiced marks, ヵ ヶ ヷ-ヿ, iteration
// marks, surrogates, Latin-1 and every other script). The units covered are the bulk of names,
// addresses and remarks: kanji, kana, ASCII and full-width ASCII. The tests compare each of them
// with ICU by folding it next to "ヵ", which must stay with ICU for that.
char16_t foldUnit(char16_t c) {
    if (c < 0x20 || c == 0x7F) {
        return c; // control characters such as the line breaks in remarks
    }
    if (c == u' ') {
        return u'\u3000';
    }
    if (c >= u'a' && c <= u'z') {
        return c - u'a' + u'Ａ';
    }
    if (c < 0x7F) {
        return c + (u'！' - u'!');
    }
    if ((c >= 0x3000 && c <= 0x3096) || c == u'ー' || (c >= 0x3400 && c <= 0x4DBF) ||
        (c >= 0x4E00 && c <= 0x9FFF) || (c >= u'！' && c <= u'｀') || (c >= u'｛' && c <= u'～')) {
        return c; // punctuation, hiragana, kanji, full-width ASCII other than small letters
    }
    if (c >= u'ァ' && c <= u'ヴ') {
        return c - (u'ァ' - u'ぁ');
    }
    if (c >= u'ａ' && c <= u'ｚ') {
        return c - (u'ａ' - u'Ａ');
    }
    return kSlow;
}

// Ideographs outside the BMP (𠮷 and the other extensions B onwards) have no other width,
// kana or case and fold to themselves. The compatibility ideographs of that plane are left to
// ICU, as normalization may map them to other ideographs.
bool isPlainWideIdeograph(char32_t c) {
    return (c >= 0x20000 && c < 0x2F800) || (c >= 0x30000 && c <= 0x3FFFF);
}

// Folds the text one unit at a time into `folded`, which shares the text when nothing changes;
// false, with `folded` undefined, when a unit needs ICU.
bool foldByUnit(const QString& text, QString& folded) {
    folded = text;
    QChar* out = nullptr;
    const qsizetype size = text.size();
    const char16_t* in = units(text);
    for (qsizetype i = 0; i < size; ++i) {
        if (QChar::isHighSurrogate(in[i]) && i + 1 < size && QChar::isLowSurrogate(in[i + 1]) &&
            isPlainWideIdeograph(QChar::surrogateToUcs4(in[i], in[i + 1]))) {
            ++i; // stays as it is, like the kanji of the BMP
            continue;
        }
        const char16_t unit = foldUnit(in[i]);
        if (unit == kSlow) {
            return false;
        }
        if (unit != in[i] && out == nullptr) {
            out = folded.data(); // detaches: the copy is made once, at the first change
        }
        if (out != nullptr) {
            out[i] = QChar(unit);
        }
    }
    return true;
}

// Which units can put a unit into a folded text, found by folding every unit of the BMP and
// every kana with each voiced mark once, the first time a search asks. Taken from the fold
// itself, so it stays right whatever ICU's tables say.
struct FoldSources {
    std::vector<std::pair<char16_t, char16_t>> sources; // (unit in a fold, unit folded), sorted
    std::vector<char16_t> joining; // units whose fold may depend on a neighbour
};

bool mayJoin(char16_t c) {
    const int8_t category = u_charType(c);
    return category == U_NON_SPACING_MARK || category == U_COMBINING_SPACING_MARK ||
           category == U_ENCLOSING_MARK || (c >= 0x1100 && c <= 0x11FF) ||
           (c >= 0xA960 && c <= 0xA97F) || (c >= 0xD7B0 && c <= 0xD7FF) ||
           (c >= 0x3099 && c <= 0x309C) || c == 0xFF9E || c == 0xFF9F;
}

FoldSources findFoldSources() {
    FoldSources found;
    const auto note = [&found](const QString& folded, std::initializer_list<char16_t> from) {
        for (QChar unit : folded) {
            for (char16_t source : from) {
                if (unit.unicode() != source && !unit.isSurrogate()) {
                    found.sources.emplace_back(unit.unicode(), source);
                }
            }
        }
    };
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        const auto unit = static_cast<char16_t>(c);
        if (QChar::isSurrogate(c)) {
            continue;
        }
        note(fold(QString(QChar(unit))), {unit});
        if (mayJoin(unit)) {
            found.joining.push_back(unit);
        }
    }
    const auto kanaWithMark = [](char16_t c) {
        return (c >= 0x3041 && c <= 0x30FF) || (c >= 0xFF65 && c <= 0xFF9D);
    };
    for (char16_t kana = 0x3041; kana <= 0xFF9D; ++kana) {
        if (!kanaWithMark(kana)) {
            continue;
        }
        for (char16_t mark : {u'\u3099', u'\u309A', u'\u309B', u'\u309C', u'\uFF9E', u'\uFF9F'}) {
            const QString joined = fold(QString(QChar(kana)) + QChar(mark));
            if (joined != fold(QString(QChar(kana))) + fold(QString(QChar(mark)))) {
                note(joined, {kana, mark});
            }
        }
    }
    std::sort(found.sources.begin(), found.sources.end());
    found.sources.erase(std::unique(found.sources.begin(), found.sources.end()),
                        found.sources.end());
    return found;
}

} // namespace

void markSourcesOf(char16_t folded, std::vector<std::uint8_t>& table, std::uint8_t bit) {
    static const FoldSources known = findFoldSources();
    table.resize(0x10000);
    table[folded] |= bit;
    for (char16_t unit : known.joining) {
        table[unit] |= bit;
    }
    const auto first = std::lower_bound(known.sources.begin(), known.sources.end(),
                                        std::pair<char16_t, char16_t>(folded, 0));
    for (auto it = first; it != known.sources.end() && it->first == folded; ++it) {
        table[it->second] |= bit;
    }
}

QString fold(const QString& text) {
    // Most values are kanji, kana and ASCII and never reach ICU. Otherwise each ICU step runs
    // on the whole text, as the width step joins voiced marks to the kana before them; after
    // it the text usually needs no ICU any more, which spares the costlier kana step.
    QString folded;
    if (foldByUnit(text, folded)) {
        return folded;
    }
    const Transliterators* converters = transliterators();
    if (converters == nullptr) {
        return upperCase(units(text), text.size());
    }
    icu::UnicodeString buffer(units(text), static_cast<int32_t>(text.size()));
    converters->width->transliterate(buffer);
    const QString wide(reinterpret_cast<const QChar*>(buffer.getBuffer()), buffer.length());
    if (foldByUnit(wide, folded)) {
        return folded;
    }
    converters->kana->transliterate(buffer);
    return upperCase(buffer.getBuffer(), buffer.length());
}

} // namespace text_fold

/*
 * Maps a character to the one form of its variant group, using a generated table of from, to and
 * source entries sorted by code point and searched by binary search. A bitset over the BMP, built
 * on first use, marks the units that have an entry, so folded and fold can skip the search for all
 * other BMP units. fold scans until a unit might change and returns the input itself when none
 * does; otherwise it copies that prefix and folds the rest one code point at a time, joining
 * surrogate pairs first.
 */
#include "family/kanji_variants.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <memory>

namespace kanji_variants {

namespace {

struct Variant {
    char32_t from;
    char32_t to;
    Source source;
};

constexpr Variant kVariants[] = {
#include "family/kanji_variants_table.inc"
};

// entryOf's lower_bound depends on this order, so a table out of order fails to compile instead of
// silently missing entries.
static_assert(std::is_sorted(std::begin(kVariants), std::end(kVariants),
                             [](const Variant& a, const Variant& b) { return a.from < b.from; }),
              "the generated table must be in code point order");

// Which units of the BMP have another form, so that the common kanji and every kana pass
// with one bit test instead of a search of the table.
const std::bitset<0x10000>& foldedUnits() {
    // Built once on first call; kept on the heap so the 8 KiB set is never built on the stack.
    static const auto units = [] {
        auto set = std::make_unique<std::bitset<0x10000>>();
        for (const Variant& variant : kVariants) {
            // Entries above the BMP are left out of the set: folded sends every such code point to
            // the search, and fold stops its scan at any high surrogate.
            if (variant.from <= 0xFFFF) {
                set->set(variant.from);
            }
        }
        return set;
    }();
    return *units;
}

const Variant* entryOf(char32_t c) {
    const auto* found = std::lower_bound(
        std::begin(kVariants), std::end(kVariants), c,
        [](const Variant& variant, char32_t wanted) { return variant.from < wanted; });
    // lower_bound gives the first entry whose from is not below c; it is a hit only when equal,
    // and otherwise c has no entry.
    return found != std::end(kVariants) && found->from == c ? found : nullptr;
}

char32_t lookUp(char32_t c) {
    const Variant* entry = entryOf(c);
    return entry != nullptr ? entry->to : c;
}

} // namespace

char32_t folded(char32_t c) {
    // A BMP code point with no bit returns at once; a bit that is set, and every code point above
    // 0xFFFF, goes to the binary search.
    if (c <= 0xFFFF && !foldedUnits().test(c)) {
        return c;
    }
    return lookUp(c);
}

QString fold(const QString& text) {
    const std::bitset<0x10000>& units = foldedUnits();
    const qsizetype size = text.size();
    qsizetype i = 0;
    // Most texts hold no kanji with another form: they are returned shared.
    for (; i < size; ++i) {
        const QChar unit = text[i];
        // A high surrogate ends the scan because the bitset cannot tell whether its supplementary
        // character folds.
        if (unit.isHighSurrogate() || units.test(unit.unicode())) {
            break;
        }
    }
    if (i == size) {
        return text;
    }
    // The first i units are known to stay as they are. reserve is only a hint, since a BMP
    // character folding to a supplementary one adds a unit.
    QString result = text.first(i);
    result.reserve(size);
    while (i < size) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        // An unpaired surrogate keeps its own unit value with width 1, so it goes through folded
        // alone and is copied unchanged unless it has an entry.
        if (text[i].isHighSurrogate() && i + 1 < size && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        const char32_t to = folded(c);
        if (to == c) {
            // An unchanged code point is copied as its original one or two units.
            result.append(QStringView(text).mid(i, width));
        } else {
            const char32_t units[] = {to};
            // fromUcs4 writes the folded code point as one unit or as a surrogate pair.
            result.append(QString::fromUcs4(units, 1));
        }
        i += width;
    }
    return result;
}

std::optional<Source> sourceOf(char32_t c) {
    const Variant* entry = entryOf(c);
    // Searches the table directly; the bitset plays no part here.
    return entry != nullptr ? std::optional<Source>(entry->source) : std::nullopt;
}

QString sourceName(Source source) {
    switch (source) {
    case Source::OldForm:
        return QStringLiteral("常用・人名用漢字の旧字体");
    case Source::Kanjidic:
        return QStringLiteral("KANJIDIC");
    case Source::UnihanZ:
        return QStringLiteral("Unihan kZVariant");
    case Source::UnihanCompatibility:
        return QStringLiteral("Unihan kCompatibilityVariant");
    case Source::UnihanSemantic:
        return QStringLiteral("Unihan kSemanticVariant");
    case Source::UnihanSpecializedSemantic:
        return QStringLiteral("Unihan kSpecializedSemanticVariant");
    case Source::UnihanSpoofing:
        return QStringLiteral("Unihan kSpoofingVariant");
    }
    // Reached only for a value outside the listed enumerators, which gets an empty string.
    return {};
}

} // namespace kanji_variants

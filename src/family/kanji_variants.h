#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// Kanji that Japanese names write in more than one form (高 and 髙, 吉 and 𠮷, 沢 and 澤, 国
// and 國): each form folds to one form of its group, so a search finds either by either. The
// groups come from a generated table (tools/generate_kanji_variants.py); two characters
// Japanese keeps apart (后 and 後, 余 and 予) are never in one group.
namespace kanji_variants {

// Where a character's pair came from, kept with every entry of the table so that a fold
// anyone questions can be traced to its list: the old forms the Joyo and Jinmeiyo lists name,
// the itaiji of KANJIDIC, or Unihan's variant fields.
enum class Source : unsigned char {
    OldForm,
    Kanjidic,
    UnihanZ,
    UnihanCompatibility,
    UnihanSemantic,
    UnihanSpecializedSemantic,
    UnihanSpoofing,
};

// The form `c` folds to; `c` itself when it has no other form.
char32_t folded(char32_t c);

// The text with every kanji folded; the text itself (shared, not copied) when none changes.
QString fold(const QString& text);

// Where the entry of `c` came from; none for a character without another form.
std::optional<Source> sourceOf(char32_t c);
// The source's name as its list calls it: "常用・人名用漢字の旧字体", "KANJIDIC",
// "Unihan kZVariant", …
QString sourceName(Source source);

} // namespace kanji_variants

#pragma once

#include <QString>
#include <cstdint>
#include <vector>

// Text as the search compares it: both the searched value and the query are folded, then the
// query must occur in the value (`fold(value).contains(fold(query))`). Folding makes the
// search blind to half-width against full-width forms, katakana against hiragana and letter
// case.
namespace text_fold {

// The text in full-width forms (ASCII letters, digits, punctuation and the blank become their
// full-width forms; half-width katakana becomes full-width with its voiced marks joined, so
// "ｶﾞ" is one character), with katakana turned into hiragana ("ガ" → "が"; "ー" stays), then in
// upper case, one character at a time ("ａ" → "Ａ"). Characters with no such forms (kanji,
// characters outside the BMP) stay as they are. A null or empty text folds to itself.
QString fold(const QString& text);

// Marks, in `table` (one byte per UTF-16 unit, 65,536 entries), with `bit` every unit that a
// text must hold somewhere for its fold to hold the unit `folded`: the unit itself, every unit
// whose fold holds it, the kana of a kana and voiced mark that fold into one holding it, and
// every unit that may join with a neighbour when folded (combining marks, conjoining jamo).
// A text holding none of them cannot hold `folded` once folded, so a search rules it out
// without folding it. `folded` must not be a surrogate.
void markSourcesOf(char16_t folded, std::vector<std::uint8_t>& table, std::uint8_t bit);

} // namespace text_fold

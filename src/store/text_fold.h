#pragma once

#include <QString>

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

} // namespace text_fold

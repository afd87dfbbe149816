#pragma once

#include <QString>
#include <QStringView>
#include <optional>

// The readings of names (姓よみ, 名よみ) as the family file keeps them: hiragana, with the long
// vowel mark and the hiragana iteration marks.
namespace reading_text {

// Whether `text` is a stored reading: every character hiragana, "ー", "ゝ" or "ゞ".
bool isReading(QStringView text);

// The reading to store for what the user typed: without blanks at its ends, half-width kana
// made full-width and katakana made hiragana ("ﾔﾏﾀﾞ", "ヤマダ" → "やまだ"). None when anything
// else remains (Latin letters, kanji, a blank between words); an empty text is the empty
// reading.
std::optional<QString> folded(const QString& typed);

} // namespace reading_text

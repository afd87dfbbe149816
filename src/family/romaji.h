#pragma once

#include <QString>
#include <QStringView>

// Names typed in Latin letters, as a Japanese input method reads them: Hepburn ("shi",
// "tsu", "fu", "ji", "Namba"), kunrei ("si", "tu", "hu", "zi") and the spellings of the keyboard
// ("n'", "xtu"), in either case and either width.
namespace romaji {

// The hiragana of the longest start of `latin` that reads as romaji; a last letter or two
// that cannot be read yet ("tak", "tan") are left out, so that a name typed so far is read
// so far. Empty when `latin` holds anything but Latin letters, "'", "-" and long vowels
// (ā ī ū ē ō, â …), or when nothing of it reads.
QString toHiragana(QStringView latin);

} // namespace romaji

#pragma once

#include <QString>
#include <QStringView>

// Names typed in Latin letters, as a Japanese input method reads them: Hepburn ("shi",
// "tsu", "fu", "ji", "Namba"), kunrei ("si", "tu", "hu", "zi") and the spellings of the keyboard
// ("n'", "xtu"), in either case and either width.
namespace romaji {

// The hiragana `latin` reads as; a last letter or two that begin a syllable not typed to its
// end ("tak", "tan", "kyouk") are left out, so that a name typed so far is read so far. Empty
// when `latin` holds anything but Latin letters, "'", "-" and long vowels (ā ī ū ē ō, â …),
// when nothing of it reads, and when letters that are no romaji follow ("ohno", "satoh"):
// a word that does not read to its end is no reading.
QString toHiragana(QStringView latin);

// The Hepburn spelling of a reading in hiragana or katakana, as passports write it:
// "きょうこ" "kyouko", "じゅんいち" "junichi", "かっちゃん" "katchan"; the long vowels
// (and "ー") are left for looseSpelling. Empty when it holds anything but kana.
QString hepburn(QStringView kana);

// A Latin spelling with what passports and keyboards spell differently taken out, to compare
// two spellings of a name: lower case, a long vowel as one ("ō", "ou", "oo", "oh" before a
// consonant or at the end, "uu" …: "Ōno", "Ohno", "Oono" are "ono"), "m" before b, m and p as
// "n", "nn" as "n", no "'" or "-". Empty when `latin` holds anything but Latin letters, "'",
// "-" and long vowels.
QString looseSpelling(QStringView latin);

} // namespace romaji

#include "family/kanji_variants.h"
#include "family/romaji.h"

#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

TEST(Romaji, ReadsHepburnKunreiAndTheKeyboardsSpellings) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"takahashi", "たかはし"},
        {"tuzuki", "つずき"},
        {"tsuzuki", "つずき"},
        {"Shinnosuke", "しんのすけ"},
        {"kanno", "かんの"},
        {"jun'ichi", "じゅんいち"},
        {"namba", "なんば"},
        {"homma", "ほんま"},
        {"hattori", "はっとり"},
        {"matcha", "まっちゃ"},
        {"syouta", "しょうた"},
        {"shouta", "しょうた"},
        {"Satō", "さとう"},
        {"ＳＡＴＯ", "さと"},
        {"fujii", "ふじい"},
        {"huzii", "ふじい"},
        {"tak", "た"},
        {"tan", "た"},
        {"k", ""},
        {"kyouk", "きょう"},
        // letters that stop reading as romaji make no reading at all, not its start
        {"ohno", ""},
        {"takahasxi", ""},
        {"yamada1", ""},
        {"山田", ""},
        {"", ""},
    };
    for (const auto& [latin, kana] : cases) {
        EXPECT_EQ(romaji::toHiragana(q(latin)), q(kana)) << latin;
    }
}

// Passports spell a name in Hepburn and leave long vowels out or write them "oh" or "ō"; the
// loose spelling makes those spellings, the keyboard's and a reading's one.
TEST(Romaji, SpellsReadingsAsPassportsDoAndComparesThemLoosely) {
    const std::vector<std::pair<const char*, const char*>> readings = {
        {"きょうこ", "kyouko"},    {"じゅんいち", "junichi"},
        {"かっちゃん", "katchan"}, {"ホンマ", "honma"},
        {"つづき", "tsuzuki"},     {"しょうた", "shouta"},
        {"ふじい", "fujii"},       {"山田", ""},
    };
    for (const auto& [kana, latin] : readings) {
        EXPECT_EQ(romaji::hepburn(q(kana)), q(latin)) << kana;
    }
    const std::vector<std::pair<const char*, const char*>> spellings = {
        {"Ōno", "ono"},       {"ohno", "ono"},    {"oono", "ono"},
        {"OHNO", "ono"},      {"satoh", "sato"},  {"satou", "sato"},
        {"ohashi", "ohashi"}, {"homma", "honma"}, {"jun'ichi", "junichi"},
        {"kanno", "kano"},    {"kyōko", "kyoko"}, {"yuuko", "yuko"},
        {"山田", ""},         {"taro1", ""},
    };
    for (const auto& [typed, loose] : spellings) {
        EXPECT_EQ(romaji::looseSpelling(q(typed)), q(loose)) << typed;
    }
}

// Each pair names one character in two forms that Japanese names use; the table must fold
// both alike, and must keep apart characters that Japanese writes as different ones.
TEST(KanjiVariants, FoldsTheFormsOfOneCharacterAlikeAndKeepsOthersApart) {
    const std::vector<std::pair<const char*, const char*>> same = {
        {"高", "髙"}, {"吉", "𠮷"}, {"崎", "﨑"}, {"崎", "嵜"}, {"斎", "齋"}, {"斉", "齊"},
        {"辺", "邊"}, {"辺", "邉"}, {"沢", "澤"}, {"浜", "濱"}, {"広", "廣"}, {"国", "國"},
        {"桜", "櫻"}, {"竜", "龍"}, {"黒", "黑"}, {"恵", "惠"}, {"芸", "藝"},
    };
    for (const auto& [one, other] : same) {
        EXPECT_EQ(kanji_variants::fold(q(one)), kanji_variants::fold(q(other))) << one << other;
    }
    const std::vector<std::pair<const char*, const char*>> apart = {
        {"斎", "斉"}, {"後", "后"}, {"余", "予"}, {"坂", "阪"}, {"崎", "埼"}, {"葉", "叶"},
    };
    for (const auto& [one, other] : apart) {
        EXPECT_NE(kanji_variants::fold(q(one)), kanji_variants::fold(q(other))) << one << other;
    }
    const QString plain = q("やまだ Taro 山田");
    EXPECT_EQ(kanji_variants::fold(plain), plain);
    EXPECT_TRUE(kanji_variants::fold(plain).isSharedWith(plain));
    EXPECT_EQ(kanji_variants::fold(q("𠮷田ｱ")), q("吉田ｱ"));
}

// Every entry of the table says where its pair came from, each list by its own name.
TEST(KanjiVariants, EveryEntryKeepsWhereItCameFrom) {
    const std::vector<std::pair<char32_t, const char*>> cases = {
        {U'國', "常用・人名用漢字の旧字体"},
        {U'櫻', "常用・人名用漢字の旧字体"},
        {U'澤', "KANJIDIC"},
        {U'齋', "KANJIDIC"},
        {U'髙', "Unihan kSemanticVariant"},
        {U'𠮷', "Unihan kSpoofingVariant"},
    };
    for (const auto& [kanji, source] : cases) {
        const std::optional<kanji_variants::Source> found = kanji_variants::sourceOf(kanji);
        ASSERT_TRUE(found.has_value()) << source;
        EXPECT_EQ(kanji_variants::sourceName(*found), q(source));
    }
    EXPECT_EQ(kanji_variants::sourceOf(U'高'), std::nullopt) << "the group's own form";
    EXPECT_EQ(kanji_variants::sourceOf(U'あ'), std::nullopt);
}

} // namespace

#include "family/romaji.h"

#include <array>
#include <string_view>

namespace romaji {

namespace {

struct Syllable {
    std::string_view latin;
    std::u16string_view kana;
};

// Longest spellings first within each length; the reader tries three letters, then two,
// then one.
constexpr std::array kSyllables = std::to_array<Syllable>({
    {"a", u"あ"},     {"i", u"い"},     {"u", u"う"},     {"e", u"え"},     {"o", u"お"},
    {"ka", u"か"},    {"ki", u"き"},    {"ku", u"く"},    {"ke", u"け"},    {"ko", u"こ"},
    {"ca", u"か"},    {"cu", u"く"},    {"co", u"こ"},    {"qa", u"くぁ"},  {"sa", u"さ"},
    {"si", u"し"},    {"su", u"す"},    {"se", u"せ"},    {"so", u"そ"},    {"ta", u"た"},
    {"ti", u"ち"},    {"tu", u"つ"},    {"te", u"て"},    {"to", u"と"},    {"na", u"な"},
    {"ni", u"に"},    {"nu", u"ぬ"},    {"ne", u"ね"},    {"no", u"の"},    {"ha", u"は"},
    {"hi", u"ひ"},    {"hu", u"ふ"},    {"fu", u"ふ"},    {"he", u"へ"},    {"ho", u"ほ"},
    {"fa", u"ふぁ"},  {"fi", u"ふぃ"},  {"fe", u"ふぇ"},  {"fo", u"ふぉ"},  {"ma", u"ま"},
    {"mi", u"み"},    {"mu", u"む"},    {"me", u"め"},    {"mo", u"も"},    {"ya", u"や"},
    {"yu", u"ゆ"},    {"ye", u"いぇ"},  {"yo", u"よ"},    {"ra", u"ら"},    {"ri", u"り"},
    {"ru", u"る"},    {"re", u"れ"},    {"ro", u"ろ"},    {"la", u"ら"},    {"li", u"り"},
    {"lu", u"る"},    {"le", u"れ"},    {"lo", u"ろ"},    {"wa", u"わ"},    {"wi", u"うぃ"},
    {"we", u"うぇ"},  {"wo", u"を"},    {"ga", u"が"},    {"gi", u"ぎ"},    {"gu", u"ぐ"},
    {"ge", u"げ"},    {"go", u"ご"},    {"za", u"ざ"},    {"zi", u"じ"},    {"zu", u"ず"},
    {"ze", u"ぜ"},    {"zo", u"ぞ"},    {"ji", u"じ"},    {"ja", u"じゃ"},  {"ju", u"じゅ"},
    {"je", u"じぇ"},  {"jo", u"じょ"},  {"da", u"だ"},    {"di", u"ぢ"},    {"du", u"づ"},
    {"de", u"で"},    {"do", u"ど"},    {"ba", u"ば"},    {"bi", u"び"},    {"bu", u"ぶ"},
    {"be", u"べ"},    {"bo", u"ぼ"},    {"pa", u"ぱ"},    {"pi", u"ぴ"},    {"pu", u"ぷ"},
    {"pe", u"ぺ"},    {"po", u"ぽ"},    {"va", u"ゔぁ"},  {"vi", u"ゔぃ"},  {"vu", u"ゔ"},
    {"ve", u"ゔぇ"},  {"vo", u"ゔぉ"},  {"n'", u"ん"},    {"xa", u"ぁ"},    {"xi", u"ぃ"},
    {"xu", u"ぅ"},    {"xe", u"ぇ"},    {"xo", u"ぉ"},    {"shi", u"し"},   {"sha", u"しゃ"},
    {"shu", u"しゅ"}, {"she", u"しぇ"}, {"sho", u"しょ"}, {"chi", u"ち"},   {"cha", u"ちゃ"},
    {"chu", u"ちゅ"}, {"che", u"ちぇ"}, {"cho", u"ちょ"}, {"tsu", u"つ"},   {"thi", u"てぃ"},
    {"dhi", u"でぃ"}, {"twu", u"とぅ"}, {"dwu", u"どぅ"}, {"kya", u"きゃ"}, {"kyu", u"きゅ"},
    {"kyo", u"きょ"}, {"sya", u"しゃ"}, {"syu", u"しゅ"}, {"syo", u"しょ"}, {"tya", u"ちゃ"},
    {"tyu", u"ちゅ"}, {"tyo", u"ちょ"}, {"cya", u"ちゃ"}, {"cyu", u"ちゅ"}, {"cyo", u"ちょ"},
    {"nya", u"にゃ"}, {"nyu", u"にゅ"}, {"nyo", u"にょ"}, {"hya", u"ひゃ"}, {"hyu", u"ひゅ"},
    {"hyo", u"ひょ"}, {"mya", u"みゃ"}, {"myu", u"みゅ"}, {"myo", u"みょ"}, {"rya", u"りゃ"},
    {"ryu", u"りゅ"}, {"ryo", u"りょ"}, {"gya", u"ぎゃ"}, {"gyu", u"ぎゅ"}, {"gyo", u"ぎょ"},
    {"zya", u"じゃ"}, {"zyu", u"じゅ"}, {"zyo", u"じょ"}, {"jya", u"じゃ"}, {"jyu", u"じゅ"},
    {"jyo", u"じょ"}, {"dya", u"ぢゃ"}, {"dyu", u"ぢゅ"}, {"dyo", u"ぢょ"}, {"bya", u"びゃ"},
    {"byu", u"びゅ"}, {"byo", u"びょ"}, {"pya", u"ぴゃ"}, {"pyu", u"ぴゅ"}, {"pyo", u"ぴょ"},
    {"xtu", u"っ"},   {"ltu", u"っ"},   {"xya", u"ゃ"},   {"xyu", u"ゅ"},   {"xyo", u"ょ"},
});

bool isVowel(char c) {
    return c == 'a' || c == 'i' || c == 'u' || c == 'e' || c == 'o';
}

// Lower-case ASCII for a letter of either width; a long vowel becomes its vowel twice ("ō"
// → "ou" as Japanese spells it, "ā" → "aa"); 0 for anything else.
std::string_view plainLetters(QChar c) {
    static constexpr std::array<std::pair<char16_t, std::string_view>, 15> kLongVowels = {{
        {u'ā', "aa"},
        {u'ī', "ii"},
        {u'ū', "uu"},
        {u'ē', "ee"},
        {u'ō', "ou"},
        {u'â', "aa"},
        {u'î', "ii"},
        {u'û', "uu"},
        {u'ê', "ee"},
        {u'ô', "ou"},
        {u'Ā', "aa"},
        {u'Ī', "ii"},
        {u'Ū', "uu"},
        {u'Ē', "ee"},
        {u'Ō', "ou"},
    }};
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz'-";
    char16_t unit = c.unicode();
    if (unit >= u'！' && unit <= u'～') {
        unit = static_cast<char16_t>(unit - (u'！' - u'!'));
    }
    if (unit >= u'A' && unit <= u'Z') {
        unit = static_cast<char16_t>(unit - u'A' + u'a');
    }
    if (const auto at = kLetters.find(static_cast<char>(unit < 0x80 ? unit : 0));
        unit < 0x80 && at != std::string_view::npos) {
        return kLetters.substr(at, 1);
    }
    for (const auto& [vowel, spelled] : kLongVowels) {
        if (unit == vowel) {
            return spelled;
        }
    }
    return {};
}

const Syllable* syllableAt(std::string_view letters) {
    for (size_t length = 3; length >= 1; --length) {
        if (letters.size() < length) {
            continue;
        }
        for (const Syllable& syllable : kSyllables) {
            if (syllable.latin == letters.substr(0, length)) {
                return &syllable;
            }
        }
    }
    return nullptr;
}

} // namespace

QString toHiragana(QStringView latin) {
    std::string letters;
    for (QChar c : latin) {
        const std::string_view plain = plainLetters(c);
        if (plain.empty()) {
            return {};
        }
        letters += plain;
    }
    QString kana;
    std::string_view rest = letters;
    while (!rest.empty()) {
        const char first = rest.front();
        if (first == '-') {
            kana += u'ー';
            rest.remove_prefix(1);
            continue;
        }
        if (first == '\'') {
            rest.remove_prefix(1);
            continue;
        }
        if (const Syllable* syllable = syllableAt(rest)) {
            kana += QStringView(syllable->kana);
            rest.remove_prefix(syllable->latin.size());
            continue;
        }
        if (rest.size() < 2) {
            break; // a letter that may start a syllable not typed yet
        }
        const char second = rest[1];
        // "n" before a consonant or another "n" ("Kanno"), and "m" before b, m or p
        // (Hepburn's "Namba", "Homma").
        if ((first == 'n' && !isVowel(second) && second != 'y') ||
            (first == 'm' && (second == 'b' || second == 'm' || second == 'p'))) {
            kana += u'ん';
            rest.remove_prefix(1);
            continue;
        }
        // A doubled consonant, or Hepburn's "tch", is a small "っ".
        if ((first == second && !isVowel(first)) || (first == 't' && second == 'c')) {
            kana += u'っ';
            rest.remove_prefix(1);
            continue;
        }
        break; // no reading from here on
    }
    return kana;
}

} // namespace romaji

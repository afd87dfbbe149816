/*
 * Converts romaji to hiragana and hiragana or katakana to Hepburn romaji, and reduces romaji to a
 * loose form so that variant spellings compare equal. It keeps no state beyond constant tables.
 * toHiragana and looseSpelling first pass every character through plainLetters and return an empty
 * string if any character has no letters. toHiragana then reads greedily through syllableAt over
 * kSyllables, with rules of its own for ん, っ and a syllable still being typed. hepburn goes the
 * other way through kHepburn alone, folding katakana into hiragana as it goes.
 */
#include "family/romaji.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace romaji {

namespace {

// Both views point at string literals, so table entries can be handed out by pointer.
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
    // Precomposed macron and circumflex vowels. ō and ô become "ou", while the other vowels are
    // doubled.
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
    // A match returns a one-letter slice of this literal, so the returned view never dangles.
    static constexpr std::string_view kLetters = "abcdefghijklmnopqrstuvwxyz'-";
    char16_t unit = c.unicode();
    // Full-width ASCII forms sit a fixed distance above ASCII, so one subtraction maps full-width
    // 'Ｋ' to 'K'. Case folding comes after this, so a full-width capital also ends up lower-case.
    if (unit >= u'！' && unit <= u'～') {
        unit = static_cast<char16_t>(unit - (u'！' - u'!'));
    }
    if (unit >= u'A' && unit <= u'Z') {
        unit = static_cast<char16_t>(unit - u'A' + u'a');
    }
    // Non-ASCII units are searched as '\0', which the view does not hold, and the unit < 0x80 test
    // rejects them too. Digits and other ASCII punctuation are not found either.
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

// Whether the letters left can still become a syllable as more are typed ("k", "ky", "sh").
bool startsSyllable(std::string_view letters) {
    // Every spelling in kSyllables is at most three letters long, so three or more leftover
    // letters can never grow into one. "ky" is a prefix of "kya" and returns true, while "kt" is a
    // prefix of nothing.
    if (letters.size() > 2) {
        return false;
    }
    return std::any_of(kSyllables.begin(), kSyllables.end(), [letters](const Syllable& s) {
        return s.latin.size() > letters.size() && s.latin.substr(0, letters.size()) == letters;
    });
}

// The spelling passports use for each kana, Hepburn's; the other spellings the reader takes
// are left out ("si", "tu", "ca", "xa" …). Two kana before one.
const std::array kHepburn = std::to_array<Syllable>({
    {"kya", u"きゃ"}, {"kyu", u"きゅ"}, {"kyo", u"きょ"}, {"sha", u"しゃ"}, {"shu", u"しゅ"},
    {"she", u"しぇ"}, {"sho", u"しょ"}, {"cha", u"ちゃ"}, {"chu", u"ちゅ"}, {"che", u"ちぇ"},
    {"cho", u"ちょ"}, {"nya", u"にゃ"}, {"nyu", u"にゅ"}, {"nyo", u"にょ"}, {"hya", u"ひゃ"},
    {"hyu", u"ひゅ"}, {"hyo", u"ひょ"}, {"mya", u"みゃ"}, {"myu", u"みゅ"}, {"myo", u"みょ"},
    {"rya", u"りゃ"}, {"ryu", u"りゅ"}, {"ryo", u"りょ"}, {"gya", u"ぎゃ"}, {"gyu", u"ぎゅ"},
    {"gyo", u"ぎょ"}, {"ja", u"じゃ"},  {"ju", u"じゅ"},  {"je", u"じぇ"},  {"jo", u"じょ"},
    {"ja", u"ぢゃ"},  {"ju", u"ぢゅ"},  {"jo", u"ぢょ"},  {"bya", u"びゃ"}, {"byu", u"びゅ"},
    {"byo", u"びょ"}, {"pya", u"ぴゃ"}, {"pyu", u"ぴゅ"}, {"pyo", u"ぴょ"}, {"fa", u"ふぁ"},
    {"fi", u"ふぃ"},  {"fe", u"ふぇ"},  {"fo", u"ふぉ"},  {"ti", u"てぃ"},  {"di", u"でぃ"},
    {"a", u"あ"},     {"i", u"い"},     {"u", u"う"},     {"e", u"え"},     {"o", u"お"},
    {"ka", u"か"},    {"ki", u"き"},    {"ku", u"く"},    {"ke", u"け"},    {"ko", u"こ"},
    {"sa", u"さ"},    {"shi", u"し"},   {"su", u"す"},    {"se", u"せ"},    {"so", u"そ"},
    {"ta", u"た"},    {"chi", u"ち"},   {"tsu", u"つ"},   {"te", u"て"},    {"to", u"と"},
    {"na", u"な"},    {"ni", u"に"},    {"nu", u"ぬ"},    {"ne", u"ね"},    {"no", u"の"},
    {"ha", u"は"},    {"hi", u"ひ"},    {"fu", u"ふ"},    {"he", u"へ"},    {"ho", u"ほ"},
    {"ma", u"ま"},    {"mi", u"み"},    {"mu", u"む"},    {"me", u"め"},    {"mo", u"も"},
    {"ya", u"や"},    {"yu", u"ゆ"},    {"yo", u"よ"},    {"ra", u"ら"},    {"ri", u"り"},
    {"ru", u"る"},    {"re", u"れ"},    {"ro", u"ろ"},    {"wa", u"わ"},    {"o", u"を"},
    {"ga", u"が"},    {"gi", u"ぎ"},    {"gu", u"ぐ"},    {"ge", u"げ"},    {"go", u"ご"},
    {"za", u"ざ"},    {"ji", u"じ"},    {"zu", u"ず"},    {"ze", u"ぜ"},    {"zo", u"ぞ"},
    {"da", u"だ"},    {"ji", u"ぢ"},    {"zu", u"づ"},    {"de", u"で"},    {"do", u"ど"},
    {"ba", u"ば"},    {"bi", u"び"},    {"bu", u"ぶ"},    {"be", u"べ"},    {"bo", u"ぼ"},
    {"pa", u"ぱ"},    {"pi", u"ぴ"},    {"pu", u"ぷ"},    {"pe", u"ぺ"},    {"po", u"ぽ"},
    {"vu", u"ゔ"},    {"a", u"ぁ"},     {"i", u"ぃ"},     {"u", u"ぅ"},     {"e", u"ぇ"},
    {"o", u"ぉ"},     {"ya", u"ゃ"},    {"yu", u"ゅ"},    {"yo", u"ょ"},    {"wa", u"ゎ"},
});

// Greedy longest match: compares the first three letters, then two, then one, each against the
// entries of exactly that length. So "kyoto" yields きょ rather than stopping at "ky". Returns a
// pointer into kSyllables, or nullptr.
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
    // One character with no letters empties the whole result rather than giving a partial reading.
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
        // After n, an apostrophe was already consumed with it as "n'" (ん) by syllableAt. Here it
        // only separates other letters and is dropped.
        if (first == '\'') {
            rest.remove_prefix(1);
            continue;
        }
        if (const Syllable* syllable = syllableAt(rest)) {
            kana += QStringView(syllable->kana);
            rest.remove_prefix(syllable->latin.size());
            continue;
        }
        // Letters that can still grow into a syllable end the reading early and return what was
        // read so far, so "kak" gives か. A final "n" counts as begun too, since "na" and "n'"
        // start with it.
        if (startsSyllable(rest)) {
            break; // a syllable begun, not typed to its end yet
        }
        if (rest.size() < 2) {
            return {};
        }
        const char second = rest[1];
        // "n" before a consonant or another "n" ("Kanno"), and "m" before b, m or p
        // (Hepburn's "Namba", "Homma").
        if ((first == 'n' && !isVowel(second) && second != 'y') ||
            (first == 'm' && (second == 'b' || second == 'm' || second == 'p'))) {
            // For example, with "kanno": "ka" gives か, then "nno" is no syllable and its n is
            // followed by n, so it gives ん, then "no" gives の. The result is かんの.
            kana += u'ん';
            rest.remove_prefix(1);
            continue;
        }
        // A doubled consonant, or Hepburn's "tch", is a small "っ".
        if ((first == second && !isVowel(first)) || (first == 't' && second == 'c')) {
            // Only the first letter becomes っ; the second letter stays to begin the syllable. So
            // "kitte" gives き, っ, て, and "matcha" gives ま, っ, then "cha" as ちゃ.
            kana += u'っ';
            rest.remove_prefix(1);
            continue;
        }
        return {}; // letters that are no romaji: not a reading at all
    }
    return kana;
}

QString hepburn(QStringView kana) {
    std::string latin;
    bool doubled = false; // a small "っ" before
    for (qsizetype i = 0; i < kana.size();) {
        char16_t unit = kana[i].unicode();
        // Katakana ァ to ヶ sit a fixed distance above their hiragana. The comparison loop below
        // folds each unit it matches in the same way.
        if (unit >= u'ァ' && unit <= u'ヶ') {
            unit = static_cast<char16_t>(unit - (u'ァ' - u'ぁ'));
        }
        if (unit == u'ー') { // a long vowel: the spelling leaves it out
            ++i;
            continue;
        }
        // っ writes nothing itself; it only marks the next syllable for doubling. A final っ with
        // nothing after it leaves no letter.
        if (unit == u'っ') {
            doubled = true;
            ++i;
            continue;
        }
        // ん is always "n", even before b, m or p, so なんば gives "nanba".
        if (unit == u'ん') {
            latin += 'n';
            ++i;
            continue;
        }
        const Syllable* found = nullptr;
        // Takes the first match in table order. Two-kana entries come first, so きゃ is not read as
        // き followed by ゃ.
        for (const Syllable& syllable : kHepburn) {
            const std::u16string_view spelled = syllable.kana;
            if (static_cast<qsizetype>(spelled.size()) > kana.size() - i) {
                continue;
            }
            bool same = true;
            for (size_t k = 0; k < spelled.size() && same; ++k) {
                char16_t c = kana[i + static_cast<qsizetype>(k)].unicode();
                if (c >= u'ァ' && c <= u'ヶ') {
                    c = static_cast<char16_t>(c - (u'ァ' - u'ぁ'));
                }
                same = c == spelled[k];
            }
            if (same) {
                found = &syllable;
                break;
            }
        }
        if (found == nullptr) {
            return {};
        }
        if (doubled) {
            // Hepburn doubles the consonant, and writes "tch" for "っち".
            latin += found->latin.substr(0, 2) == "ch" ? 't' : found->latin.front();
            doubled = false;
        }
        // For example, まっちゃ gives "ma", then 't' and "cha", making "matcha", and がっこう gives
        // "gakkou".
        latin += found->latin;
        i += static_cast<qsizetype>(found->kana.size());
    }
    return QString::fromLatin1(latin.data(), static_cast<qsizetype>(latin.size()));
}

// Lets variant spellings of one name compare equal. "Ōno", "Ohno", "Oono" and "Ono" all give
// "ono", "Satoh" and "Satou" give "sato", and "Homma" gives "honma".
QString looseSpelling(QStringView latin) {
    std::string letters;
    for (QChar c : latin) {
        const std::string_view plain = plainLetters(c);
        if (plain.empty()) {
            return {};
        }
        letters += plain;
    }
    std::string loose;
    for (size_t i = 0; i < letters.size(); ++i) {
        const char c = letters[i];
        // Past the end, '\0' counts as a consonant for the "oh" rule, so a final "oh" loses its h.
        const char next = i + 1 < letters.size() ? letters[i + 1] : '\0';
        if (c == '\'' || c == '-') {
            continue;
        }
        // "oh" before a consonant or at the end is a long "o": "Ohno", "Satoh".
        if (c == 'h' && !loose.empty() && loose.back() == 'o' && !isVowel(next) && next != 'y') {
            continue;
        }
        // "m" before b, m and p is "n": "Namba", "Homma".
        const char letter = c == 'm' && (next == 'b' || next == 'm' || next == 'p') ? 'n' : c;
        if (!loose.empty()) {
            const char last = loose.back();
            // A long vowel is one ("ou", "oo", "uu", "aa" …), and "nn" one "n".
            if ((isVowel(letter) && letter == last) || (last == 'o' && letter == 'u') ||
                (last == 'n' && letter == 'n')) {
                continue;
            }
        }
        loose += letter;
    }
    return QString::fromLatin1(loose.data(), static_cast<qsizetype>(loose.size()));
}

} // namespace romaji

#include "family/reading_fold.h"

#include <array>

namespace reading_fold {

namespace {

constexpr char16_t kFirst = u'\u3041';
constexpr char16_t kLast = u'\u309F';

// For each hiragana, what it folds to: its plain large form, 0 for a mark that is dropped.
// Built once from the Unicode decompositions, so that no text is normalised while folding.
const std::array<char16_t, kLast - kFirst + 1>& plainForms() {
    static const auto forms = [] {
        std::array<char16_t, kLast - kFirst + 1> table{};
        for (char16_t c = kFirst; c <= kLast; ++c) {
            const QString decomposed = QString(QChar(c)).normalized(QString::NormalizationForm_D);
            char16_t plain = decomposed.at(0).unicode();
            // "ぢ" and "づ" sound as "じ" and "ず" and are written either way.
            if (c == u'ぢ' || c == u'づ') {
                plain = c == u'ぢ' ? u'し' : u'す';
            }
            switch (plain) {
            case u'ぁ':
            case u'ぃ':
            case u'ぅ':
            case u'ぇ':
            case u'ぉ':
            case u'っ':
            case u'ゃ':
            case u'ゅ':
            case u'ょ':
            case u'ゎ':
                ++plain; // the large kana follows its small one
                break;
            case u'ゕ':
                plain = u'か';
                break;
            case u'ゖ':
                plain = u'け';
                break;
            case u'\u3099':
            case u'\u309A':
            case u'゛':
            case u'゜':
            case u'ゝ':
            case u'ゞ':
                plain = 0;
                break;
            default:
                break;
            }
            table[c - kFirst] = plain;
        }
        return table;
    }();
    return forms;
}

// The vowel a plain hiragana ends in, for telling a long vowel written out from one written
// with "ー"; 0 for anything else.
char vowelOf(char16_t kana) {
    static const std::array<char, kLast - kFirst + 1> vowels = [] {
        std::array<char, kLast - kFirst + 1> table{};
        const char16_t* rows[] = {u"あかさたなはまやらわ", u"いきしちにひみり",
                                  u"うくすつぬふむゆる", u"えけせてねへめれ",
                                  u"おこそとのほもよろを"};
        const char names[] = {'a', 'i', 'u', 'e', 'o'};
        for (int row = 0; row < 5; ++row) {
            for (const char16_t* c = rows[row]; *c != 0; ++c) {
                table[*c - kFirst] = names[row];
            }
        }
        return table;
    }();
    return kana >= kFirst && kana <= kLast ? vowels[kana - kFirst] : 0;
}

// Whether `kana` after a kana ending in `vowel` only lengthens it.
bool lengthens(char vowel, char16_t kana) {
    switch (vowel) {
    case 'a':
        return kana == u'あ';
    case 'i':
        return kana == u'い';
    case 'u':
        return kana == u'う';
    case 'e':
        return kana == u'い' || kana == u'え';
    case 'o':
        return kana == u'う' || kana == u'お';
    default:
        return false;
    }
}

} // namespace

void appendLoose(QString& to, QStringView hiragana) {
    const auto& forms = plainForms();
    char lastVowel = 0;
    for (const QChar c : hiragana) {
        const char16_t unit = c.unicode();
        if (unit == u'ー') {
            continue;
        }
        if (unit < kFirst || unit > kLast) {
            to.append(c);
            lastVowel = 0;
            continue;
        }
        const char16_t plain = forms[unit - kFirst];
        if (plain == 0 || lengthens(lastVowel, plain)) {
            continue;
        }
        to.append(QChar(plain));
        lastVowel = vowelOf(plain);
    }
}

} // namespace reading_fold

/*
 * Joins each kana that is followed by a combining voiced or semi-voiced mark into its one
 * precomposed character, and leaves every other character as it stands. Both overloads first scan
 * with hasCombiningMark and return their input unchanged when there is no mark, so most texts come
 * back without a new string being built.
 */
#include "store/voiced_marks.h"

namespace voiced_marks {

namespace {

constexpr char16_t kVoiced = 0x3099;
constexpr char16_t kSemiVoiced = 0x309A;

bool isMark(QChar ch) {
    return ch.unicode() == kVoiced || ch.unicode() == kSemiVoiced;
}

// Covers the hiragana and katakana blocks, U+3041 to U+30FF. The two marks fall inside this range
// too, so a mark followed by a mark is tried as a pair, and NFC then leaves it as two units.
bool isKana(QChar ch) {
    const char16_t u = ch.unicode();
    return (u >= 0x3041 && u <= 0x309F) || (u >= 0x30A0 && u <= 0x30FF);
}

} // namespace

bool hasCombiningMark(const QString& text) {
    for (const QChar ch : text) {
        if (isMark(ch)) {
            return true;
        }
    }
    return false;
}

QString compose(const QString& text) {
    if (!hasCombiningMark(text)) {
        return text;
    }
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (i + 1 < text.size() && isKana(ch) && isMark(text[i + 1])) {
            // Only the pair is composed, so nothing else of the text is touched.
            const QString pair = QString(ch) + text[i + 1];
            const QString composed = pair.normalized(QString::NormalizationForm_C);
            // For example, か + U+3099 normalizes to the single が, and both units are consumed. ん +
            // U+3099 stays two units, so ん is appended below and the mark on the next pass.
            if (composed.size() == 1) {
                out.append(composed);
                ++i;
                continue;
            }
        }
        out.append(ch);
    }
    return out;
}

QVariant compose(const QVariant& value) {
    if (value.typeId() != QMetaType::QString) {
        return value;
    }
    const QString text = value.toString();
    return hasCombiningMark(text) ? QVariant(compose(text)) : value;
}

} // namespace voiced_marks

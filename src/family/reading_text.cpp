/*
 * Checks whether text is a stored reading, and turns typed text into one by trimming and folding
 * it.
 */
#include "family/reading_text.h"

#include "store/text_fold.h"

namespace reading_text {

bool isReading(QStringView text) {
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        // The range ぁ to ゖ excludes the voicing marks, and an empty text counts as a reading.
        const bool hiragana = unit >= u'ぁ' && unit <= u'ゖ';
        if (!hiragana && unit != u'ー' && unit != u'ゝ' && unit != u'ゞ') {
            return false;
        }
    }
    return true;
}

std::optional<QString> folded(const QString& typed) {
    const QString reading = text_fold::fold(typed.trimmed());
    if (!isReading(reading)) {
        return std::nullopt;
    }
    return reading;
}

} // namespace reading_text

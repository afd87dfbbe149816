#include "family/reading_proposal.h"

#include "family/reading_text.h"
#include "store/text_fold.h"

namespace reading_proposal {

namespace {

// Kanji and the marks names write among them: 々 (佐々木), 〆.
bool isKanji(char32_t c) {
    return QChar::script(c) == QChar::Script_Han || c == U'々' || c == U'〆';
}

} // namespace

QString propose(const QString& name, KanjiReader* reader) {
    const QString text = name.trimmed();
    const QString folded = text_fold::fold(text);
    if (folded.isEmpty()) {
        return {};
    }
    if (reading_text::isReading(folded)) {
        return folded;
    }
    bool kanjiSeen = false;
    for (const char32_t c : folded.toUcs4()) {
        if (isKanji(c)) {
            kanjiSeen = true;
        } else if (!reading_text::isReading(QString::fromUcs4(&c, 1))) {
            return {};
        }
    }
    // A mark such as 々 alone, or a leading one, has no reading of its own.
    if (!kanjiSeen || reader == nullptr || text.front() == u'々') {
        return {};
    }
    // As written: the dictionary knows 一ノ瀬, not 一の瀬.
    const std::optional<QStringList> words = reader->words(text);
    if (!words || words->size() != 1 || words->front().isEmpty() ||
        !reading_text::isReading(words->front())) {
        return {};
    }
    return words->front();
}

} // namespace reading_proposal

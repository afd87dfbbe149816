#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Reads text holding kanji the way a kanji dictionary does, word by word.
class KanjiReader {
public:
    virtual ~KanjiReader() = default;
    // The hiragana of each word the dictionary splits `text` into, in order; none when it
    // cannot take the text at all.
    virtual std::optional<QStringList> words(const QString& text) = 0;
};

// A reading proposed for a surname or a given name, for the user to accept or not. A name's
// reading is often not the one its kanji usually have, so only a name the dictionary knows as
// a whole is read: 山田 → やまだ, but 翔太, which it reads only kanji by kanji, gets nothing.
namespace reading_proposal {

// The hiragana of a name written in kana; of a name with kanji, the reading of `reader` when
// it reads the whole name as one word. Empty for anything else: Latin letters, digits, blanks,
// a name the dictionary splits, a placeholder such as "-", or when there is no reader.
QString propose(const QString& name, KanjiReader* reader);

} // namespace reading_proposal

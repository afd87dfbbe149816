#pragma once

#include <QFont>
#include <QList>
#include <QString>
#include <functional>

// Qt's PDF writer (6.4) builds each font's ToUnicode map by looking the glyphs up from the
// characters U+0000 to U+FFFF only, so a glyph for a character beyond them (𠮷 U+20BB7 and
// the other rare kanji of names) is drawn but has no text: a PDF viewer cannot find or copy
// it. This puts the missing characters back into the maps of a PDF Qt has written.
namespace pdf_text_map {

struct DrawnCharacter {
    char32_t code = 0;
    QFont font;
};

// Gives the glyphs without text in the PDF at `path` the characters beyond U+FFFF that
// `drawn` lists (called only when there are such glyphs), matching each glyph to the
// character whose outline in its font has the same contours and bounds. The fix is appended
// to the file as an update, leaving what Qt wrote untouched. Returns the number of glyphs
// given their character, or -1 when the file cannot be read or written.
int addMissingCharacters(const QString& path, const std::function<QList<DrawnCharacter>()>& drawn);

} // namespace pdf_text_map

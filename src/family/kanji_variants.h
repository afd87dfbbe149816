#pragma once

#include <QString>
#include <QStringView>

// Kanji that Japanese names write in more than one form (高 and 髙, 吉 and 𠮷, 沢 and 澤, 国
// and 國): each form folds to one form of its group, so a search finds either by either. The
// groups come from a generated table (tools/generate_kanji_variants.py); two characters
// Japanese keeps apart (后 and 後, 余 and 予) are never in one group.
namespace kanji_variants {

// The form `c` folds to; `c` itself when it has no other form.
char32_t folded(char32_t c);

// The text with every kanji folded; the text itself (shared, not copied) when none changes.
QString fold(const QString& text);

} // namespace kanji_variants

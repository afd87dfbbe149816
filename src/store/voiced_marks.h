#pragma once

#include <QString>
#include <QVariant>

// Text is kept as typed. The one thing made uniform is what nobody can tell apart and what
// breaks comparisons between copies: a kana followed by a combining voiced or semi-voiced
// mark (か + U+3099) becomes the one precomposed kana (が), as most input methods type it.
// Nothing else is folded: compatibility ideographs and variation selectors stay, since
// folding them would turn some name characters into others.
namespace voiced_marks {

// Whether `text` holds a combining voiced or semi-voiced mark.
bool hasCombiningMark(const QString& text);

// `text` with each kana + combining mark that has a precomposed form replaced by it; a mark
// without one (after a letter that has no voiced form) stays.
QString compose(const QString& text);

// The value with its text composed; any other value as it is.
QVariant compose(const QVariant& value);

} // namespace voiced_marks

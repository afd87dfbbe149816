#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <vector>

// Where a code names a person, a code below him, married to him or of his spouse's family
// holds the person's code at its start or right after its leading capital letters: "A0102" is
// held by "A0102", "A010203", "BA0102_01" and "KBA0102_0101". A code still marked by an
// interrupted reorder holds it after the marker: "chekA010203".
namespace code_holders {

// Whether `value` holds one of `texts` at its start or right after leading capital letters.
bool holdsAny(QStringView value, const QStringList& texts);

// Calls `found` with every entry of `sorted` whose text holds one of `texts` (none empty).
// `sorted` is in code-point order of `textOf` its entries; an entry holding several texts is
// found once for each. A few binary searches for each run of capital letters that begins
// some text, not a look at every entry.
void forEachHolder(const std::vector<qsizetype>& sorted,
                   const std::function<QStringView(qsizetype)>& textOf, const QStringList& texts,
                   const std::function<void(qsizetype)>& found);

} // namespace code_holders

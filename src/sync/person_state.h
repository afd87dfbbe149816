#pragma once

#include "store/person_columns.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <array>
#include <functional>
#include <optional>

// A person as copies of a family compare him: by 識別子, column by column, with every link
// naming a person instead of a code. A lineage code is a position each copy derives for
// itself, so it is kept as "where the person hangs": the person his code is built on (the
// anchor: a parent, or the principal of a spouse) and the rest of the code around it. A
// renumbering that moves a whole branch changes no one's state but the moved person's own
// place among his siblings.
namespace person_state {

// The pseudo-columns of the log: whether the person exists ("1"), and where he hangs.
inline const QString kPresence = QStringLiteral("人");
inline const QString kPosition = QStringLiteral("位置");
inline const QString kPresent = QStringLiteral("1");
// A pair marked 「別人」: no value before, the other person's 識別子 after (distinct_changes.h).
inline const QString kDistinct = QStringLiteral("別人");

// Column → value; a column missing is null. The link columns (連帯者(n)) hold the 識別子 of
// the linked person, or "#" and the code when no person holds that code.
using State = QMap<QString, QString>;
using Values = std::array<QVariant, kColumnCount>;
// The 識別子 of the person holding a code; empty when nobody does.
using UidOfCode = std::function<QString(const QString& code)>;

// Whether the column travels between copies: every column but the code (travelling as the
// position), the row number ID (renumbered by each copy) and the 識別子 itself.
bool travels(Column column);
// The column a log name stands for; none for the pseudo-columns and unknown names.
std::optional<Column> columnNamed(const QString& name);
// Whether a log column name is one of the columns or pseudo-columns.
bool isKnownColumn(const QString& name);

// The state of one row, its links resolved through `uidOf`.
State stateOf(const Values& values, const UidOfCode& uidOf);

// The position of `code`: anchor 識別子, "|", and the code with "*" in the anchor's place;
// "|" and the code itself when no other person's code is part of it (the top person).
QString positionOf(const QString& code, const UidOfCode& uidOf);

// Where in a code its anchor's code lies, and who holds it; no 識別子 for the top person.
struct Anchor {
    QString uid;
    qsizetype start = 0;
    qsizetype length = 0;
};
Anchor anchorIn(const QString& code, const UidOfCode& uidOf);
// The position of `code` hanging on `anchor` (anchorIn), as positionOf gives it.
QString positionOf(const QString& code, const Anchor& anchor);
// Whether two codes hanging on their anchors give the same position, without writing either.
bool samePosition(const QString& codeA, const Anchor& anchorA, const QString& codeB,
                  const Anchor& anchorB);

// The code a position names, given the code its anchor now holds; none when the position is
// malformed.
std::optional<QString> codeAt(const QString& position, const QString& anchorCode);
// The anchor 識別子 of a position; empty for none.
QString anchorOf(const QString& position);

} // namespace person_state

/*
 * Turns a person's row into the column-to-text state that copies compare, and translates lineage
 * codes to and from positions that outlast renumbering. stateOf keeps the travelling columns,
 * swaps each spouse-code link for a 識別子 through the caller's lookup, and replaces the code by a
 * position from anchorIn and positionOf. codeAt reads a position back once the anchor's current
 * code is known.
 */
#include "sync/person_state.h"

#include "store/lineage_codes.h"

namespace person_state {

namespace {

// In a position, '|' ends the anchor 識別子 and '*' stands where the anchor's code sat; '#' prefixes
// a spouse code that no person holds.
const QLatin1Char kSeparator('|');
const QLatin1Char kHole('*');
const QLatin1Char kUnknownCode('#');

QString textOf(const QVariant& value) {
    return value.toString();
}

} // namespace

bool travels(Column column) {
    if (column == Column::Code || column == Column::Id || column == Column::PersonUid) {
        return false;
    }
    return true;
}

std::optional<Column> columnNamed(const QString& name) {
    const auto& names = columnNames();
    for (int c = 0; c < kColumnCount; ++c) {
        // Only travelling columns match, so the names of the code, ID and 識別子 columns give none.
        if (names[static_cast<size_t>(c)] == name && travels(static_cast<Column>(c))) {
            return static_cast<Column>(c);
        }
    }
    return std::nullopt;
}

bool isKnownColumn(const QString& name) {
    return name == kPresence || name == kPosition || name == kDistinct ||
           columnNamed(name).has_value();
}

Anchor anchorIn(const QString& code, const UidOfCode& uidOf) {
    // The codes a code is built on, longest first: after a spouse letter the principal's,
    // whole or up to "_", and its parent's (two characters shorter, and so on up). Taken
    // by length without sorting a list: a reorder asks this of every person it moves.
    const qsizetype size = code.size();
    const qsizetype bar = code.indexOf(QLatin1Char('_'));
    const auto holderAt = [&](qsizetype start, qsizetype length) -> std::optional<Anchor> {
        const QString anchor = code.mid(start, length);
        // Only a code of the grammar can be a person's: no lookup for the rest.
        if (!lineage::isWellFormed(anchor)) {
            return std::nullopt;
        }
        if (QString uid = uidOf(anchor); !uid.isEmpty()) {
            return Anchor{std::move(uid), start, length};
        }
        return std::nullopt;
    };
    // Example with a four-character code: length 3 tries characters 1 to 3; length 2 tries the
    // first two, as the two characters it leaves are an even count; length 1 tries nothing. A '_'
    // past index 1 also has the part from index 1 up to it tried. The first holder found wins.
    for (qsizetype length = size - 1; length >= 1; --length) {
        std::optional<Anchor> anchor;
        if (length == size - 1 || (bar > 1 && length == bar - 1)) {
            anchor = holderAt(1, length);
        }
        if (!anchor && length <= size - 2 && (size - length) % 2 == 0) {
            anchor = holderAt(0, length);
        }
        if (anchor) {
            return *anchor;
        }
    }
    return {};
}

QString positionOf(const QString& code, const Anchor& anchor) {
    if (anchor.uid.isEmpty()) {
        return kSeparator + code;
    }
    // Example: code ABCD on an anchor at start 0, length 2, held by U gives U|*CD; at start 1,
    // length 3 it gives U|A*.
    return anchor.uid + kSeparator + code.left(anchor.start) + kHole +
           code.mid(anchor.start + anchor.length);
}

QString positionOf(const QString& code, const UidOfCode& uidOf) {
    return positionOf(code, anchorIn(code, uidOf));
}

bool samePosition(const QString& codeA, const Anchor& anchorA, const QString& codeB,
                  const Anchor& anchorB) {
    if (anchorA.uid != anchorB.uid) {
        return false;
    }
    if (anchorA.uid.isEmpty()) {
        return codeA == codeB;
    }
    const QStringView a(codeA);
    const QStringView b(codeB);
    // The anchors' own codes are not compared, so the same placement under a renumbered anchor
    // still matches.
    return a.left(anchorA.start) == b.left(anchorB.start) &&
           a.mid(anchorA.start + anchorA.length) == b.mid(anchorB.start + anchorB.length);
}

QString anchorOf(const QString& position) {
    return position.section(kSeparator, 0, 0);
}

std::optional<QString> codeAt(const QString& position, const QString& anchorCode) {
    const qsizetype bar = position.indexOf(kSeparator);
    if (bar < 0) {
        return std::nullopt;
    }
    const QString pattern = position.mid(bar + 1);
    if (bar == 0) {
        return pattern.contains(kHole) ? std::nullopt : std::optional<QString>(pattern);
    }
    const qsizetype hole = pattern.indexOf(kHole);
    // Only one hole is accepted, at index 0 or 1 (the starts anchorIn uses), and only with a known
    // anchor code: U|A* with anchor code XYZ gives AXYZ.
    if (hole < 0 || hole > 1 || pattern.indexOf(kHole, hole + 1) >= 0 || anchorCode.isEmpty()) {
        return std::nullopt;
    }
    return pattern.left(hole) + anchorCode + pattern.mid(hole + 1);
}

State stateOf(const Values& values, const UidOfCode& uidOf) {
    State state;
    state.insert(kPresence, kPresent);
    for (int c = 0; c < kColumnCount; ++c) {
        const auto column = static_cast<Column>(c);
        const QVariant& value = values[static_cast<size_t>(c)];
        // Null values are left out, since a missing column means null; an empty string is kept as
        // a value.
        if (value.isNull() || !travels(column)) {
            continue;
        }
        QString text = textOf(value);
        // A non-empty spouse code becomes its holder's 識別子, or '#' and the code when nobody holds
        // it, so the link survives a renumbering.
        if (c >= static_cast<int>(Column::SpouseCode1) &&
            c < static_cast<int>(Column::SpouseName1) && !text.isEmpty()) {
            const QString uid = uidOf(text);
            text = uid.isEmpty() ? kUnknownCode + text : uid;
        }
        state.insert(columnName(column), text);
    }
    const QVariant& code = values[static_cast<size_t>(Column::Code)];
    if (!code.isNull()) {
        state.insert(kPosition, positionOf(textOf(code), uidOf));
    }
    return state;
}

} // namespace person_state

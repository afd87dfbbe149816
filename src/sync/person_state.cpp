#include "sync/person_state.h"

#include "store/lineage_codes.h"

namespace person_state {

namespace {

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

QString positionOf(const QString& code, const UidOfCode& uidOf) {
    // The codes a code is built on, longest first: after a spouse letter the principal's,
    // whole or up to "_", and its parent's (two characters shorter, and so on up). Taken
    // by length without sorting a list: a reorder asks this of every person it moves.
    const qsizetype size = code.size();
    const qsizetype bar = code.indexOf(QLatin1Char('_'));
    const auto holderAt = [&](qsizetype start, qsizetype length) -> std::optional<QString> {
        const QString anchor = code.mid(start, length);
        // Only a code of the grammar can be a person's: no lookup for the rest.
        if (!lineage::isWellFormed(anchor)) {
            return std::nullopt;
        }
        if (const QString uid = uidOf(anchor); !uid.isEmpty()) {
            return uid + kSeparator + code.left(start) + kHole + code.mid(start + length);
        }
        return std::nullopt;
    };
    for (qsizetype length = size - 1; length >= 1; --length) {
        std::optional<QString> position;
        if (length == size - 1 || (bar > 1 && length == bar - 1)) {
            position = holderAt(1, length);
        }
        if (!position && length <= size - 2 && (size - length) % 2 == 0) {
            position = holderAt(0, length);
        }
        if (position) {
            return *position;
        }
    }
    return kSeparator + code;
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
        if (value.isNull() || !travels(column)) {
            continue;
        }
        QString text = textOf(value);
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

#include "sync/person_state.h"

#include "store/lineage_codes.h"

#include <algorithm>
#include <vector>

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
    // The codes a code is built on: its parent's (two characters shorter, and so on up), and
    // after a spouse letter the principal's, whole or up to "_".
    struct Candidate {
        qsizetype start;
        qsizetype length;
    };
    std::vector<Candidate> candidates;
    const qsizetype size = code.size();
    if (size > 1) {
        candidates.push_back({1, size - 1});
    }
    if (const qsizetype bar = code.indexOf(QLatin1Char('_')); bar > 1) {
        candidates.push_back({1, bar - 1});
    }
    for (qsizetype length = size - 2; length >= 1; length -= 2) {
        candidates.push_back({0, length});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.length > b.length; });
    for (const Candidate& candidate : candidates) {
        const QString anchor = code.mid(candidate.start, candidate.length);
        // Only a code of the grammar can be a person's: no lookup for the rest.
        if (!lineage::isWellFormed(anchor)) {
            continue;
        }
        if (const QString uid = uidOf(anchor); !uid.isEmpty()) {
            return uid + kSeparator + code.left(candidate.start) + kHole +
                   code.mid(candidate.start + candidate.length);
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

/*
 * Packs a batch's changes into the rows stored in the 変更 table, and expands stored rows back.
 * rowsOf folds a person's arrival (presence, then new values) or departure (emptied values, then
 * presence) into one kWhole row whose value side holds each column and value, length-prefixed
 * through pack and appendField. expandInto reverses this with takeField, emitting the changes in
 * the order rowsOf looks for, and throws through unreadable on malformed text.
 */
#include "sync/stored_changes.h"

#include "store/store_error.h"
#include "sync/person_state.h"

#include <array>

namespace stored_changes {

using family_sync::Change;

namespace {

// A column of the person's own, not his presence nor a packed row.
bool isColumnOf(const Change& change, const QString& person) {
    return change.person == person && change.column != person_state::kPresence &&
           change.column != kWhole;
}

void appendField(QString& packed, const QString& text) {
    // The length's digits written in place: a branch of a thousand persons packs twenty
    // thousand of them.
    std::array<char16_t, 20> digits{};
    size_t count = 0;
    // Digits come out lowest first and are written back reversed; the count == 0 test makes an
    // empty text give 0. Example: 123 is stored as 3, 2, 1 and written as 123. Twenty slots hold
    // more digits than a 64-bit length has.
    for (qsizetype length = text.size(); count == 0 || length > 0; length /= 10) {
        digits[count++] = static_cast<char16_t>(u'0' + length % 10);
    }
    while (count > 0) {
        packed += QChar(digits[--count]);
    }
    packed += QLatin1Char(':');
    packed += text;
}

// Each column and its value, each as its length, ":" and the text: values may hold any
// character, so no separator could be trusted.
QString pack(const std::vector<Change>& changes, size_t first, size_t end, bool arriving) {
    qsizetype size = 0;
    for (size_t n = first; n < end; ++n) {
        // Room for two lengths of up to ten digits and their colons.
        size += changes[n].column.size() +
                (arriving ? *changes[n].after : *changes[n].before).size() + 22;
    }
    QString packed;
    packed.reserve(size);
    for (size_t n = first; n < end; ++n) {
        appendField(packed, changes[n].column);
        // Only the side named by arriving is read; rowsOf calls this only for runs in which that
        // side is present.
        appendField(packed, arriving ? *changes[n].after : *changes[n].before);
    }
    return packed;
}

[[noreturn]] void unreadable(const QString& person) {
    throw StoreError(
        QStringLiteral("家系図ファイルの変更の記録（%1）が壊れていて読めません。").arg(person));
}

// The text at `at` in `packed`, moving `at` past it.
QString takeField(QStringView packed, qsizetype& at, const QString& person) {
    const qsizetype colon = packed.indexOf(QLatin1Char(':'), at);
    bool ok = false;
    // A missing colon, a non-numeric length, a negative one or one running past the end all throw.
    // Example: reading 4:name2:Al from 0 finds the colon at 1, returns name and moves at to 6; the
    // next read returns Al and leaves at at 10, the end.
    const qsizetype length = colon < 0 ? -1 : packed.sliced(at, colon - at).toLongLong(&ok);
    if (!ok || length < 0 || length > packed.size() - colon - 1) {
        unreadable(person);
    }
    at = colon + 1 + length;
    return packed.sliced(colon + 1, length).toString();
}

} // namespace

std::vector<Change> rowsOf(const std::vector<Change>& changes) {
    std::vector<Change> rows;
    rows.reserve(changes.size());
    const size_t count = changes.size();
    size_t at = 0;
    while (at < count) {
        const Change& change = changes[at];
        // An arrival is a presence set from nothing to 1, followed by that person's columns going
        // from nothing to a value; the run ends at the first change that is not one.
        if (change.column == person_state::kPresence && !change.before &&
            change.after == person_state::kPresent) {
            size_t end = at + 1;
            while (end < count && isColumnOf(changes[end], change.person) && !changes[end].before &&
                   changes[end].after) {
                ++end;
            }
            // A presence with no values after it stays an ordinary row, falling through to the
            // push below.
            if (end > at + 1) {
                rows.push_back(
                    {change.person, kWhole, std::nullopt, pack(changes, at + 1, end, true)});
                at = end;
                continue;
            }
        } else if (isColumnOf(change, change.person) && change.before && !change.after) {
            size_t end = at;
            while (end < count && isColumnOf(changes[end], change.person) && changes[end].before &&
                   !changes[end].after) {
                ++end;
            }
            const bool goes = end < count && changes[end].person == change.person &&
                              changes[end].column == person_state::kPresence &&
                              changes[end].before == person_state::kPresent && !changes[end].after;
            if (goes) {
                rows.push_back(
                    {change.person, kWhole, pack(changes, at, end, false), std::nullopt});
                at = end + 1;
                continue;
            }
            // Values emptied while the person stays: rows of their own.
            rows.insert(rows.end(), changes.begin() + static_cast<std::ptrdiff_t>(at),
                        changes.begin() + static_cast<std::ptrdiff_t>(end));
            at = end;
            continue;
        }
        rows.push_back(change);
        ++at;
    }
    return rows;
}

void expandInto(std::vector<Change>& changes, Change row) {
    if (row.column != kWhole) {
        changes.push_back(std::move(row));
        return;
    }
    // A packed row must have exactly one side: an arrival's values after, a departure's before.
    if (row.before.has_value() == row.after.has_value()) {
        unreadable(row.person);
    }
    const bool arriving = row.after.has_value();
    const QString& packed = arriving ? *row.after : *row.before;
    const auto presence = [&] {
        const std::optional<QString> present(person_state::kPresent);
        changes.push_back({row.person, person_state::kPresence, arriving ? std::nullopt : present,
                           arriving ? present : std::nullopt, row.line});
    };
    // Presence comes first for an arrival and last for a departure, matching the order rowsOf
    // looks for when it packs.
    if (arriving) {
        presence();
    }
    qsizetype at = 0;
    while (at < packed.size()) {
        QString column = takeField(packed, at, row.person);
        QString value = takeField(packed, at, row.person);
        std::optional<QString> side(std::move(value));
        changes.push_back({row.person, std::move(column), arriving ? std::nullopt : side,
                           arriving ? std::move(side) : std::nullopt, row.line});
    }
    if (!arriving) {
        presence();
    }
}

} // namespace stored_changes

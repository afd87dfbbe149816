#pragma once

#include "sync/merge.h"

#include <QSet>
#include <QString>
#include <optional>
#include <vector>

class Records;

// Deciding what the merge kept undecided: for one 食い違い the user keeps this copy's value,
// takes the other copy's, or types one of his own. A decision is a command like any other:
// one transaction, one undo step (an undo opens the 食い違い again), one batch of the log.
namespace conflict_resolution {

// A conflict still open, with its number in the file and what this copy holds now.
struct OpenConflict {
    qint64 number = 0;
    merge::Conflict conflict;
    // Whether the person is in this copy; the value of the column this copy holds now (for a
    // link, as the log names it: the linked person's 識別子).
    bool present = false;
    std::optional<QString> current;
};

// The open conflicts, in the order they were found. Throws StoreError.
std::vector<OpenConflict> openConflicts(Records& records);

// The lineage codes of the persons with open conflicts who are in this copy.
QSet<QString> codesWithOpenConflicts(Records& records);

// What the user may choose for `conflict`: `value` (as the log names it) can be written here
// only for an ordinary column or a link of a person this copy has, and a link only to a
// person this copy has. Keeping this copy's value is always possible.
bool canTake(Records& records, const OpenConflict& conflict, const std::optional<QString>& value);
// Whether the user may type a value: an ordinary column (not a link) of a person this copy has.
bool canType(const OpenConflict& conflict);

// The person as the user knows him: names and code, or for one this copy no longer has the
// names the log last gave him.
QString personText(Records& records, const QString& person);
// The column as the user knows it (the pseudo-columns in words).
QString columnText(const QString& column);
// A value as the user knows it: a link by the person's name, the presence in words, none as
// 「（なし）」.
QString valueText(Records& records, const QString& column, const std::optional<QString>& value);

// The undo step's name for deciding `conflict`.
QString stepLabel(Records& records, const OpenConflict& conflict);

// Decides the open conflict `number` for `value` (as the log names it), in one transaction:
// writes it into the person's column when this copy holds something else, and marks the
// conflict decided. Keeping this copy's value changes no row; the decision still travels as
// a batch (from the other copy's value to this one's), so that the other copy takes it.
// Throws StoreError with the family unchanged, also when the conflict is no longer open or
// the value cannot be taken.
void resolve(Records& records, qint64 number, const std::optional<QString>& value);

} // namespace conflict_resolution

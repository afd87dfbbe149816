/*
 * Reads each person's code by person id from the records. It also compares two such listings,
 * before and after, into removals, moves and additions of codes.
 */
#include "ui/sync/merged_codes.h"

#include "store/records.h"

namespace merged_codes {

QHash<QString, QString> byPerson(const Records& records) {
    QHash<QString, QString> codes;
    records.forEachRow([&](const Records::RowView& row) {
        // Rows with no person id are skipped. A later row with the same id replaces the earlier
        // one's code.
        if (!row.isNull(Column::PersonUid)) {
            codes.insert(row.text(Column::PersonUid).toString(), row.text(Column::Code).toString());
        }
    });
    return codes;
}

CodeChanges between(const QHash<QString, QString>& before, const QHash<QString, QString>& after) {
    CodeChanges changes;
    // An id gone after the merge records its old code as removed; an id whose code differs records
    // a move from old to new.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const auto now = after.constFind(it.key());
        if (now == after.cend()) {
            changes.recordRemoval(it.value());
        } else if (*now != it.value()) {
            changes.recordMove(it.value(), *now);
        }
    }
    // Ids present only afterwards record their new codes as additions.
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key())) {
            changes.recordAddition(it.value());
        }
    }
    return changes;
}

} // namespace merged_codes

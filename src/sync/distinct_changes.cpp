/*
 * Carries the marks that keep two persons apart through the change log, as changes on the
 * kDistinct pseudo-column. append turns a committed step's marked and unmarked pairs into such
 * changes, and keep applies the marks found in batches to the distinct_persons table.
 */
#include "sync/distinct_changes.h"

#include "store/change_log_tables.h"
#include "store/distinct_persons.h"
#include "sync/person_state.h"

namespace distinct_changes {

bool isMark(const family_sync::Change& change) {
    return change.column == person_state::kDistinct;
}

// Marks come before unmarks: a mark puts the second person in `after`, an unmark puts him in
// `before`.
void append(std::vector<family_sync::Change>& changes, const CommittedStep& step) {
    for (const auto& [first, second] : step.distinctMarked) {
        changes.push_back({first, person_state::kDistinct, std::nullopt, second});
    }
    for (const auto& [first, second] : step.distinctUnmarked) {
        changes.push_back({first, person_state::kDistinct, second, std::nullopt});
    }
}

void keep(FamilyFile& file, const std::vector<const family_sync::Batch*>& batches) {
    for (const family_sync::Batch* batch : batches) {
        for (const family_sync::Change& change : batch->changes) {
            if (!isMark(change)) {
                continue;
            }
            // A change with neither side set is ignored.
            if (change.after) {
                distinct_persons::add(file, change.person, *change.after);
            } else if (change.before) {
                distinct_persons::remove(file, change.person, *change.before);
            }
        }
    }
}

} // namespace distinct_changes

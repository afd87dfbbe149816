/*
 * Folds the row events of several commits into one account per rowid. An insert cancels an earlier
 * delete and marks every column changed; a delete cancels an earlier insert; updates to a row
 * added in the same account are dropped, since the addition already covers them. take hands the
 * account out and leaves the collector empty.
 */
#include "store/family_changes.h"

#include <algorithm>
#include <utility>

void FamilyChangesCollector::rowInserted(PersonId person) {
    if (removed_.remove(person)) {
        // set() marks every column, as the row came back with unknown contents.
        changed_[person].set();
    } else {
        added_.insert(person);
    }
}

void FamilyChangesCollector::noteCodeBefore(PersonId person, const QString& code) {
    // The code the row had when the account began counts, not one it passed through.
    if (!codesBefore_.contains(person)) {
        codesBefore_.insert(person, code);
    }
}

void FamilyChangesCollector::rowDeleted(PersonId person, const QString& code) {
    // Column changes no longer matter once the row is gone.
    changed_.remove(person);
    if (!added_.remove(person)) {
        removed_.insert(person);
        noteCodeBefore(person, code);
    }
}

void FamilyChangesCollector::rowUpdated(PersonId person, const FamilyChanges::Columns& columns,
                                        const QString& code) {
    // Example: insert 5 then update 5 leaves 5 only in added.
    if (!added_.contains(person) && columns.any()) {
        changed_[person] |= columns;
        if (columns.test(static_cast<size_t>(Column::Code))) {
            noteCodeBefore(person, code);
        }
    }
}

FamilyChanges FamilyChangesCollector::take() {
    // QSet has no order; sorting gives the lists in rowid order.
    const auto sorted = [](const QSet<PersonId>& persons) {
        std::vector<PersonId> list(persons.begin(), persons.end());
        std::sort(list.begin(), list.end());
        return list;
    };
    FamilyChanges changes;
    changes.added = sorted(added_);
    changes.removed = sorted(removed_);
    changes.changed = std::exchange(changed_, {});
    changes.codesBefore = std::exchange(codesBefore_, {});
    changes.wholeFamily = std::exchange(wholeFamily_, false);
    changes.sourcesChanged = std::exchange(sourcesChanged_, false);
    // The sets were copied into the lists, not moved, so they are emptied here.
    added_.clear();
    removed_.clear();
    return changes;
}

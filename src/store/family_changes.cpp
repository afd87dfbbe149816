#include "store/family_changes.h"

#include <algorithm>
#include <utility>

void FamilyChangesCollector::rowInserted(PersonId person) {
    if (removed_.remove(person)) {
        changed_[person].set();
    } else {
        added_.insert(person);
    }
}

void FamilyChangesCollector::rowDeleted(PersonId person) {
    changed_.remove(person);
    if (!added_.remove(person)) {
        removed_.insert(person);
    }
}

void FamilyChangesCollector::rowUpdated(PersonId person, const FamilyChanges::Columns& columns) {
    if (!added_.contains(person) && columns.any()) {
        changed_[person] |= columns;
    }
}

FamilyChanges FamilyChangesCollector::take() {
    const auto sorted = [](const QSet<PersonId>& persons) {
        std::vector<PersonId> list(persons.begin(), persons.end());
        std::sort(list.begin(), list.end());
        return list;
    };
    FamilyChanges changes;
    changes.added = sorted(added_);
    changes.removed = sorted(removed_);
    changes.changed = std::exchange(changed_, {});
    changes.wholeFamily = std::exchange(wholeFamily_, false);
    changes.sourcesChanged = std::exchange(sourcesChanged_, false);
    added_.clear();
    removed_.clear();
    return changes;
}

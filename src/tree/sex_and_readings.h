#pragma once

#include "family/family_graph.h"
#include "tree/code_changes.h"

#include <QString>
#include <optional>
#include <vector>

class Records;

// Writes the sex, the name readings and the Buddhist facts (戒名, 墓所, 菩提寺, 宗派) of many
// persons at once, as the quick-entry list collects them: one transaction, only the facts the
// user set, each person found by identity.
namespace sex_and_readings {

struct Entry {
    FamilyGraph::PersonId person = 0;
    // The facts the user set, as stored: "男", "女" or empty; readings in hiragana or empty.
    // None leaves the stored value as it is.
    std::optional<QString> sex{};
    std::optional<QString> surnameReading{};
    std::optional<QString> givenNameReading{};
    // Free text, stored as given.
    std::optional<QString> buddhistName{};
    std::optional<QString> grave{};
    std::optional<QString> familyTemple{};
    std::optional<QString> sect{};

    // Whether any of the Buddhist facts is set.
    bool setsBuddhistFacts() const { return buddhistName || grave || familyTemple || sect; }
};

// Writes `entries` into the rows of `graph` (built from `records` as they are now), empty
// values as null. Throws StoreError, with nothing written, naming the person when one is no
// longer in the rows, cannot be told apart by its code (none, or one an earlier row holds), or
// a value is not one the column takes; when a Buddhist fact is set in a file of the older
// format that has no columns for them; and when the file refuses the write. The changes name
// the codes of the rows written.
CodeChanges write(Records& records, const FamilyGraph& graph, const std::vector<Entry>& entries);

// Whether the row of `person` can be written: it has a code that no earlier row holds.
bool isWritable(const FamilyGraph& graph, FamilyGraph::PersonId person);

} // namespace sex_and_readings

#pragma once

#include "family/family_graph.h"

class Records;

namespace duplicates {

// Remembers that `a` and `b` are two people (「別人」), by their identifiers, in one
// transaction, so that the finder never proposes them again, whatever their codes become. As
// any write, it is a step of the family's history when one records it (undone, the mark is
// let go) and the change log carries a new mark, or its undoing, to the family's other copies
// (sync/distinct_changes.h).
// Refuses (StoreError, nothing written) when either has no identifier or the file is of a
// form that cannot keep the mark.
void markDistinct(Records& records, FamilyGraph::PersonId a, FamilyGraph::PersonId b);

} // namespace duplicates

#pragma once

#include "family/family_graph.h"
#include "tree/code_changes.h"

#include <QString>

class Records;

// Two rows of one person made one: the row kept takes every value the other holds, nothing
// is dropped. A value the kept row already holds differently goes into its 備考 with where it
// came from (the other row's code and identifier), so the user can still decide which is
// right. The other row's children move under the kept person (numbered after his own), its
// spouses with their families become the kept person's (in his free link slots), and every
// link that named it names the kept person; a spouse both linked is linked once. The other
// row's family of its own (the "先々代" and "先代" rows of a spouse entered twice) goes with it
// when nobody else is in it.
namespace person_merge {

// The step's name: "まとめる 佐藤 一郎".
QString stepLabel(const Records::RowView& kept);

// Merges `merged` into `kept` in one transaction. Refuses (StoreError, nothing written) when
// one is an ancestor of the other, they are married to each other, the kept person has too
// few free link slots or children numbers, the spouse's family of the other holds relatives
// the kept person's does not, or the moved branch would not fit the lineage codes.
CodeChanges merge(Records& records, FamilyGraph::PersonId kept, FamilyGraph::PersonId merged);

} // namespace person_merge

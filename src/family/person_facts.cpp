#include "family/person_facts.h"

namespace family {

PersonFacts factsFromRow(const Records::RowView& row) {
    PersonFacts facts;
    facts.birth = row.text(Column::Birth).toString();
    facts.death = row.text(Column::Death).toString();
    return facts;
}

FactsLookup factsFromRows(const FamilyGraph& graph) {
    return [&graph](FamilyGraph::PersonId person) { return factsFromRow(graph.row(person)); };
}

} // namespace family

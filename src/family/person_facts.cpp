#include "family/person_facts.h"

#include "store/lineage_codes.h"

namespace family {

PersonFacts factsFromRow(const Records::RowView& row) {
    PersonFacts facts;
    const QStringView sex = row.text(Column::Sex);
    facts.sex = sex == column_values::kMale     ? Sex::Male
                : sex == column_values::kFemale ? Sex::Female
                                                : Sex::Unknown;
    facts.adopted = row.text(Column::Adopted) == column_values::kAdopted;
    const int slot = row.text(Column::OtherParentSlot).toInt();
    facts.otherParentSlot = slot >= 1 && slot <= lineage::kSpouseSlots ? slot : 0;
    facts.birth = row.text(Column::Birth).toString();
    facts.death = row.text(Column::Death).toString();
    facts.marriageDate = row.text(Column::MarriageDate).toString();
    facts.divorceDate = row.text(Column::DivorceDate).toString();
    const QStringView disclosure = row.text(Column::Disclosure);
    facts.disclosure = disclosure == column_values::kDisclosurePublic    ? Disclosure::Public
                       : disclosure == column_values::kDisclosurePrivate ? Disclosure::Private
                                                                         : Disclosure::Automatic;
    return facts;
}

FactsLookup factsFromRows(const FamilyGraph& graph) {
    return [&graph](FamilyGraph::PersonId person) { return factsFromRow(graph.row(person)); };
}

} // namespace family

/*
 * Reads one person's row into PersonFacts. Sex, disclosure and adoption are exact matches on fixed
 * column values, and any other text gives Unknown, Automatic or not adopted. The date columns are
 * copied as typed. factsFromRows wraps this as a lookup over the graph's rows.
 */
#include "family/person_facts.h"

namespace family {

Sex sexOf(QStringView text) {
    if (text == column_values::kMale) {
        return Sex::Male;
    }
    if (text == column_values::kFemale) {
        return Sex::Female;
    }
    return Sex::Unknown;
}

Disclosure disclosureOf(QStringView text) {
    if (text == column_values::kDisclosurePublic) {
        return Disclosure::Public;
    }
    if (text == column_values::kDisclosurePrivate) {
        return Disclosure::Private;
    }
    return Disclosure::Automatic;
}

int otherParentSlotOf(QStringView text) {
    bool isSlot = false;
    const int slot = text.toInt(&isSlot);
    // Text that is no number, or a number outside 1..9, gives 0: "3" is slot 3, while "12", "0"
    // and "x" are all 0.
    return isSlot && slot >= 1 && slot <= 9 ? slot : 0;
}

PersonFacts factsFromRow(const Records::RowView& row) {
    PersonFacts facts;
    facts.sex = sexOf(row.text(Column::Sex));
    facts.adopted = row.text(Column::Adopted) == column_values::kAdopted;
    facts.otherParentSlot = otherParentSlotOf(row.text(Column::OtherParentSlot));
    facts.birth = row.text(Column::Birth).toString();
    facts.death = row.text(Column::Death).toString();
    facts.marriageDate = row.text(Column::MarriageDate).toString();
    facts.divorceDate = row.text(Column::DivorceDate).toString();
    facts.adoptionDate = row.text(Column::AdoptionDate).toString();
    facts.dissolutionDate = row.text(Column::DissolutionDate).toString();
    facts.disclosure = disclosureOf(row.text(Column::Disclosure));
    return facts;
}

FactsLookup factsFromRows(const FamilyGraph& graph) {
    // The graph is captured by reference, so the lookup must not outlive it. Each call reads the
    // row again rather than keeping a copy.
    return [&graph](FamilyGraph::PersonId person) { return factsFromRow(graph.row(person)); };
}

} // namespace family

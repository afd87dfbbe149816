#pragma once

#include "family/family_graph.h"

#include <QString>
#include <functional>

// What the readers of kinship need to know of one person besides the links of the lineage
// codes: sex, adoption, which of a parent's spouses is the other parent, the marriage that
// brought a spouse in, the dates, and whether the person may be shown.
namespace family {

enum class Sex { Unknown, Male, Female };

// Whether a person's details may go into a printout or export: decided by the living-person
// rule (Automatic), or set by the user.
enum class Disclosure { Automatic, Public, Private };

struct PersonFacts {
    Sex sex = Sex::Unknown;
    bool adopted = false; // adopted by the parent the code hangs under (and that parent's spouse)
    int otherParentSlot = 0; // the parent's spouse slot (1..9) of the other parent; 0 = not known
    QString birth;           // typed dates, as stored
    QString death;
    QString marriageDate; // on a spouse's row: the marriage with the person who links to her
    QString divorceDate;
    QString adoptionDate;    // on an adopted child's row
    QString dissolutionDate; // 離縁: any text says the adoption was dissolved, a date or not
    Disclosure disclosure = Disclosure::Automatic;
};

using FactsLookup = std::function<PersonFacts(FamilyGraph::PersonId)>;

// The facts as the person rows hold them.
PersonFacts factsFromRow(const Records::RowView& row);
// Single columns as factsFromRow reads them, for readers that copy no text.
Sex sexOf(QStringView text);
Disclosure disclosureOf(QStringView text);
int otherParentSlotOf(QStringView text); // 0 unless 1..9
// Reads the facts of the graph's persons from the rows it was built from.
FactsLookup factsFromRows(const FamilyGraph& graph);

} // namespace family

#include "family/kinship.h"

#include "family/partial_date.h"

#include <algorithm>

namespace {

// The row that holds the dates of a marriage is the one married in: its code is a spouse
// letter followed by the other's code.
bool marriedInto(QStringView spouseCode, QStringView principalCode) {
    return !principalCode.isEmpty() && spouseCode.size() > principalCode.size() &&
           spouseCode.mid(1).startsWith(principalCode);
}

} // namespace

Kinship::Kinship(const FamilyGraph& graph, const family::FactsLookup& facts) : graph_(graph) {
    const std::vector<PersonId> persons = graph.personsInCodeOrder();
    persons_.reserve(static_cast<qsizetype>(persons.size()));
    for (PersonId person : persons) {
        persons_[person].facts = facts(person);
    }
    for (PersonId person : persons) {
        Entry& self = persons_[person];
        const std::optional<PersonId> parent = graph.parent(person);
        if (parent) {
            self.parents.push_back(*parent);
            const std::vector<FamilyGraph::Couple> couples = graph.couples(*parent);
            const int slot = self.facts.otherParentSlot;
            const auto other = std::find_if(couples.begin(), couples.end(),
                                            [slot](const auto& c) { return c.slot == slot; });
            // With one spouse and nothing said, she is taken to be the other parent, as in
            // nearly every family of old; of several, only the one named is.
            if (other != couples.end()) {
                self.parents.push_back(other->spouse);
            } else if (slot == 0 && couples.size() == 1) {
                self.parents.push_back(couples.front().spouse);
            }
        }
        for (const FamilyGraph::Couple& couple : graph.couples(person)) {
            const bool spouseHoldsDates =
                !marriedInto(graph.code(person), graph.code(couple.spouse));
            const family::PersonFacts& datesOn =
                spouseHoldsDates ? persons_[couple.spouse].facts : self.facts;
            const bool divorced = !datesOn.divorceDate.trimmed().isEmpty();
            addMarriage(person, couple.spouse, divorced);
            addMarriage(couple.spouse, person, divorced);
        }
    }
    for (PersonId person : persons) {
        for (PersonId parent : persons_[person].parents) {
            persons_[parent].children.push_back(person);
        }
    }
}

const Kinship::Entry& Kinship::entry(PersonId person) const {
    static const Entry none;
    const auto found = persons_.constFind(person);
    return found == persons_.cend() ? none : *found;
}

void Kinship::addMarriage(PersonId person, PersonId spouse, bool divorced) {
    std::vector<Marriage>& marriages = persons_[person].marriages;
    if (person == spouse || std::any_of(marriages.begin(), marriages.end(),
                                        [spouse](const auto& m) { return m.spouse == spouse; })) {
        return;
    }
    marriages.push_back({spouse, divorced});
}

std::vector<Kinship::PersonId> Kinship::siblings(PersonId person) const {
    std::vector<PersonId> found;
    for (PersonId parent : parents(person)) {
        for (PersonId child : children(parent)) {
            if (child != person && std::find(found.begin(), found.end(), child) == found.end()) {
                found.push_back(child);
            }
        }
    }
    return found;
}

std::optional<bool> Kinship::isBornEarlier(PersonId a, PersonId b) const {
    const family::PartialDate first = family::parsePartialDate(facts(a).birth);
    const family::PartialDate second = family::parsePartialDate(facts(b).birth);
    if (!first.isDate() || !second.isDate() || first.qualifier != family::DateQualifier::Exact ||
        second.qualifier != family::DateQualifier::Exact) {
        return std::nullopt;
    }
    if (first.latestDay() < second.earliestDay()) {
        return true;
    }
    if (second.latestDay() < first.earliestDay()) {
        return false;
    }
    return std::nullopt;
}

std::optional<bool> Kinship::isElderSibling(PersonId a, PersonId b) const {
    if (const std::optional<bool> byDates = isBornEarlier(a, b)) {
        return byDates;
    }
    // A spouse's family is numbered from the spouse, whatever the ages of her siblings.
    const std::optional<PersonId> parent = graph_.parent(a);
    if (!parent || graph_.parent(b) != parent || graph_.kind(a) == FamilyGraph::Kind::Spouse ||
        graph_.kind(b) == FamilyGraph::Kind::Spouse) {
        return std::nullopt;
    }
    const std::vector<PersonId> children = graph_.children(*parent);
    const auto at = [&children](PersonId child) {
        return std::find(children.begin(), children.end(), child) - children.begin();
    };
    return at(a) < at(b);
}

#pragma once

#include "family/family_graph.h"
#include "family/person_facts.h"

#include <QHash>
#include <optional>
#include <vector>

// Parents, children and marriages of every person, as people count them: a child has the
// parent its code hangs under and, when known, that parent's spouse who is the other parent;
// a marriage is known from either side's link. Built once from the family graph and the
// persons' facts; valid while the graph is.
class Kinship {
public:
    using PersonId = FamilyGraph::PersonId;

    struct Marriage {
        PersonId spouse;
        bool divorced;
    };

    Kinship(const FamilyGraph& graph, const family::FactsLookup& facts);

    const FamilyGraph& graph() const { return graph_; }
    bool contains(PersonId person) const { return persons_.contains(person); }
    const family::PersonFacts& facts(PersonId person) const { return entry(person).facts; }
    // The parent the code hangs under first, then the other parent.
    const std::vector<PersonId>& parents(PersonId person) const { return entry(person).parents; }
    const std::vector<PersonId>& children(PersonId person) const { return entry(person).children; }
    const std::vector<Marriage>& marriages(PersonId person) const {
        return entry(person).marriages;
    }
    // Everyone sharing a parent with `person`, without `person`.
    std::vector<PersonId> siblings(PersonId person) const;
    // Between two children of the same parent: whether `a` is the elder, by the birth dates
    // when they tell, else by the child numbers (not the spouse's, who is numbered first in
    // her family); none when neither tells.
    std::optional<bool> isElderSibling(PersonId a, PersonId b) const;
    // Between any two persons: by the birth dates only; none when they do not tell.
    std::optional<bool> isBornEarlier(PersonId a, PersonId b) const;

private:
    struct Entry {
        family::PersonFacts facts;
        std::vector<PersonId> parents;
        std::vector<PersonId> children;
        std::vector<Marriage> marriages;
    };
    const Entry& entry(PersonId person) const;
    void addMarriage(PersonId person, PersonId spouse, bool divorced);

    const FamilyGraph& graph_;
    QHash<PersonId, Entry> persons_;
};

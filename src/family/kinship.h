#pragma once

#include "family/family_graph.h"
#include "family/person_facts.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

// Parents, children and marriages of every person, as people count them: a child has the
// parent its code hangs under and, when known, that parent's spouse who is the other parent;
// a marriage is known from either side's link. An adoption dissolved (離縁) joins no kin: its
// parents are kept apart as former ones. Made from the family graph and the persons' facts;
// valid while the graph is.
//
// Given the facts, it links everyone at once into tables by the graph's person index and flat
// arrays. Held beside the open family for the 続柄 tooltips, it reads the facts from the rows
// and works out a person's kin when first asked, so that following a change costs nothing.
class Kinship {
public:
    using PersonId = FamilyGraph::PersonId;

    struct Marriage {
        PersonId spouse;
        bool divorced;
        // The row that holds the marriage's dates: the one married in, whose code is made
        // from the other's; none when neither code is made from the other's.
        std::optional<PersonId> datesOn;
    };

    // What the readers of kinship ask of one person's facts.
    struct Facts {
        family::Sex sex = family::Sex::Unknown;
        bool adopted = false;   // the parents are adoptive ones
        bool dissolved = false; // an adoption dissolved: the parents are former ones
        int otherParentSlot = 0;
        family::Disclosure disclosure = family::Disclosure::Automatic;
        bool died = false;     // the death column says so (family/death_text.h)
        bool divorced = false; // a divorce date is given (on a spouse's row: of her marriage)
        // As typed; valid while the kinship is.
        QStringView birth;
        QStringView marriageDate; // on a spouse's row: of the marriage that brought her in
        QStringView adoptionDate;
    };

    Kinship(const FamilyGraph& graph, const family::FactsLookup& facts);
    // With the facts the graph's rows hold, read without copying their texts, and each
    // person's kin worked out when first asked for: nothing is read or linked for the persons
    // nobody asks about, so a kinship of the open family costs nothing after a change. Valid
    // only while the graph is.
    explicit Kinship(const FamilyGraph& graph);
    // With the facts the graph's rows hold, and everyone linked at once: for a reader who asks
    // about every person (an export, a print with the living filter), which working out each
    // person's kin on demand would make twice as slow. Valid only while the graph is.
    enum class LinkEveryone { Now };
    Kinship(const FamilyGraph& graph, LinkEveryone);
    // Whether everyone's kin was linked when made, rather than worked out when asked.
    bool linksEveryone() const { return linked_; }

    const FamilyGraph& graph() const { return graph_; }
    bool contains(PersonId person) const { return graph_.contains(person); }
    Facts facts(PersonId person) const;
    // The parent the code hangs under first, then the other parent.
    std::span<const PersonId> parents(PersonId person) const;
    // In the code order of the children.
    std::span<const PersonId> children(PersonId person) const;
    std::span<const Marriage> marriages(PersonId person) const;
    // The adoptive parents of an adoption since dissolved.
    std::span<const PersonId> formerParents(PersonId person) const;
    // Whether the adoption of `adoptee` makes `child`, a child of the adoptee, kin of the
    // adopters: not when the dates show the child born before the adoption.
    bool adoptionReaches(PersonId adoptee, PersonId child) const;
    // Between two marriages: whether `a` was made before `b`, by their dates; none when they
    // do not tell.
    std::optional<bool> isMarriedEarlier(const Marriage& a, const Marriage& b) const;
    // The marriage of two persons, when they are married (or were).
    std::optional<Marriage> marriageOf(PersonId person, PersonId spouse) const;
    // The date a marriage was made, as typed; empty when not known.
    QStringView marriageDate(const Marriage& marriage) const;
    // Everyone sharing a parent with `person`, without `person`.
    std::vector<PersonId> siblings(PersonId person) const;
    // Between two children of the same parent: whether `a` is the elder, by the birth dates
    // when they tell, else by the child numbers (not the spouse's, who is numbered first in
    // her family); none when neither tells.
    std::optional<bool> isElderSibling(PersonId a, PersonId b) const;
    // Between any two persons: by the birth dates only; none when they do not tell.
    std::optional<bool> isBornEarlier(PersonId a, PersonId b) const;

private:
    // The small facts in four bytes.
    struct StoredFacts {
        quint8 sex;        // family::Sex
        quint8 disclosure; // family::Disclosure
        quint8 otherParentSlot;
        quint8 flags; // kAdopted, kDied, kDivorced, kDissolved
    };
    static constexpr quint8 kAdopted = 1;
    static constexpr quint8 kDied = 2;
    static constexpr quint8 kDivorced = 4;
    static constexpr quint8 kDissolved = 8;
    // The texts kept of each person, in this order.
    enum Text { kBirth, kMarriageDate, kAdoptionDate, kTextsPerPerson };
    QStringView text(PersonId person, qint32 index, Text which) const;

    // Read from the person's row.
    StoredFacts storedFacts(PersonId person) const;
    // The person's facts: kept, or read from the row when asked.
    StoredFacts factsOf(PersonId person, qint32 index) const;
    static StoredFacts store(family::Sex sex, family::Disclosure disclosure, int otherParentSlot,
                             bool adopted, QStringView death, QStringView divorceDate,
                             QStringView dissolutionDate);
    void readFacts(const std::vector<PersonId>& persons, const family::FactsLookup& facts);
    void link(const std::vector<PersonId>& persons);
    void linkParents(const std::vector<PersonId>& persons);
    void linkMarriages(const std::vector<PersonId>& persons);
    void linkChildren(const std::vector<PersonId>& persons);

    // The kin of one person as the links of everyone give them, worked out from the graph
    // alone when the facts are in the rows.
    struct Kin {
        std::vector<PersonId> parents;
        std::vector<PersonId> formerParents;
        std::vector<PersonId> children;
        std::vector<Marriage> marriages;
    };
    const Kin& kinOf(PersonId person) const;
    // The parent the code hangs under and the other parent, as linkParents gives them.
    void parentsOf(PersonId person, std::vector<PersonId>& parents,
                   std::vector<PersonId>& formerParents) const;
    // Everyone whose links name `person`, each once.
    std::vector<PersonId> linkersOf(PersonId person) const;
    // Who holds the marriage's dates and whether it ended, told by `person`'s link to `spouse`.
    Marriage toldMarriage(PersonId person, PersonId spouse) const;

    const FamilyGraph& graph_;
    // By the graph's person index; empty when the facts are read from the rows.
    std::vector<StoredFacts> facts_;
    // The facts and texts are read from the graph's rows when asked for, and the kin worked
    // out then; otherwise the facts came from elsewhere and everything was linked at once.
    bool textsInRows_ = false;
    // Everyone's kin is in the tables below; otherwise each person's is worked out in kin_.
    bool linked_ = true;
    mutable std::unordered_map<PersonId, Kin> kin_;
    // The persons linked one way only, by the one linked to: the graph tells them as problems.
    mutable std::optional<QHash<PersonId, std::vector<PersonId>>> oneWayLinkers_;
    QString texts_;                   // the kept texts one after another, by person
    std::vector<quint32> textStarts_; // where each starts in texts_, and the end
    // Each person's links grouped by person, and where each person's group starts (and the
    // end), as the graph keeps its own.
    std::vector<PersonId> parents_;
    std::vector<quint32> parentsStarts_;
    std::vector<PersonId> formerParents_;
    std::vector<quint32> formerParentsStarts_;
    std::vector<PersonId> children_;
    std::vector<quint32> childrenStarts_;
    std::vector<Marriage> marriages_;
    std::vector<quint32> marriagesStarts_;
};

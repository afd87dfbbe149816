#pragma once

#include "family/family_graph.h"
#include "family/person_facts.h"

#include <QSet>
#include <QString>
#include <QStringView>
#include <optional>
#include <span>
#include <vector>

// Parents, children and marriages of every person, as people count them: a child has the
// parent its code hangs under and, when known, that parent's spouse who is the other parent;
// a marriage is known from either side's link. An adoption dissolved (離縁) joins no kin: its
// parents are kept apart as former ones. Built once from the family graph and the persons'
// facts; valid while the graph is.
//
// Held beside the open family for the 続柄 tooltips, so it keeps little: tables by the graph's
// person index, the links in flat arrays, and of the facts only what its readers ask.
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
    // With the facts the graph's rows hold, read without copying their texts: the dates are
    // read from the rows when asked for, so the kinship stays valid only while the graph does.
    explicit Kinship(const FamilyGraph& graph);

    // The facts a kinship read from the rows, by person, taken before its graph follows a
    // change: the next kinship reads again only the persons changed since.
    class KeptFacts;
    KeptFacts keptFacts() const;
    // As Kinship(graph), reading from the rows only the persons in `reread` and those `kept`
    // does not hold.
    Kinship(const FamilyGraph& graph, const KeptFacts& kept, const QSet<PersonId>& reread);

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
    static StoredFacts store(family::Sex sex, family::Disclosure disclosure, int otherParentSlot,
                             bool adopted, QStringView death, QStringView divorceDate,
                             QStringView dissolutionDate);
    void readFacts(const std::vector<PersonId>& persons, const family::FactsLookup& facts);
    void readFactsFromRows(const std::vector<PersonId>& persons);
    void link(const std::vector<PersonId>& persons);
    void linkParents(const std::vector<PersonId>& persons);
    void linkMarriages(const std::vector<PersonId>& persons);
    void linkChildren(const std::vector<PersonId>& persons);

    const FamilyGraph& graph_;
    // By the graph's person index.
    std::vector<StoredFacts> facts_;
    // The texts are read from the graph's rows when asked for, or kept here when the facts
    // came from elsewhere.
    bool textsInRows_ = false;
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

class Kinship::KeptFacts {
    friend class Kinship;
    // By rowid from `first`; a sex out of range marks a rowid without a person.
    PersonId first = 0;
    std::vector<StoredFacts> facts;
};

/*
 * Works out each person's parents, former parents, children and marriages from a FamilyGraph, in
 * one of two modes. When linking at once, link runs linkParents, linkMarriages and linkChildren
 * into flat arrays, with each person's group found through a start-offset table indexed by the
 * graph's person index plus one end entry. In the graph-only mode, facts are read from the rows on
 * each request and kinOf works out one person's kin when first asked, caching it in kin_, by the
 * same rules so the answers match the tables. Dates decide an order only when both are exact and
 * their day ranges do not overlap.
 */
#include "family/kinship.h"

#include "family/death_text.h"
#include "family/partial_date.h"

#include <algorithm>
#include <array>

namespace {

// The row that holds the dates of a marriage is the one married in: its code is a spouse
// letter followed by the other's code, and for the spouse of a main-lineage person her place
// in her own family. A code that only begins with the other's is someone else's spouse.
bool marriedInto(QStringView spouseCode, QStringView principalCode) {
    // Example: for principal "A01", spouse code "sA01" gives rest "A01", a match; "sA01_010101"
    // has rest of size 3 + 7 = 10 that starts with "A01" and ends with the place, a match;
    // "sA0102" matches neither.
    static constexpr QStringView kSpousePlace = u"_010101";
    if (principalCode.isEmpty() || spouseCode.size() < 2) {
        return false;
    }
    const QStringView rest = spouseCode.mid(1);
    return rest == principalCode || (rest.size() == principalCode.size() + kSpousePlace.size() &&
                                     rest.startsWith(principalCode) && rest.endsWith(kSpousePlace));
}

// An exact date's days; none for anything else.
std::optional<std::pair<QDate, QDate>> exactDays(QStringView text) {
    const family::PartialDate date = family::parsePartialDate(text);
    if (!date.isDate() || date.qualifier != family::DateQualifier::Exact) {
        return std::nullopt;
    }
    // The earliest and latest day the date can mean; isBefore compares these ranges.
    return std::pair{date.earliestDay(), date.latestDay()};
}

// Whether the date `a` is surely before `b`, surely after, or neither tells.
std::optional<bool> isBefore(QStringView a, QStringView b) {
    const auto first = exactDays(a);
    const auto second = exactDays(b);
    if (!first || !second) {
        return std::nullopt;
    }
    // Sure only when the ranges do not overlap. Example: if a spans days 1 to 31 of a month and b
    // is the 15th of that month, neither test holds and none is returned.
    if (first->second < second->first) {
        return true;
    }
    if (second->second < first->first) {
        return false;
    }
    return std::nullopt;
}

template <typename T>
std::span<const T> group(const std::vector<T>& items, const std::vector<quint32>& starts,
                         qint32 index) {
    // A negative index, as indexOf gives for someone not in the graph, yields an empty span;
    // starts holds one entry per person plus the end, so at + 1 is always in it.
    if (index < 0) {
        return {};
    }
    const auto at = static_cast<size_t>(index);
    return std::span<const T>(items).subspan(starts[at], starts[at + 1] - starts[at]);
}

} // namespace

Kinship::Kinship(const FamilyGraph& graph, const family::FactsLookup& facts) : graph_(graph) {
    // In the graph's index order.
    const std::vector<PersonId> persons = graph.personsInCodeOrder();
    // readFacts must come before link, since linking reads facts_ through factsOf.
    readFacts(persons, facts);
    link(persons);
}

// linked_ is false, so every span query goes through kinOf and no table is built.
Kinship::Kinship(const FamilyGraph& graph) : graph_(graph), textsInRows_(true), linked_(false) {}

// Facts come from the rows, but linked_ keeps its default of true, so the tables are built at
// once.
Kinship::Kinship(const FamilyGraph& graph, LinkEveryone) : graph_(graph), textsInRows_(true) {
    link(graph.personsInCodeOrder());
}

void Kinship::link(const std::vector<PersonId>& persons) {
    // linkChildren inverts parents_ and parentsStarts_, so it must run after linkParents.
    linkParents(persons);
    linkMarriages(persons);
    linkChildren(persons);
}

Kinship::StoredFacts Kinship::store(family::Sex sex, family::Disclosure disclosure,
                                    int otherParentSlot, bool adopted, QStringView death,
                                    QStringView divorceDate, QStringView dissolutionDate) {
    // A dissolution tells of an adoption, whether or not the adoption is marked.
    const bool dissolved = !dissolutionDate.trimmed().isEmpty();
    // Example: an adopted person whose death column says died gets 1 | 2 = 3; an empty or blank
    // divorce date sets no divorced bit.
    const quint8 flags = (adopted ? kAdopted : 0) | (dissolved ? kDissolved : 0) |
                         (family::saysDied(death) ? kDied : 0) |
                         (divorceDate.trimmed().isEmpty() ? 0 : kDivorced);
    return {static_cast<quint8>(sex), static_cast<quint8>(disclosure),
            static_cast<quint8>(otherParentSlot), flags};
}

void Kinship::readFacts(const std::vector<PersonId>& persons, const family::FactsLookup& facts) {
    facts_.reserve(persons.size());
    // Three texts per person plus one closing offset. Example: person 2's adoption date is entry 2
    // * 3 + 2 = 8, running from textStarts_[8] to textStarts_[9].
    textStarts_.reserve(persons.size() * kTextsPerPerson + 1);
    for (PersonId person : persons) {
        const family::PersonFacts read = facts(person);
        facts_.push_back(store(read.sex, read.disclosure, read.otherParentSlot, read.adopted,
                               read.death, read.divorceDate, read.dissolutionDate));
        for (const QString* kept : {&read.birth, &read.marriageDate, &read.adoptionDate}) {
            textStarts_.push_back(static_cast<quint32>(texts_.size()));
            texts_.append(*kept);
        }
    }
    textStarts_.push_back(static_cast<quint32>(texts_.size()));
    // Nothing appends to texts_ after this, so the views text() hands out stay valid.
    texts_.squeeze();
}

Kinship::StoredFacts Kinship::storedFacts(PersonId person) const {
    // As factsFromRow reads them, but no text is copied: a pass over every person of a big
    // family would spend most of its time allocating the copies.
    const Records::RowView row = graph_.row(person);
    return store(family::sexOf(row.text(Column::Sex)),
                 family::disclosureOf(row.text(Column::Disclosure)),
                 family::otherParentSlotOf(row.text(Column::OtherParentSlot)),
                 row.text(Column::Adopted) == column_values::kAdopted, row.text(Column::Death),
                 row.text(Column::DivorceDate), row.text(Column::DissolutionDate));
}

Kinship::StoredFacts Kinship::factsOf(PersonId person, qint32 index) const {
    // index is only used for the kept facts; reading from rows needs the person alone.
    return textsInRows_ ? storedFacts(person) : facts_[static_cast<size_t>(index)];
}

QStringView Kinship::text(PersonId person, qint32 index, Text which) const {
    if (textsInRows_) {
        static constexpr std::array<Column, kTextsPerPerson> kColumns = {
            Column::Birth, Column::MarriageDate, Column::AdoptionDate};
        // A view into the row itself, valid only while the graph is.
        return graph_.row(person).text(kColumns[which]);
    }
    const auto at = static_cast<size_t>(index) * kTextsPerPerson + which;
    return QStringView(texts_).mid(textStarts_[at], textStarts_[at + 1] - textStarts_[at]);
}

void Kinship::parentsOf(PersonId person, std::vector<PersonId>& parents,
                        std::vector<PersonId>& formerParents) const {
    const std::optional<PersonId> parent = graph_.parent(person);
    if (!parent) {
        return;
    }
    const StoredFacts facts = factsOf(person, graph_.indexOf(person));
    // A dissolved adoption sends both the parent hung under and the other parent to the former
    // list.
    std::vector<PersonId>& found = (facts.flags & kDissolved) != 0 ? formerParents : parents;
    found.push_back(*parent);
    const int slot = facts.otherParentSlot;
    std::optional<PersonId> other;
    std::optional<PersonId> first;
    int couples = 0;
    // One pass over the parent's couples counts them, keeps the first spouse, and keeps the first
    // spouse whose slot matches the one named.
    graph_.forEachCouple(*parent, [&](const FamilyGraph::Couple& couple) {
        if (couples++ == 0) {
            first = couple.spouse;
        }
        if (couple.slot == slot && !other) {
            other = couple.spouse;
        }
    });
    // With one spouse and nothing said, she is taken to be the other parent, as in
    // nearly every family of old; of several, only the one named is.
    if (other) {
        found.push_back(*other);
    } else if (slot == 0 && couples == 1) {
        found.push_back(*first);
    }
}

void Kinship::linkParents(const std::vector<PersonId>& persons) {
    parentsStarts_.reserve(persons.size() + 1);
    formerParentsStarts_.reserve(persons.size() + 1);
    for (const PersonId person : persons) {
        // Each start is pushed before the person's entries, so the start of person i + 1 is the
        // end of person i; the push after the loop closes the last group.
        parentsStarts_.push_back(static_cast<quint32>(parents_.size()));
        formerParentsStarts_.push_back(static_cast<quint32>(formerParents_.size()));
        parentsOf(person, parents_, formerParents_);
    }
    parentsStarts_.push_back(static_cast<quint32>(parents_.size()));
    formerParentsStarts_.push_back(static_cast<quint32>(formerParents_.size()));
    parents_.shrink_to_fit();
    formerParents_.shrink_to_fit();
}

Kinship::Marriage Kinship::toldMarriage(PersonId person, PersonId spouse) const {
    const QStringView code = graph_.code(person);
    const QStringView spouseCode = graph_.code(spouse);
    std::optional<PersonId> datesOn;
    // The spouse's side is tried first; when neither code is made from the other's, datesOn stays
    // empty and divorced is false.
    if (marriedInto(spouseCode, code)) {
        datesOn = spouse;
    } else if (marriedInto(code, spouseCode)) {
        datesOn = person;
    }
    const bool divorced =
        datesOn && (factsOf(*datesOn, graph_.indexOf(*datesOn)).flags & kDivorced) != 0;
    return {spouse, divorced, datesOn};
}

void Kinship::linkMarriages(const std::vector<PersonId>& persons) {
    // Each link tells the marriage to both sides, in the order the persons come; a person's
    // marriages keep the order they were first told in.
    struct Told {
        qint32 person;
        Marriage marriage;
    };
    std::vector<Told> told;
    for (size_t index = 0; index < persons.size(); ++index) {
        const PersonId person = persons[index];
        graph_.forEachCouple(person, [&](const FamilyGraph::Couple& couple) {
            const Marriage marriage = toldMarriage(person, couple.spouse);
            // Each link is told twice: to the person at index, and to the spouse at the spouse's
            // index with the roles swapped.
            told.push_back({static_cast<qint32>(index), marriage});
            told.push_back(
                {graph_.indexOf(couple.spouse), {person, marriage.divorced, marriage.datesOn}});
        });
    }
    // Grouped by person, keeping the order told within each group.
    std::vector<quint32> starts(persons.size() + 1, 0);
    for (const Told& t : told) {
        // A stable counting sort: counts go one slot ahead, a prefix sum turns them into starts,
        // and next holds each group's write cursor. Example: counts 2, 0, 3 give starts 0, 2, 2,
        // 5.
        ++starts[static_cast<size_t>(t.person) + 1];
    }
    for (size_t index = 0; index < persons.size(); ++index) {
        starts[index + 1] += starts[index];
    }
    std::vector<Marriage> grouped(told.size());
    std::vector<quint32> next(starts.begin(), starts.end() - 1);
    for (const Told& t : told) {
        grouped[next[static_cast<size_t>(t.person)]++] = t.marriage;
    }
    // Frees the intermediate buffers before marriages_ is built.
    told = {};
    next = {};
    // The same marriage told by both links, and a link to oneself, count once and not at all.
    marriagesStarts_.reserve(persons.size() + 1);
    for (size_t index = 0; index < persons.size(); ++index) {
        const auto begin = marriages_.size();
        marriagesStarts_.push_back(static_cast<quint32>(begin));
        for (quint32 at = starts[index]; at < starts[index + 1]; ++at) {
            const Marriage& marriage = grouped[at];
            // Only this person's group is searched, so the first telling of a spouse wins and its
            // divorced and datesOn are kept.
            const bool known = std::any_of(
                marriages_.begin() + static_cast<std::ptrdiff_t>(begin), marriages_.end(),
                [&marriage](const Marriage& m) { return m.spouse == marriage.spouse; });
            if (marriage.spouse != persons[index] && !known) {
                marriages_.push_back(marriage);
            }
        }
    }
    marriagesStarts_.push_back(static_cast<quint32>(marriages_.size()));
    marriages_.shrink_to_fit();
}

void Kinship::linkChildren(const std::vector<PersonId>& persons) {
    // A child comes under each of its parents in the order of the children's codes.
    childrenStarts_.assign(persons.size() + 1, 0);
    for (PersonId parent : parents_) {
        // Counts how often each person appears as a parent; the slot one ahead, after the prefix
        // sum, gives each parent's start.
        ++childrenStarts_[static_cast<size_t>(graph_.indexOf(parent)) + 1];
    }
    for (size_t index = 0; index < persons.size(); ++index) {
        childrenStarts_[index + 1] += childrenStarts_[index];
    }
    children_.resize(parents_.size());
    std::vector<quint32> next(childrenStarts_.begin(), childrenStarts_.end() - 1);
    // Walking children in index order places each parent's children in code order, once for every
    // time the child names that parent.
    for (size_t child = 0; child < persons.size(); ++child) {
        for (quint32 at = parentsStarts_[child]; at < parentsStarts_[child + 1]; ++at) {
            children_[next[static_cast<size_t>(graph_.indexOf(parents_[at]))]++] = persons[child];
        }
    }
}

Kinship::Facts Kinship::facts(PersonId person) const {
    const qint32 index = graph_.indexOf(person);
    // Someone not in the graph gets the default Facts.
    if (index < 0) {
        return {};
    }
    const StoredFacts stored = factsOf(person, index);
    return {static_cast<family::Sex>(stored.sex),
            (stored.flags & kAdopted) != 0,
            (stored.flags & kDissolved) != 0,
            stored.otherParentSlot,
            static_cast<family::Disclosure>(stored.disclosure),
            (stored.flags & kDied) != 0,
            (stored.flags & kDivorced) != 0,
            text(person, index, kBirth),
            text(person, index, kMarriageDate),
            text(person, index, kAdoptionDate)};
}

std::span<const Kinship::PersonId> Kinship::parents(PersonId person) const {
    if (!linked_) {
        // Both spans come from a Kin held in kin_, whose nodes keep their place as the map grows,
        // so earlier spans stay valid.
        return kinOf(person).parents;
    }
    return group(parents_, parentsStarts_, graph_.indexOf(person));
}

std::span<const Kinship::PersonId> Kinship::children(PersonId person) const {
    if (!linked_) {
        return kinOf(person).children;
    }
    return group(children_, childrenStarts_, graph_.indexOf(person));
}

std::span<const Kinship::Marriage> Kinship::marriages(PersonId person) const {
    if (!linked_) {
        return kinOf(person).marriages;
    }
    return group(marriages_, marriagesStarts_, graph_.indexOf(person));
}

std::span<const Kinship::PersonId> Kinship::formerParents(PersonId person) const {
    if (!linked_) {
        return kinOf(person).formerParents;
    }
    return group(formerParents_, formerParentsStarts_, graph_.indexOf(person));
}

std::vector<Kinship::PersonId> Kinship::linkersOf(PersonId person) const {
    std::vector<PersonId> found;
    const auto note = [&found](PersonId linker) {
        if (std::find(found.begin(), found.end(), linker) == found.end()) {
            found.push_back(linker);
        }
    };
    // Those the person links to who link back, and those the graph found linking one way.
    graph_.forEachCouple(person, [&](const FamilyGraph::Couple& couple) {
        graph_.forEachCouple(couple.spouse, [&](const FamilyGraph::Couple& back) {
            if (back.spouse == person) {
                note(couple.spouse);
            }
        });
    });
    // Built once on first need and cached in the mutable member, keyed by the person byCode finds
    // for the problem's code.
    if (!oneWayLinkers_) {
        oneWayLinkers_.emplace();
        for (const FamilyGraph::Problem& problem : graph_.problems()) {
            if (problem.kind != FamilyGraph::ProblemKind::OneWayLink) {
                continue;
            }
            // The link names the first holder of its code, as byCode finds it.
            if (const std::optional<PersonId> linked = graph_.byCode(problem.code)) {
                (*oneWayLinkers_)[*linked].push_back(problem.person);
            }
        }
    }
    // value gives an empty vector for a person no one-way link names.
    for (const PersonId linker : oneWayLinkers_->value(person)) {
        note(linker);
    }
    return found;
}

const Kinship::Kin& Kinship::kinOf(PersonId person) const {
    const auto known = kin_.find(person);
    if (known != kin_.end()) {
        return known->second;
    }
    Kin kin;
    // Someone not in the graph is cached with empty kin.
    if (!graph_.contains(person)) {
        return kin_.emplace(person, std::move(kin)).first->second;
    }
    parentsOf(person, kin.parents, kin.formerParents);
    const std::vector<PersonId> linkers = linkersOf(person);

    // The children: of the person's own, and of those linked to her, the ones whose parents
    // name her, in code order, as often as they name her.
    std::vector<PersonId> candidates = graph_.children(person);
    for (const PersonId linker : linkers) {
        const std::vector<PersonId> theirs = graph_.children(linker);
        candidates.insert(candidates.end(), theirs.begin(), theirs.end());
    }
    std::vector<std::pair<qint32, PersonId>> ordered;
    ordered.reserve(candidates.size());
    for (const PersonId child : candidates) {
        ordered.emplace_back(graph_.indexOf(child), child);
    }
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    std::vector<PersonId> parents;
    std::vector<PersonId> former;
    for (const auto& [index, child] : ordered) {
        parents.clear();
        // Each candidate's parents are worked out by the rule linkParents uses, so a child is kept
        // exactly as often as the tables would list it under this person.
        parentsOf(child, parents, former);
        for (const PersonId parent : parents) {
            if (parent == person) {
                kin.children.push_back(child);
            }
        }
    }

    // The marriages, in the order every person's links in code order would tell them: by
    // the teller's place, then the link's; the same spouse once, oneself never.
    struct Told {
        qint32 teller;
        int link;
        Marriage marriage;
    };
    std::vector<Told> told;
    const qint32 own = graph_.indexOf(person);
    int link = 0;
    // The person's own links are told at her own index, and each linker's link back at the
    // linker's index and that link's position, so sorting by both repeats the order linkMarriages
    // builds.
    graph_.forEachCouple(person, [&](const FamilyGraph::Couple& couple) {
        told.push_back({own, link++, toldMarriage(person, couple.spouse)});
    });
    for (const PersonId linker : linkers) {
        if (linker == person) {
            continue;
        }
        link = 0;
        graph_.forEachCouple(linker, [&](const FamilyGraph::Couple& couple) {
            if (couple.spouse == person) {
                const Marriage marriage = toldMarriage(linker, person);
                told.push_back(
                    {graph_.indexOf(linker), link, {linker, marriage.divorced, marriage.datesOn}});
            }
            ++link;
        });
    }
    std::sort(told.begin(), told.end(), [](const Told& a, const Told& b) {
        return a.teller != b.teller ? a.teller < b.teller : a.link < b.link;
    });
    for (const Told& t : told) {
        const bool known =
            std::any_of(kin.marriages.begin(), kin.marriages.end(),
                        [&t](const Marriage& m) { return m.spouse == t.marriage.spouse; });
        if (t.marriage.spouse != person && !known) {
            kin.marriages.push_back(t.marriage);
        }
    }
    // The reference returned stays valid as kin_ grows, since the map's nodes do not move.
    return kin_.emplace(person, std::move(kin)).first->second;
}

bool Kinship::adoptionReaches(PersonId adoptee, PersonId child) const {
    // != true counts an unknown order as reaching: only a child born surely before the adoption
    // stays out.
    return isBefore(facts(child).birth, facts(adoptee).adoptionDate) != true;
}

std::optional<Kinship::Marriage> Kinship::marriageOf(PersonId person, PersonId spouse) const {
    for (const Marriage& marriage : marriages(person)) {
        if (marriage.spouse == spouse) {
            return marriage;
        }
    }
    return std::nullopt;
}

QStringView Kinship::marriageDate(const Marriage& marriage) const {
    // The date is the marriage date on the row that holds it; empty when no row does.
    return marriage.datesOn ? facts(*marriage.datesOn).marriageDate : QStringView();
}

std::optional<bool> Kinship::isMarriedEarlier(const Marriage& a, const Marriage& b) const {
    return isBefore(marriageDate(a), marriageDate(b));
}

std::vector<Kinship::PersonId> Kinship::siblings(PersonId person) const {
    std::vector<PersonId> found;
    // Children of either parent count, so half-siblings are included, each once, in order of the
    // parents and then of their children.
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
    return isBefore(facts(a).birth, facts(b).birth);
}

std::optional<bool> Kinship::isElderSibling(PersonId a, PersonId b) const {
    // Birth dates decide first; the child numbering is used only when they do not.
    if (const std::optional<bool> byDates = isBornEarlier(a, b)) {
        return byDates;
    }
    // A spouse's family is numbered from the spouse, whatever the ages of her siblings.
    const std::optional<PersonId> parent = graph_.parent(a);
    // Both must hang under the same parent, and neither may be a spouse, whose place in the graph
    // does not follow age.
    if (!parent || graph_.parent(b) != parent || graph_.kind(a) == FamilyGraph::Kind::Spouse ||
        graph_.kind(b) == FamilyGraph::Kind::Spouse) {
        return std::nullopt;
    }
    const std::vector<PersonId> children = graph_.children(*parent);
    const auto at = [&children](PersonId child) {
        return std::find(children.begin(), children.end(), child) - children.begin();
    };
    // The order among the parent's children in the graph stands for the child numbers.
    return at(a) < at(b);
}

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
    return std::pair{date.earliestDay(), date.latestDay()};
}

// Whether the date `a` is surely before `b`, surely after, or neither tells.
std::optional<bool> isBefore(QStringView a, QStringView b) {
    const auto first = exactDays(a);
    const auto second = exactDays(b);
    if (!first || !second) {
        return std::nullopt;
    }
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
    readFacts(persons, facts);
    link(persons);
}

Kinship::Kinship(const FamilyGraph& graph) : graph_(graph), textsInRows_(true) {
    const std::vector<PersonId> persons = graph.personsInCodeOrder();
    readFactsFromRows(persons);
    link(persons);
}

void Kinship::link(const std::vector<PersonId>& persons) {
    linkParents(persons);
    linkMarriages(persons);
    linkChildren(persons);
}

Kinship::StoredFacts Kinship::store(family::Sex sex, family::Disclosure disclosure,
                                    int otherParentSlot, bool adopted, QStringView death,
                                    QStringView divorceDate, QStringView dissolutionDate) {
    // A dissolution tells of an adoption, whether or not the adoption is marked.
    const bool dissolved = !dissolutionDate.trimmed().isEmpty();
    const quint8 flags = (adopted ? kAdopted : 0) | (dissolved ? kDissolved : 0) |
                         (family::saysDied(death) ? kDied : 0) |
                         (divorceDate.trimmed().isEmpty() ? 0 : kDivorced);
    return {static_cast<quint8>(sex), static_cast<quint8>(disclosure),
            static_cast<quint8>(otherParentSlot), flags};
}

void Kinship::readFacts(const std::vector<PersonId>& persons, const family::FactsLookup& facts) {
    facts_.reserve(persons.size());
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

void Kinship::readFactsFromRows(const std::vector<PersonId>& persons) {
    facts_.reserve(persons.size());
    for (PersonId person : persons) {
        facts_.push_back(storedFacts(person));
    }
}

namespace {
constexpr quint8 kNoPerson = 0xFF;
} // namespace

Kinship::KeptFacts Kinship::keptFacts() const {
    KeptFacts kept;
    const std::vector<PersonId> persons = graph_.personsInCodeOrder();
    if (!textsInRows_ || persons.empty()) {
        return kept;
    }
    const auto [lowest, highest] = std::minmax_element(persons.begin(), persons.end());
    // Rowids far apart would make a table mostly empty: nothing is kept then.
    const quint64 range = static_cast<quint64>(*highest) - static_cast<quint64>(*lowest) + 1;
    if (range > 4 * persons.size() + 1024) {
        return kept;
    }
    kept.first = *lowest;
    kept.facts.assign(static_cast<size_t>(range), StoredFacts{kNoPerson, 0, 0, 0});
    for (size_t index = 0; index < persons.size(); ++index) {
        kept.facts[static_cast<size_t>(persons[index] - kept.first)] = facts_[index];
    }
    return kept;
}

Kinship::Kinship(const FamilyGraph& graph, const KeptFacts& kept, const QSet<PersonId>& reread)
    : graph_(graph), textsInRows_(true) {
    const std::vector<PersonId> persons = graph.personsInCodeOrder();
    facts_.reserve(persons.size());
    for (PersonId person : persons) {
        const quint64 offset = static_cast<quint64>(person) - static_cast<quint64>(kept.first);
        if (offset < kept.facts.size() && kept.facts[offset].sex != kNoPerson &&
            !reread.contains(person)) {
            facts_.push_back(kept.facts[offset]);
        } else {
            facts_.push_back(storedFacts(person));
        }
    }
    link(persons);
}

QStringView Kinship::text(PersonId person, qint32 index, Text which) const {
    if (textsInRows_) {
        static constexpr std::array<Column, kTextsPerPerson> kColumns = {
            Column::Birth, Column::MarriageDate, Column::AdoptionDate};
        return graph_.row(person).text(kColumns[which]);
    }
    const auto at = static_cast<size_t>(index) * kTextsPerPerson + which;
    return QStringView(texts_).mid(textStarts_[at], textStarts_[at + 1] - textStarts_[at]);
}

void Kinship::linkParents(const std::vector<PersonId>& persons) {
    parentsStarts_.reserve(persons.size() + 1);
    formerParentsStarts_.reserve(persons.size() + 1);
    for (size_t index = 0; index < persons.size(); ++index) {
        parentsStarts_.push_back(static_cast<quint32>(parents_.size()));
        formerParentsStarts_.push_back(static_cast<quint32>(formerParents_.size()));
        const std::optional<PersonId> parent = graph_.parent(persons[index]);
        if (!parent) {
            continue;
        }
        std::vector<PersonId>& parents =
            (facts_[index].flags & kDissolved) != 0 ? formerParents_ : parents_;
        parents.push_back(*parent);
        const int slot = facts_[index].otherParentSlot;
        std::optional<PersonId> other;
        std::optional<PersonId> first;
        int couples = 0;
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
            parents.push_back(*other);
        } else if (slot == 0 && couples == 1) {
            parents.push_back(*first);
        }
    }
    parentsStarts_.push_back(static_cast<quint32>(parents_.size()));
    formerParentsStarts_.push_back(static_cast<quint32>(formerParents_.size()));
    parents_.shrink_to_fit();
    formerParents_.shrink_to_fit();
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
        const QStringView code = graph_.code(person);
        graph_.forEachCouple(person, [&](const FamilyGraph::Couple& couple) {
            const qint32 spouse = graph_.indexOf(couple.spouse);
            const QStringView spouseCode = graph_.code(couple.spouse);
            std::optional<PersonId> datesOn;
            if (marriedInto(spouseCode, code)) {
                datesOn = couple.spouse;
            } else if (marriedInto(code, spouseCode)) {
                datesOn = person;
            }
            const bool divorced =
                datesOn &&
                (facts_[static_cast<size_t>(graph_.indexOf(*datesOn))].flags & kDivorced) != 0;
            told.push_back({static_cast<qint32>(index), {couple.spouse, divorced, datesOn}});
            told.push_back({spouse, {person, divorced, datesOn}});
        });
    }
    // Grouped by person, keeping the order told within each group.
    std::vector<quint32> starts(persons.size() + 1, 0);
    for (const Told& t : told) {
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
    told = {};
    next = {};
    // The same marriage told by both links, and a link to oneself, count once and not at all.
    marriagesStarts_.reserve(persons.size() + 1);
    for (size_t index = 0; index < persons.size(); ++index) {
        const auto begin = marriages_.size();
        marriagesStarts_.push_back(static_cast<quint32>(begin));
        for (quint32 at = starts[index]; at < starts[index + 1]; ++at) {
            const Marriage& marriage = grouped[at];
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
        ++childrenStarts_[static_cast<size_t>(graph_.indexOf(parent)) + 1];
    }
    for (size_t index = 0; index < persons.size(); ++index) {
        childrenStarts_[index + 1] += childrenStarts_[index];
    }
    children_.resize(parents_.size());
    std::vector<quint32> next(childrenStarts_.begin(), childrenStarts_.end() - 1);
    for (size_t child = 0; child < persons.size(); ++child) {
        for (quint32 at = parentsStarts_[child]; at < parentsStarts_[child + 1]; ++at) {
            children_[next[static_cast<size_t>(graph_.indexOf(parents_[at]))]++] = persons[child];
        }
    }
}

Kinship::Facts Kinship::facts(PersonId person) const {
    const qint32 index = graph_.indexOf(person);
    if (index < 0) {
        return {};
    }
    const StoredFacts& stored = facts_[static_cast<size_t>(index)];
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
    return group(parents_, parentsStarts_, graph_.indexOf(person));
}

std::span<const Kinship::PersonId> Kinship::children(PersonId person) const {
    return group(children_, childrenStarts_, graph_.indexOf(person));
}

std::span<const Kinship::Marriage> Kinship::marriages(PersonId person) const {
    return group(marriages_, marriagesStarts_, graph_.indexOf(person));
}

std::span<const Kinship::PersonId> Kinship::formerParents(PersonId person) const {
    return group(formerParents_, formerParentsStarts_, graph_.indexOf(person));
}

bool Kinship::adoptionReaches(PersonId adoptee, PersonId child) const {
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
    return marriage.datesOn ? facts(*marriage.datesOn).marriageDate : QStringView();
}

std::optional<bool> Kinship::isMarriedEarlier(const Marriage& a, const Marriage& b) const {
    return isBefore(marriageDate(a), marriageDate(b));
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
    return isBefore(facts(a).birth, facts(b).birth);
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

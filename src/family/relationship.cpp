#include "family/relationship.h"

#include "family/relationship_terms.h"

#include <QHash>
#include <deque>
#include <span>

namespace family {

namespace {

using PersonId = FamilyGraph::PersonId;

constexpr int kBloodDegrees = 6;
constexpr int kInLawDegrees = 3;
// Far enough for any family kept in codes of two digits a generation.
constexpr int kSearchGenerations = 60;

const KinTerm kSelf{QStringLiteral("本人"), QStringLiteral("ほんにん")};
const KinTerm kDistant{QStringLiteral("遠縁"), QStringLiteral("とおえん")};

// The shortest line of descent joining two persons: `up` generations from the first to the
// nearest common ancestor, `down` from there to the second, and everyone on it in order.
struct BloodLine {
    int up = 0;
    int down = 0;
    std::vector<PersonId> persons;

    int degree() const { return up + down; }
    // Where the person at `index` stands, as (up, down) from the first.
    std::pair<int, int> placeOf(size_t index) const {
        const auto at = static_cast<int>(index);
        return at <= up ? std::pair{at, 0} : std::pair{up, at - up};
    }
};

// Every ancestor of a person with the number of generations to it and the person one
// generation nearer, nearest first.
struct Ancestry {
    QHash<PersonId, std::pair<int, PersonId>> reached;
    std::vector<PersonId> order;
};

Ancestry ancestryOf(const Kinship& kinship, PersonId person) {
    Ancestry ancestry;
    ancestry.reached.insert(person, {0, person});
    ancestry.order.push_back(person);
    for (size_t next = 0; next < ancestry.order.size(); ++next) {
        const PersonId current = ancestry.order[next];
        const int generations = ancestry.reached.value(current).first;
        if (generations >= kSearchGenerations) {
            continue;
        }
        for (PersonId parent : kinship.parents(current)) {
            if (!ancestry.reached.contains(parent)) {
                ancestry.reached.insert(parent, {generations + 1, current});
                ancestry.order.push_back(parent);
            }
        }
    }
    return ancestry;
}

std::optional<BloodLine> bloodLine(const Kinship& kinship, PersonId from, PersonId to) {
    const Ancestry fromSide = ancestryOf(kinship, from);
    const Ancestry toSide = ancestryOf(kinship, to);
    std::optional<PersonId> nearest;
    int fewest = 0;
    for (PersonId ancestor : fromSide.order) {
        const auto found = toSide.reached.constFind(ancestor);
        if (found == toSide.reached.cend()) {
            continue;
        }
        const int steps = fromSide.reached.value(ancestor).first + found->first;
        if (!nearest || steps < fewest) {
            nearest = ancestor;
            fewest = steps;
        }
    }
    if (!nearest) {
        return std::nullopt;
    }
    BloodLine line;
    line.up = fromSide.reached.value(*nearest).first;
    line.down = toSide.reached.value(*nearest).first;
    for (PersonId at = *nearest; at != from; at = fromSide.reached.value(at).second) {
        line.persons.insert(line.persons.begin(), at);
    }
    line.persons.insert(line.persons.begin(), from);
    for (PersonId at = *nearest; at != to;) {
        at = toSide.reached.value(at).second;
        line.persons.push_back(at);
    }
    return line;
}

// Whether `relative`, standing at (up, down) on the line, is elder than the one of the
// line's first person's own forebears in the relative's generation: a sibling against the
// first person, an uncle against the parent. Between siblings the child numbers may tell
// when the birth dates do not.
Seniority seniorityOf(const Kinship& kinship, const BloodLine& line, int up, int down,
                      PersonId relative) {
    if (down == 0 || up < down) {
        return Seniority::Unknown;
    }
    const PersonId counterpart = line.persons[static_cast<size_t>(up - down)];
    const std::optional<bool> elder = down == 1 ? kinship.isElderSibling(relative, counterpart)
                                                : kinship.isBornEarlier(relative, counterpart);
    if (!elder) {
        return Seniority::Unknown;
    }
    return *elder ? Seniority::Elder : Seniority::Younger;
}

// The term of the person at `index` on a blood line, as a blood relative of the line's
// first person (route Blood) or of one's spouse (route SpouseBlood).
KinTerm termOnLine(const Kinship& kinship, const BloodLine& line, size_t index, KinRoute route) {
    if (index == 0) {
        return kSelf;
    }
    const PersonId person = line.persons[index];
    const auto [up, down] = line.placeOf(index);
    const PersonId first = line.persons.front();
    const bool adoptive =
        route == KinRoute::Blood && ((up == 1 && down == 0 && kinship.facts(first).adopted) ||
                                     (up == 0 && down == 1 && kinship.facts(person).adopted));
    const std::optional<KinTerm> term =
        kinTerm(adoptive ? KinRoute::Adoption : route, up, down, kinship.facts(person).sex,
                seniorityOf(kinship, line, up, down, person));
    return term.value_or(kDistant);
}

KinTerm spouseTerm(const Kinship& kinship, PersonId spouse, bool divorced) {
    return *kinTerm(divorced ? KinRoute::FormerSpouse : KinRoute::Spouse, 0, 0,
                    kinship.facts(spouse).sex, Seniority::Unknown);
}

std::vector<PersonId> currentSpouses(const Kinship& kinship, PersonId person) {
    std::vector<PersonId> spouses;
    for (const Kinship::Marriage& marriage : kinship.marriages(person)) {
        if (!marriage.divorced) {
            spouses.push_back(marriage.spouse);
        }
    }
    return spouses;
}

// The steps of a blood line, each named from the line's first person; `self` heads them
// when the line starts at one's spouse.
std::vector<RelationStep> stepsOf(const Kinship& kinship, const BloodLine& line, KinRoute route,
                                  size_t from) {
    std::vector<RelationStep> steps;
    for (size_t index = from; index < line.persons.size(); ++index) {
        steps.push_back({line.persons[index], termOnLine(kinship, line, index, route).term});
    }
    return steps;
}

Relationship bloodRelationship(const Kinship& kinship, const BloodLine& line) {
    Relationship result;
    const KinTerm term = line.degree() <= kBloodDegrees
                             ? termOnLine(kinship, line, line.persons.size() - 1, KinRoute::Blood)
                             : kDistant;
    result.kind = line.degree() <= kBloodDegrees ? RelationKind::Blood : RelationKind::None;
    result.degree = line.degree();
    result.term = term.term;
    result.reading = term.reading;
    result.path = stepsOf(kinship, line, KinRoute::Blood, 0);
    if (line.degree() > kBloodDegrees) {
        result.path.back().term = term.term;
    }
    return result;
}

Relationship finish(RelationKind kind, std::optional<int> degree, const KinTerm& term,
                    std::vector<RelationStep> path) {
    Relationship result;
    result.kind = kind;
    result.degree = degree;
    result.term = term.term;
    result.reading = term.reading;
    result.path = std::move(path);
    return result;
}

// A blood relative of one's spouse, or the spouse of one's blood relative, within three
// degrees; the nearest, one's spouse's side first.
std::optional<Relationship> inLawRelationship(const Kinship& kinship, PersonId self,
                                              PersonId other) {
    std::optional<Relationship> best;
    const auto consider = [&best](Relationship candidate) {
        if (!best || *candidate.degree < *best->degree) {
            best = std::move(candidate);
        }
    };
    for (PersonId spouse : currentSpouses(kinship, self)) {
        const std::optional<BloodLine> line = bloodLine(kinship, spouse, other);
        if (!line || line->degree() == 0 || line->degree() > kInLawDegrees) {
            continue;
        }
        std::vector<RelationStep> path{{self, kSelf.term},
                                       {spouse, spouseTerm(kinship, spouse, false).term}};
        const std::vector<RelationStep> rest = stepsOf(kinship, *line, KinRoute::SpouseBlood, 1);
        path.insert(path.end(), rest.begin(), rest.end());
        consider(finish(RelationKind::InLaw, line->degree(),
                        termOnLine(kinship, *line, line->persons.size() - 1, KinRoute::SpouseBlood),
                        std::move(path)));
    }
    for (PersonId relative : currentSpouses(kinship, other)) {
        const std::optional<BloodLine> line = bloodLine(kinship, self, relative);
        if (!line || line->degree() == 0 || line->degree() > kInLawDegrees) {
            continue;
        }
        const std::optional<KinTerm> term =
            kinTerm(KinRoute::BloodSpouse, line->up, line->down, kinship.facts(other).sex,
                    seniorityOf(kinship, *line, line->up, line->down, relative));
        std::vector<RelationStep> path = stepsOf(kinship, *line, KinRoute::Blood, 0);
        path.push_back({other, term.value_or(kDistant).term});
        consider(
            finish(RelationKind::InLaw, line->degree(), term.value_or(kDistant), std::move(path)));
    }
    return best;
}

// Kin by marriage on both sides, which the law does not count: the spouse of one's spouse's
// sibling, the parent of one's child's spouse.
std::optional<Relationship> marriageOfMarriage(const Kinship& kinship, PersonId self,
                                               PersonId other) {
    const Sex sex = kinship.facts(other).sex;
    for (PersonId spouse : currentSpouses(kinship, self)) {
        for (PersonId sibling : currentSpouses(kinship, other)) {
            const std::optional<BloodLine> line = bloodLine(kinship, spouse, sibling);
            if (!line || line->up != 1 || line->down != 1) {
                continue;
            }
            const KinTerm term =
                *kinTerm(KinRoute::SpouseBloodSpouse, 1, 1, sex, Seniority::Unknown);
            return finish(RelationKind::None, std::nullopt, term,
                          {{self, kSelf.term},
                           {spouse, spouseTerm(kinship, spouse, false).term},
                           {sibling, termOnLine(kinship, *line, 2, KinRoute::SpouseBlood).term},
                           {other, term.term}});
        }
    }
    for (PersonId child : kinship.children(self)) {
        for (PersonId childSpouse : currentSpouses(kinship, child)) {
            const std::span<const PersonId> parents = kinship.parents(childSpouse);
            if (std::find(parents.begin(), parents.end(), other) == parents.end()) {
                continue;
            }
            const BloodLine toChild{0, 1, {self, child}};
            const KinTerm term =
                *kinTerm(KinRoute::BloodSpouseBlood, 0, 1, sex, Seniority::Unknown, 1, 0);
            const std::optional<KinTerm> childSpouseTerm = kinTerm(
                KinRoute::BloodSpouse, 0, 1, kinship.facts(childSpouse).sex, Seniority::Unknown);
            return finish(RelationKind::None, std::nullopt, term,
                          {{self, kSelf.term},
                           {child, termOnLine(kinship, toChild, 1, KinRoute::Blood).term},
                           {childSpouse, childSpouseTerm->term},
                           {other, term.term}});
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<FamilyGraph::PersonId> relationBase(const FamilyGraph& graph,
                                                  QStringView chosenCode) {
    return relationBase(graph, chosenCode.isEmpty() ? std::nullopt : graph.byCode(chosenCode));
}

std::optional<FamilyGraph::PersonId> relationBase(const FamilyGraph& graph,
                                                  std::optional<FamilyGraph::PersonId> chosen) {
    if (chosen && graph.contains(*chosen)) {
        return chosen;
    }
    for (FamilyGraph::PersonId person : graph.personsInCodeOrder()) {
        if (graph.kind(person) == FamilyGraph::Kind::MainLineage && !graph.parent(person)) {
            return person;
        }
    }
    return std::nullopt;
}

QString kindName(RelationKind kind) {
    switch (kind) {
    case RelationKind::Self:
        return QStringLiteral("本人");
    case RelationKind::Blood:
        return QStringLiteral("血族");
    case RelationKind::InLaw:
        return QStringLiteral("姻族");
    case RelationKind::Spouse:
        return QStringLiteral("配偶者");
    case RelationKind::None:
        break;
    }
    return QStringLiteral("親族外");
}

QString Relationship::pathText() const {
    QStringList terms;
    for (const RelationStep& step : path) {
        terms.append(step.term);
    }
    return terms.join(QStringLiteral(" → "));
}

Relationship relationship(const Kinship& kinship, FamilyGraph::PersonId self,
                          FamilyGraph::PersonId other) {
    if (self == other) {
        return finish(RelationKind::Self, std::nullopt, kSelf, {{self, kSelf.term}});
    }
    for (const Kinship::Marriage& marriage : kinship.marriages(self)) {
        if (marriage.spouse == other) {
            // A divorce ends the marriage and every in-law tie that came with it.
            const KinTerm term = spouseTerm(kinship, other, marriage.divorced);
            return finish(marriage.divorced ? RelationKind::None : RelationKind::Spouse,
                          std::nullopt, term, {{self, kSelf.term}, {other, term.term}});
        }
    }
    const std::optional<BloodLine> line = bloodLine(kinship, self, other);
    if (line && line->degree() <= kBloodDegrees) {
        return bloodRelationship(kinship, *line);
    }
    if (std::optional<Relationship> inLaw = inLawRelationship(kinship, self, other)) {
        return std::move(*inLaw);
    }
    if (line) {
        return bloodRelationship(kinship, *line);
    }
    if (std::optional<Relationship> farther = marriageOfMarriage(kinship, self, other)) {
        return std::move(*farther);
    }
    return {};
}

namespace {

constexpr int kBarredCollateralDegrees = 3;

bool isLineal(const BloodLine& line) {
    return line.degree() > 0 && (line.up == 0 || line.down == 0);
}

// Between an adopted child and the adoptive side's collateral relatives the law allows a
// marriage: the line's first step from the adopted one is the adoption.
bool passesOnlyThroughAdoption(const Kinship& kinship, const BloodLine& line) {
    return (line.up > 0 && kinship.facts(line.persons.front()).adopted) ||
           (line.down > 0 && kinship.facts(line.persons.back()).adopted);
}

std::optional<MarriageBar> bloodBar(const Kinship& kinship, PersonId first, PersonId second) {
    const std::optional<BloodLine> line = bloodLine(kinship, first, second);
    if (!line || line->degree() == 0) {
        return std::nullopt;
    }
    const QString term = termOnLine(kinship, *line, line->persons.size() - 1, KinRoute::Blood).term;
    if (isLineal(*line)) {
        return MarriageBar{MarriageBarKind::LinealBlood, line->degree(), term};
    }
    if (line->degree() <= kBarredCollateralDegrees && !passesOnlyThroughAdoption(kinship, *line)) {
        return MarriageBar{MarriageBarKind::CollateralBlood, line->degree(), term};
    }
    return std::nullopt;
}

// A lineal blood relative of one's spouse, or the spouse of one's lineal blood relative, by
// any marriage but the one between the two, divorced ones included.
std::optional<MarriageBar> inLawBar(const Kinship& kinship, PersonId first, PersonId second) {
    for (const Kinship::Marriage& marriage : kinship.marriages(first)) {
        if (marriage.spouse == second) {
            continue;
        }
        const std::optional<BloodLine> line = bloodLine(kinship, marriage.spouse, second);
        if (line && isLineal(*line)) {
            return MarriageBar{
                MarriageBarKind::LinealInLaw, line->degree(),
                termOnLine(kinship, *line, line->persons.size() - 1, KinRoute::SpouseBlood).term};
        }
    }
    for (const Kinship::Marriage& marriage : kinship.marriages(second)) {
        if (marriage.spouse == first) {
            continue;
        }
        const std::optional<BloodLine> line = bloodLine(kinship, first, marriage.spouse);
        if (line && isLineal(*line)) {
            const std::optional<KinTerm> term =
                kinTerm(KinRoute::BloodSpouse, line->up, line->down, kinship.facts(second).sex,
                        Seniority::Unknown);
            return MarriageBar{MarriageBarKind::LinealInLaw, line->degree(),
                               term.value_or(kDistant).term};
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<MarriageBar> marriageBar(const Kinship& kinship, FamilyGraph::PersonId first,
                                       FamilyGraph::PersonId second) {
    if (first == second) {
        return std::nullopt;
    }
    if (std::optional<MarriageBar> blood = bloodBar(kinship, first, second)) {
        return blood;
    }
    return inLawBar(kinship, first, second);
}

QString barKindName(MarriageBarKind kind) {
    switch (kind) {
    case MarriageBarKind::LinealBlood:
        return QStringLiteral("直系血族");
    case MarriageBarKind::CollateralBlood:
        return QStringLiteral("三親等内の傍系血族");
    case MarriageBarKind::LinealInLaw:
        break;
    }
    return QStringLiteral("直系姻族");
}

} // namespace family

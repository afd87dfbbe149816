#include "family/relationship.h"

#include "family/relationship_terms.h"

#include <QHash>
#include <QSet>
#include <algorithm>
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

// Every ancestor of a person, nearest first, each with the number of generations to it and the
// reach one generation nearer. An adopted person's child born before the adoption is not the
// adopters' kin: the way up from that child stops at the adopted parent. So one person may be
// reached twice, first where the way stops and again where it goes on.
struct Ancestry {
    struct Reach {
        PersonId person;
        int generations;
        qint32 nearer; // the reach one generation nearer; -1 for the person asked about
    };
    std::vector<Reach> reaches;
    QHash<PersonId, qint32> nearest; // each ancestor's first reach

    // The persons from the reach back to the person asked about.
    std::vector<PersonId> wayBack(qint32 reach) const {
        std::vector<PersonId> way;
        for (; reach >= 0; reach = reaches[static_cast<size_t>(reach)].nearer) {
            way.push_back(reaches[static_cast<size_t>(reach)].person);
        }
        return way;
    }
};

// Whether the way up from `child` goes on above `person`, its parent.
bool goesOnAbove(const Kinship& kinship, PersonId person, PersonId child) {
    return !kinship.facts(person).adopted || kinship.adoptionReaches(person, child);
}

Ancestry ancestryOf(const Kinship& kinship, PersonId person) {
    Ancestry ancestry;
    ancestry.reaches.push_back({person, 0, -1});
    ancestry.nearest.insert(person, 0);
    QSet<PersonId> goneOn{person}; // reached where the way up goes on
    for (size_t next = 0; next < ancestry.reaches.size(); ++next) {
        const Ancestry::Reach current = ancestry.reaches[next];
        if (current.generations >= kSearchGenerations ||
            (current.nearer >= 0 &&
             !goesOnAbove(kinship, current.person,
                          ancestry.reaches[static_cast<size_t>(current.nearer)].person))) {
            continue;
        }
        for (PersonId parent : kinship.parents(current.person)) {
            const bool goesOn = goesOnAbove(kinship, parent, current.person);
            if (goneOn.contains(parent) || (!goesOn && ancestry.nearest.contains(parent))) {
                continue;
            }
            const auto reach = static_cast<qint32>(ancestry.reaches.size());
            ancestry.reaches.push_back(
                {parent, current.generations + 1, static_cast<qint32>(next)});
            if (!ancestry.nearest.contains(parent)) {
                ancestry.nearest.insert(parent, reach);
            }
            if (goesOn) {
                goneOn.insert(parent);
            }
        }
    }
    return ancestry;
}

std::optional<BloodLine> bloodLine(const Kinship& kinship, PersonId from, PersonId to) {
    const Ancestry fromSide = ancestryOf(kinship, from);
    const Ancestry toSide = ancestryOf(kinship, to);
    std::optional<std::pair<qint32, qint32>> nearest; // the reaches of the common ancestor
    int fewest = 0;
    for (const Ancestry::Reach& reach : fromSide.reaches) {
        const auto found = toSide.nearest.constFind(reach.person);
        if (found == toSide.nearest.cend()) {
            continue;
        }
        const int steps =
            reach.generations + toSide.reaches[static_cast<size_t>(*found)].generations;
        if (!nearest || steps < fewest) {
            nearest = {fromSide.nearest.value(reach.person), *found};
            fewest = steps;
        }
    }
    if (!nearest) {
        return std::nullopt;
    }
    BloodLine line;
    line.up = fromSide.reaches[static_cast<size_t>(nearest->first)].generations;
    line.down = toSide.reaches[static_cast<size_t>(nearest->second)].generations;
    line.persons = fromSide.wayBack(nearest->first);
    std::reverse(line.persons.begin(), line.persons.end());
    const std::vector<PersonId> down = toSide.wayBack(nearest->second);
    line.persons.insert(line.persons.end(), down.begin() + 1, down.end());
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

// The spouse of one's spouse's sibling: 相婿 when the two spouses are sisters and the two
// married to them husbands, 相嫁 when they are brothers and wives; any other such pair is
// named by the way from one to the other ("夫の姉の夫").
KinTerm spouseSiblingSpouseTerm(const Kinship& kinship, PersonId self, PersonId spouse,
                                const BloodLine& spouseToSibling, PersonId other) {
    const Sex selfSex = kinship.facts(self).sex;
    const Sex otherSex = kinship.facts(other).sex;
    const Sex spouseSex = kinship.facts(spouse).sex;
    const Sex siblingSex = kinship.facts(spouseToSibling.persons.back()).sex;
    for (const Sex married : {Sex::Male, Sex::Female}) {
        const Sex joining = married == Sex::Male ? Sex::Female : Sex::Male;
        if (spouseSex == joining && siblingSex == joining && selfSex != joining &&
            otherSex != joining) {
            return *kinTerm(KinRoute::SpouseBloodSpouse, 1, 1, married, Seniority::Unknown);
        }
    }
    const KinTerm first = spouseTerm(kinship, spouse, false);
    const KinTerm second = termOnLine(kinship, spouseToSibling, 2, KinRoute::Blood);
    const KinTerm third = spouseTerm(kinship, other, false);
    const QString of = QStringLiteral("の");
    return {first.term + of + second.term + of + third.term,
            first.reading + of + second.reading + of + third.reading};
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
            const KinTerm term = spouseSiblingSpouseTerm(kinship, self, spouse, *line, other);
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
    // A dissolved adoption leaves no kin, but the two were parent and child.
    for (const auto& [child, parent, up, down] :
         {std::tuple{self, other, 1, 0}, std::tuple{other, self, 0, 1}}) {
        const std::span<const PersonId> former = kinship.formerParents(child);
        if (std::find(former.begin(), former.end(), parent) != former.end()) {
            const KinTerm term = *kinTerm(KinRoute::FormerAdoption, up, down,
                                          kinship.facts(other).sex, Seniority::Unknown);
            return finish(RelationKind::None, std::nullopt, term,
                          {{self, kSelf.term}, {other, term.term}});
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
// any marriage but the one between the two, divorced ones included. The bar falls on the later
// of the two marriages: one the dates show to be later than theirs is passed over, and one
// they do not order counts only when no bar is sure.
std::optional<MarriageBar> inLawBar(const Kinship& kinship, PersonId first, PersonId second) {
    const std::optional<Kinship::Marriage> theirs = kinship.marriageOf(first, second);
    std::optional<MarriageBar> unordered;
    const auto consider = [&](PersonId married, const Kinship::Marriage& other,
                              MarriageBar bar) -> std::optional<MarriageBar> {
        bar.through = std::pair{married, other.spouse};
        if (theirs) {
            bar.throughFirst = kinship.isMarriedEarlier(other, *theirs);
        }
        if (bar.throughFirst == true || !theirs) {
            return bar;
        }
        if (!bar.throughFirst.has_value() && !unordered) {
            unordered = std::move(bar);
        }
        return std::nullopt;
    };
    for (const Kinship::Marriage& marriage : kinship.marriages(first)) {
        if (marriage.spouse == second) {
            continue;
        }
        const std::optional<BloodLine> line = bloodLine(kinship, marriage.spouse, second);
        if (line && isLineal(*line)) {
            if (auto bar = consider(
                    first, marriage,
                    {MarriageBarKind::LinealInLaw, line->degree(),
                     termOnLine(kinship, *line, line->persons.size() - 1, KinRoute::SpouseBlood)
                         .term})) {
                return bar;
            }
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
            if (auto bar = consider(
                    second, marriage,
                    {MarriageBarKind::LinealInLaw, line->degree(), term.value_or(kDistant).term})) {
                return bar;
            }
        }
    }
    return unordered;
}

// A person's places on the adopted child's side of dissolved adoptions: the adopted child, the
// spouse, a lineal descendant (one born before the adoption excepted, who never was the
// adopters' kin) and a descendant's spouse.
struct AdopteeSide {
    PersonId adoptee;
    QString side;
    std::optional<Kinship::Marriage> through; // the person's marriage that gives the place
};

std::vector<AdopteeSide> adopteeSides(const Kinship& kinship, PersonId person) {
    std::vector<std::pair<PersonId, std::optional<Kinship::Marriage>>> starts{
        {person, std::nullopt}};
    for (const Kinship::Marriage& marriage : kinship.marriages(person)) {
        starts.emplace_back(marriage.spouse, marriage);
    }
    std::vector<AdopteeSide> sides;
    for (const auto& [start, through] : starts) {
        const Ancestry ancestry = ancestryOf(kinship, start);
        for (const Ancestry::Reach& reach : ancestry.reaches) {
            if (kinship.formerParents(reach.person).empty()) {
                continue;
            }
            const bool own = reach.nearer < 0;
            if (!own &&
                !kinship.adoptionReaches(
                    reach.person, ancestry.reaches[static_cast<size_t>(reach.nearer)].person)) {
                continue;
            }
            QString side = own ? QStringLiteral("養子") : QStringLiteral("養子の直系卑属");
            if (through) {
                side += QStringLiteral("の配偶者");
            }
            sides.push_back({reach.person, side, through});
        }
    }
    return sides;
}

// The Civil Code keeps barring the marriage after 離縁 between the adopted child's side and
// the adopter or the adopter's lineal ascendants. A place on the adopted child's side that
// comes of a marriage the dates show to be later than theirs bars that later marriage.
std::optional<MarriageBar> adoptionBar(const Kinship& kinship, PersonId first, PersonId second) {
    const std::optional<Kinship::Marriage> theirs = kinship.marriageOf(first, second);
    for (const auto& [adopterSide, adopteeSidePerson, secondIsAdoptee] :
         {std::tuple{first, second, true}, std::tuple{second, first, false}}) {
        for (const AdopteeSide& side : adopteeSides(kinship, adopteeSidePerson)) {
            if (side.through &&
                (side.through->spouse == adopterSide ||
                 (theirs && kinship.isMarriedEarlier(*side.through, *theirs) == false))) {
                continue;
            }
            for (PersonId adopter : kinship.formerParents(side.adoptee)) {
                const Ancestry ancestry = ancestryOf(kinship, adopter);
                if (!ancestry.nearest.contains(adopterSide)) {
                    continue;
                }
                const QString adopterSideName = adopterSide == adopter
                                                    ? QStringLiteral("養親")
                                                    : QStringLiteral("養親の直系尊属");
                MarriageBar bar{MarriageBarKind::FormerAdoption, 0,
                                secondIsAdoptee ? side.side : adopterSideName};
                bar.adoptee = side.adoptee;
                bar.firstSide = secondIsAdoptee ? adopterSideName : side.side;
                if (side.through) {
                    bar.through = std::pair{adopteeSidePerson, side.through->spouse};
                    if (theirs) {
                        bar.throughFirst = kinship.isMarriedEarlier(*side.through, *theirs);
                    }
                }
                return bar;
            }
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
    if (std::optional<MarriageBar> inLaw = inLawBar(kinship, first, second)) {
        return inLaw;
    }
    return adoptionBar(kinship, first, second);
}

QString barKindName(MarriageBarKind kind) {
    switch (kind) {
    case MarriageBarKind::LinealBlood:
        return QStringLiteral("直系血族");
    case MarriageBarKind::CollateralBlood:
        return QStringLiteral("三親等内の傍系血族");
    case MarriageBarKind::LinealInLaw:
        return QStringLiteral("直系姻族");
    case MarriageBarKind::FormerAdoption:
        break;
    }
    return QStringLiteral("離縁した養子縁組の当事者");
}

int barArticle(MarriageBarKind kind) {
    switch (kind) {
    case MarriageBarKind::LinealBlood:
    case MarriageBarKind::CollateralBlood:
        return 734;
    case MarriageBarKind::LinealInLaw:
        return 735;
    case MarriageBarKind::FormerAdoption:
        break;
    }
    return 736;
}

} // namespace family

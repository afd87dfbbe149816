/*
 * Finds pairs of persons in a FamilyGraph that may be one person entered twice, and judges a
 * single pair on request. pairsToJudge draws index pairs from name blocks and from two sibling and
 * spouse rules. judgePair rules each pair out or scores it from profile::score plus matches among
 * parents, spouses and children. find keeps the pairs that reach the threshold and sorts them. One
 * Profiles cache, shared by every pair of a call, builds each person's profile at most once.
 */
#include "duplicates/duplicate_candidates.h"

#include "duplicates/name_keys.h"
#include "duplicates/profile.h"
#include "family/person_facts.h"

#include <QDate>
#include <QHash>
#include <algorithm>
#include <optional>

namespace duplicates {

namespace {

using PersonId = FamilyGraph::PersonId;

using duplicates::profile::Match;
using duplicates::profile::Profile;

// The profile is built with sex Unknown; sex and identifier are filled in only while it is still
// compared, and a placeholder is never compared whatever its names say.
Profile profileOf(const FamilyGraph& graph, PersonId person) {
    const Records::RowView row = graph.row(person);
    Profile profile = profile::of(row.text(Column::Surname), row.text(Column::FormerName),
                                  row.text(Column::GivenName), row.text(Column::SurnameReading),
                                  row.text(Column::GivenNameReading), row.text(Column::Birth),
                                  row.text(Column::Death), family::Sex::Unknown);
    profile.compared = profile.compared && graph.kind(person) != FamilyGraph::Kind::Placeholder;
    if (profile.compared) {
        profile.sex = family::factsFromRow(row).sex;
        profile.uid = row.text(Column::PersonUid).toString();
    }
    return profile;
}

// Profiles by the graph's index of each person.
class Profiles {
public:
    explicit Profiles(const FamilyGraph& graph) : graph_(graph) {}
    // A person without a graph index gets the default empty_ profile. The vector is sized to the
    // person count only on first use and never resized after, so a reference returned earlier
    // stays valid while later slots are filled lazily.
    const Profile& of(PersonId person) {
        const qint32 index = graph_.indexOf(person);
        if (index < 0) {
            return empty_;
        }
        if (profiles_.empty()) {
            profiles_.resize(static_cast<size_t>(graph_.personCount()));
        }
        std::optional<Profile>& profile = profiles_[static_cast<size_t>(index)];
        if (!profile) {
            profile = profileOf(graph_, person);
        }
        return *profile;
    }

private:
    const FamilyGraph& graph_;
    std::vector<std::optional<Profile>> profiles_;
    Profile empty_;
};

// The parents the rows name: the person the code hangs under, and that person's spouse who
// is the other parent (by the child's slot, or the only spouse).
std::vector<PersonId> parentsOf(const FamilyGraph& graph, PersonId person) {
    std::vector<PersonId> parents;
    const std::optional<PersonId> parent = graph.parent(person);
    if (!parent) {
        return parents;
    }
    parents.push_back(*parent);
    const std::vector<FamilyGraph::Couple> couples = graph.couples(*parent);
    // With slot 0 and exactly one couple, that spouse is taken; otherwise only couples whose slot
    // equals the child's otherParentSlot count. For example, slot 2 with couples in slots 1 and 2
    // gives the graph parent and the spouse in slot 2.
    const int slot = family::factsFromRow(graph.row(person)).otherParentSlot;
    for (const FamilyGraph::Couple& couple : couples) {
        if (couple.slot == slot || (slot == 0 && couples.size() == 1)) {
            parents.push_back(couple.spouse);
        }
    }
    return parents;
}

// Whether `forebear` is among the ancestors of `person`, through either parent.
bool isAncestor(const FamilyGraph& graph, PersonId forebear, PersonId person) {
    std::vector<PersonId> frontier = parentsOf(graph, person);
    QSet<PersonId> seen;
    // Depth-first through both parents, using frontier as a stack.
    while (!frontier.empty()) {
        const PersonId next = frontier.back();
        frontier.pop_back();
        if (next == forebear) {
            return true;
        }
        // Once more than 4096 persons are seen, no further parents are expanded. The remaining
        // frontier is still compared with forebear, so the search ends even on a looping or very
        // deep graph, answering false past that point.
        if (seen.contains(next) || seen.size() > 4096) {
            continue;
        }
        seen.insert(next);
        const std::vector<PersonId> parents = parentsOf(graph, next);
        frontier.insert(frontier.end(), parents.begin(), parents.end());
    }
    return false;
}

// Two empty names never match: either the written given name or its reading must be non-empty in a
// and equal in b.
bool sameName(const Profile& a, const Profile& b) {
    return (!a.given.isEmpty() && a.given == b.given) ||
           (!a.givenReading.isEmpty() && a.givenReading == b.givenReading);
}

// The score is 0 and the single reason is why, so find drops the pair while judge can show the
// cause.
Candidate ruledOut(PersonId a, PersonId b, const QString& why) {
    return {a, b, 0, {why}};
}

// The label of a matched relative by sex: 父 or 母 for a parent, 親 when the rows do not say.
QString parentLabel(family::Sex sex) {
    switch (sex) {
    case family::Sex::Male:
        return QStringLiteral("父");
    case family::Sex::Female:
        return QStringLiteral("母");
    case family::Sex::Unknown:
        break;
    }
    return QStringLiteral("親");
}

Candidate judgePair(const FamilyGraph& graph, Profiles& profiles, PersonId a, PersonId b,
                    const QSet<distinct_persons::Pair>& distinct) {
    // The pair is ordered by code, so that a becomes Candidate::first.
    if (graph.code(b) < graph.code(a)) {
        std::swap(a, b);
    }
    const Profile& pa = profiles.of(a);
    const Profile& pb = profiles.of(b);
    // A person paired with himself, or a side that is not compared, is ruled out before any other
    // check.
    if (a == b || !pa.compared || !pb.compared) {
        return ruledOut(a, b, QStringLiteral("比べる名前がない"));
    }
    // The 別人 mark is consulted only when both sides have an identifier.
    if (!pa.uid.isEmpty() && !pb.uid.isEmpty() &&
        distinct.contains(distinct_persons::pairOf(pa.uid, pb.uid))) {
        return ruledOut(a, b, QStringLiteral("別人と記録済み"));
    }
    if (const QString why = profile::ruledOut(pa, pb); !why.isEmpty()) {
        return ruledOut(a, b, why);
    }
    // Link rules come only after the profile rules pass: the two are spouses, or one descends from
    // the other.
    if (const QString apart = linkedApart(graph, a, b); !apart.isEmpty()) {
        return ruledOut(a, b, apart);
    }
    const std::vector<FamilyGraph::Couple> couplesA = graph.couples(a);
    const std::vector<FamilyGraph::Couple> couplesB = graph.couples(b);

    Candidate candidate{a, b, 0, {}};
    QStringList& reasons = candidate.reasons;
    // The score starts from the names and dates; profile::score appends its own reasons.
    int score = profile::score(pa, pb, reasons);

    const std::vector<PersonId> parentsA = parentsOf(graph, a);
    const std::vector<PersonId> parentsB = parentsOf(graph, b);
    // parentNamed means some pair of named parents, one from each side, was compared;
    // parentMatched means one such pair was the same person or shared a given name.
    bool parentNamed = false;
    bool parentMatched = false;
    for (const PersonId parent : parentsA) {
        const Profile& named = profiles.of(parent);
        if (named.given.isEmpty()) {
            continue;
        }
        for (const PersonId other : parentsB) {
            const Profile& otherNamed = profiles.of(other);
            if (otherNamed.given.isEmpty()) {
                continue;
            }
            parentNamed = true;
            if (parent == other || sameName(named, otherNamed)) {
                // The sex comes from a's parent when known, otherwise from b's parent.
                const family::Sex sex =
                    named.sex != family::Sex::Unknown ? named.sex : otherNamed.sex;
                const QString reason = parentLabel(sex) + QStringLiteral("の名一致");
                // Each label counts once. A father or a parent of unknown sex adds 15, a mother
                // adds 10.
                if (!reasons.contains(reason)) {
                    reasons.append(reason);
                    score += sex == family::Sex::Female ? 10 : 15;
                }
                parentMatched = true;
            }
        }
    }
    // Named parents that all differ cost 30. For example, a names score of 60 with a matching
    // father gives 75; with both named parents differing it gives 30, below the default threshold
    // of 65.
    if (parentNamed && !parentMatched) {
        reasons.append(QStringLiteral("親の名が違う"));
        score -= 30;
    }

    // True when someone in ours is the same person as, or shares a given name with, someone in
    // theirs whose written given name is not empty.
    const auto shareNamed = [&](const std::vector<PersonId>& ours,
                                const std::vector<PersonId>& theirs) {
        for (const PersonId one : ours) {
            const Profile& named = profiles.of(one);
            for (const PersonId other : theirs) {
                if ((one == other || sameName(named, profiles.of(other))) &&
                    !profiles.of(other).given.isEmpty()) {
                    return true;
                }
            }
        }
        return false;
    };
    std::vector<PersonId> spousesA;
    std::vector<PersonId> spousesB;
    for (const FamilyGraph::Couple& couple : couplesA) {
        spousesA.push_back(couple.spouse);
    }
    for (const FamilyGraph::Couple& couple : couplesB) {
        spousesB.push_back(couple.spouse);
    }
    if (shareNamed(spousesA, spousesB)) {
        reasons.append(QStringLiteral("配偶者の名一致"));
        score += 15;
    }
    if (shareNamed(graph.children(a), graph.children(b))) {
        reasons.append(QStringLiteral("子の名一致"));
        score += 10;
    }
    // The score is kept within 0 to 100. A pair pushed down to 0 is dropped by find just as a
    // ruled-out pair is.
    candidate.score = std::clamp(score, 0, 100);
    return candidate;
}

// The pairs worth judging, by graph index, each once with the smaller index first.
std::vector<std::pair<qint32, qint32>> pairsToJudge(const FamilyGraph& graph, Profiles& profiles) {
    // A block larger than this is a name so common that comparing all its pairs says nothing
    // the birth years would not already have split; it is compared in year groups instead.
    constexpr qsizetype kLargeBlock = 400;
    // Keys carry a tag, 'n' for written names and 'r' for readings, and join their two parts with
    // the 0x1F separator. This keeps written and read keys apart and stops surname "ab" with given
    // "c" from meeting "a" with "bc".
    QHash<QString, std::vector<qint32>> blocks;
    std::vector<std::pair<qint32, qint32>> pairs;
    // A person is never paired with himself. Repeats are allowed here and removed after all blocks
    // and rules are done.
    const auto addPair = [&pairs](qint32 x, qint32 y) {
        if (x != y) {
            pairs.emplace_back(std::min(x, y), std::max(x, y));
        }
    };
    // Indices are positions in code order, the same order find uses to turn them back into
    // persons.
    const std::vector<PersonId> persons = graph.personsInCodeOrder();
    for (qint32 index = 0; index < static_cast<qint32>(persons.size()); ++index) {
        const PersonId person = persons[static_cast<size_t>(index)];
        const Profile& profile = profiles.of(person);
        if (!profile.compared) {
            continue;
        }
        const QChar separator(0x1F);
        // A person joins the block of his surname and the block of his former name, each combined
        // with his given name.
        for (const QString& surname : {profile.surname, profile.former}) {
            if (!surname.isEmpty()) {
                blocks[QLatin1Char('n') + surname + separator + profile.given].push_back(index);
            }
        }
        if (!profile.surnameReading.isEmpty() && !profile.givenReading.isEmpty()) {
            blocks[QLatin1Char('r') + profile.surnameReading + separator + profile.givenReading]
                .push_back(index);
        }
        // Two children of one parent with one given name.
        const std::vector<PersonId> children = graph.children(person);
        // These rule-made pairs bypass the blocks, so duplicates with differing or missing
        // surnames are still proposed. judgePair applies every rule to them.
        for (size_t i = 0; i < children.size(); ++i) {
            for (size_t j = i + 1; j < children.size(); ++j) {
                if (sameName(profiles.of(children[i]), profiles.of(children[j]))) {
                    addPair(graph.indexOf(children[i]), graph.indexOf(children[j]));
                }
            }
        }
        // One spouse linked twice.
        const std::vector<FamilyGraph::Couple> couples = graph.couples(person);
        for (size_t i = 0; i < couples.size(); ++i) {
            for (size_t j = i + 1; j < couples.size(); ++j) {
                if (sameName(profiles.of(couples[i].spouse), profiles.of(couples[j].spouse))) {
                    addPair(graph.indexOf(couples[i].spouse), graph.indexOf(couples[j].spouse));
                }
            }
        }
    }
    for (const std::vector<qint32>& block : std::as_const(blocks)) {
        if (block.size() < 2) {
            continue;
        }
        // Blocks of up to 400 persons are compared pair by pair, at most 400·399/2 = 79,800 pairs
        // per block.
        if (block.size() <= kLargeBlock) {
            for (size_t i = 0; i < block.size(); ++i) {
                for (size_t j = i + 1; j < block.size(); ++j) {
                    addPair(block[i], block[j]);
                }
            }
            continue;
        }
        // By birth year; a person without a year is compared with everyone of the block.
        QHash<qint64, std::vector<qint32>> byYear;
        std::vector<qint32> undated;
        for (const qint32 index : block) {
            const DayRange& birth = profiles.of(persons[static_cast<size_t>(index)]).birth;
            // Only a birth range that profile::narrow accepts gives a year, taken from the range's
            // first day.
            if (profile::narrow(birth)) {
                byYear[QDate::fromJulianDay(birth.first).year()].push_back(index);
            } else {
                undated.push_back(index);
            }
        }
        // Each year group is paired within itself and with the next year's group, so neighbouring
        // years also meet. For example, births in 1900, 1900, 1901 and 1903 pair the two 1900s
        // with each other and with 1901; 1903 meets none of them.
        for (auto year = byYear.cbegin(); year != byYear.cend(); ++year) {
            const std::vector<qint32>& group = year.value();
            for (size_t i = 0; i < group.size(); ++i) {
                for (size_t j = i + 1; j < group.size(); ++j) {
                    addPair(group[i], group[j]);
                }
                for (const qint32 next : byYear.value(year.key() + 1)) {
                    addPair(group[i], next);
                }
            }
        }
        // A person without a year is paired with every other member of the block.
        for (const qint32 index : undated) {
            for (const qint32 other : block) {
                addPair(index, other);
            }
        }
    }
    // Sorting and unique leave each pair once, even when several blocks or rules produced it.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

} // namespace

QString linkedApart(const FamilyGraph& graph, FamilyGraph::PersonId a, FamilyGraph::PersonId b) {
    // Only a's couples are searched for b as a spouse.
    for (const FamilyGraph::Couple& couple : graph.couples(a)) {
        if (couple.spouse == b) {
            return QStringLiteral("夫婦");
        }
    }
    if (isAncestor(graph, a, b) || isAncestor(graph, b, a)) {
        return QStringLiteral("一方が他方の先祖");
    }
    return {};
}

QString Candidate::reasonText() const {
    // Reasons are joined with 「・」 in the order they were added.
    return reasons.join(QStringLiteral("・"));
}

std::vector<Candidate> find(const FamilyGraph& graph, const QSet<distinct_persons::Pair>& distinct,
                            int threshold) {
    // Profiles and persons are built once for the whole scan; the pair indices point into persons.
    Profiles profiles(graph);
    const std::vector<PersonId> persons = graph.personsInCodeOrder();
    std::vector<Candidate> found;
    for (const auto& [x, y] : pairsToJudge(graph, profiles)) {
        Candidate candidate = judgePair(graph, profiles, persons[static_cast<size_t>(x)],
                                        persons[static_cast<size_t>(y)], distinct);
        // A score of 0 is never kept, even with a threshold of 0, so ruled-out pairs never appear
        // in the result.
        if (candidate.score >= threshold && candidate.score > 0) {
            found.push_back(std::move(candidate));
        }
    }
    // Ties are broken by the first person's code and then the second's.
    std::sort(found.begin(), found.end(), [&graph](const Candidate& l, const Candidate& r) {
        if (l.score != r.score) {
            return l.score > r.score;
        }
        if (graph.code(l.first) != graph.code(r.first)) {
            return graph.code(l.first) < graph.code(r.first);
        }
        return graph.code(l.second) < graph.code(r.second);
    });
    return found;
}

Candidate judge(const FamilyGraph& graph, FamilyGraph::PersonId a, FamilyGraph::PersonId b,
                const QSet<distinct_persons::Pair>& distinct) {
    // Each call uses a fresh Profiles, and the pair skips the blocking step, so any two persons
    // can be judged.
    Profiles profiles(graph);
    return judgePair(graph, profiles, a, b, distinct);
}

} // namespace duplicates

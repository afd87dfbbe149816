#include "family/kinship.h"

#include "store/family_file.h"
#include "store/records.h"
#include "support/generated_family.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace {

using PersonId = FamilyGraph::PersonId;
using family::PersonFacts;

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Facts that differ from person to person in every field, the birth as the row has it, so
// that a fact read for the wrong person shows.
PersonFacts variedFacts(const FamilyGraph& graph, PersonId person) {
    const auto n = static_cast<quint64>(person) * 2654435761u;
    PersonFacts facts;
    facts.sex = static_cast<family::Sex>(n % 3);
    facts.adopted = n % 7 == 0;
    facts.otherParentSlot = static_cast<int>(n % 4);
    facts.birth = graph.row(person).text(Column::Birth).toString();
    facts.death = n % 5 == 0 ? q(" ") : n % 5 == 1 ? q("昭和20年") : QString();
    facts.divorceDate = n % 11 == 0 ? q("1990/4/1") : QString();
    facts.disclosure = static_cast<family::Disclosure>((n >> 3) % 3);
    return facts;
}

// Rows, seed, and whether the rowids are spread far apart and below zero, so that the
// kinship's tables by person meet both ways the graph finds persons.
class KinshipOnGeneratedFamilies : public ::testing::TestWithParam<std::tuple<int, int, bool>> {};

TEST_P(KinshipOnGeneratedFamilies, LinksAgreeBothWaysAndFactsStayWithTheirPerson) {
    const auto [rowCount, seed, spread] = GetParam();
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/GEN.mdb");
    writeGeneratedFamily(path, rowCount, static_cast<quint64>(seed), spread);
    FamilyFile file = FamilyFile::open(path);
    const Records records(file);
    const FamilyGraph graph = FamilyGraph::build(records);
    const auto lookup = [&graph](PersonId person) { return variedFacts(graph, person); };
    const Kinship kinship(graph, lookup);

    const std::vector<PersonId> persons = graph.personsInCodeOrder();
    std::map<PersonId, std::vector<PersonId>> childrenByParent; // in code order
    int secondParents = 0;
    int marriages = 0;
    for (const PersonId person : persons) {
        SCOPED_TRACE(graph.code(person).toString().toStdString());
        ASSERT_TRUE(kinship.contains(person));
        const PersonFacts given = lookup(person);
        const Kinship::Facts kept = kinship.facts(person);
        EXPECT_EQ(kept.sex, given.sex);
        EXPECT_EQ(kept.adopted, given.adopted);
        EXPECT_EQ(kept.otherParentSlot, given.otherParentSlot);
        EXPECT_EQ(kept.disclosure, given.disclosure);
        EXPECT_EQ(kept.died, !given.death.trimmed().isEmpty());
        EXPECT_EQ(kept.divorced, !given.divorceDate.isEmpty());
        EXPECT_EQ(kept.birth.toString(), given.birth);

        // The first parent is the one the code hangs under; the second one of its spouses.
        const std::span<const PersonId> parents = kinship.parents(person);
        ASSERT_LE(parents.size(), 2u);
        EXPECT_EQ(parents.empty() ? std::nullopt : std::optional(parents[0]), graph.parent(person));
        if (parents.size() == 2) {
            const std::vector<FamilyGraph::Couple> couples = graph.couples(parents[0]);
            EXPECT_TRUE(std::any_of(couples.begin(), couples.end(),
                                    [&parents](const auto& c) { return c.spouse == parents[1]; }));
            ++secondParents;
        }
        for (const PersonId parent : parents) {
            childrenByParent[parent].push_back(person);
        }

        // Every link counts once, from both sides, with the same word on divorce.
        std::set<PersonId> expectedSpouses;
        for (const FamilyGraph::Couple& couple : graph.couples(person)) {
            expectedSpouses.insert(couple.spouse);
        }
        std::set<PersonId> spouses;
        for (const Kinship::Marriage& marriage : kinship.marriages(person)) {
            EXPECT_NE(marriage.spouse, person);
            EXPECT_TRUE(spouses.insert(marriage.spouse).second) << "told twice";
            const std::span<const Kinship::Marriage> back = kinship.marriages(marriage.spouse);
            const auto other = std::find_if(back.begin(), back.end(),
                                            [person](const auto& m) { return m.spouse == person; });
            ASSERT_NE(other, back.end());
            EXPECT_EQ(other->divorced, marriage.divorced);
            ++marriages;
        }
        for (const PersonId spouse : expectedSpouses) {
            EXPECT_TRUE(spouse == person || spouses.count(spouse) == 1);
        }
    }
    for (const PersonId person : persons) {
        const std::span<const PersonId> children = kinship.children(person);
        EXPECT_EQ(std::vector<PersonId>(children.begin(), children.end()),
                  childrenByParent[person]);
    }
    EXPECT_GT(secondParents, rowCount / 20);
    EXPECT_GT(marriages, rowCount / 10);

    // A rowid no row has: no person, no links, the facts of nobody.
    const PersonId nobody = *std::max_element(persons.begin(), persons.end()) + 1;
    EXPECT_FALSE(kinship.contains(nobody));
    EXPECT_TRUE(kinship.parents(nobody).empty());
    EXPECT_TRUE(kinship.children(nobody).empty());
    EXPECT_TRUE(kinship.marriages(nobody).empty());
    EXPECT_TRUE(kinship.facts(nobody).birth.isEmpty());
    EXPECT_EQ(kinship.facts(nobody).sex, family::Sex::Unknown);
}

INSTANTIATE_TEST_SUITE_P(Seeds, KinshipOnGeneratedFamilies,
                         ::testing::Values(std::make_tuple(2500, 7, false),
                                           std::make_tuple(2500, 7, true)));

} // namespace

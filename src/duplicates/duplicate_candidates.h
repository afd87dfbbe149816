#pragma once

#include "family/family_graph.h"
#include "store/distinct_persons.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

// Persons entered twice: pairs that are likely one person, each with a score and the reasons
// a user can check (「読み一致・生年一致・父の名一致」).
//
// Pairs are drawn from blocks of persons sharing a folded name (surname or 旧姓 with the given
// name) or a folded reading, and from two rules that catch what names in other hands miss:
// two children of one parent with one given name, and one person linked twice as a spouse.
// Each pair must share its given name (written or read) and its surname (written, read, or
// one's 旧姓 the other's surname). Dates that cannot be one person's, two sexes, a marriage
// between the two, one an ancestor of the other, or a pair marked 別人 rule the pair out.
namespace duplicates {

// The score from which a pair is proposed: names alone (60) are not enough, names with a
// fitting birth year or a parent or spouse of the same name are.
inline constexpr int kDefaultThreshold = 65;

struct Candidate {
    FamilyGraph::PersonId first; // the one whose code comes first
    FamilyGraph::PersonId second;
    int score = 0; // up to 100
    QStringList reasons;

    // "読み一致・生年一致・父の名一致"
    QString reasonText() const;
};

// Every pair scoring at least `threshold`, highest score first (then by the first code and
// the second). `distinct` holds the pairs marked 別人, by identifier.
std::vector<Candidate> find(const FamilyGraph& graph,
                            const QSet<distinct_persons::Pair>& distinct = {},
                            int threshold = kDefaultThreshold);

// Why `a` and `b` cannot be one person whatever their names and dates say: 「一方が他方の先祖」
// or 「夫婦」; empty when the links allow it.
QString linkedApart(const FamilyGraph& graph, FamilyGraph::PersonId a, FamilyGraph::PersonId b);

// The score and reasons of one pair; a score of 0 and the reason it is ruled out (one
// entry) when it is. For the near misses a user asks about, and the tests.
Candidate judge(const FamilyGraph& graph, FamilyGraph::PersonId a, FamilyGraph::PersonId b,
                const QSet<distinct_persons::Pair>& distinct = {});

} // namespace duplicates

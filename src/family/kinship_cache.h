#pragma once

#include "family/family_graph.h"
#include "family/kinship.h"

#include <QSet>
#include <memory>
#include <optional>

// The family graph and kinship of the open rows, built when first asked for, and then kept up
// with the rows by what each commit changed (`follow`). The trees own the one of the open family
// and share it with the windows that name relationships (they ask on every hover): each graph holds
// an index of every row, and a kinship a record of every person.
class KinshipCache {
public:
    // The graph of `records` as they are now.
    const FamilyGraph& graph(const Records& records);
    // The kinship of `records` as they are now, on that graph.
    const Kinship& of(const Records& records);
    // Brings what is held up to the rows as they are now, told what changed since it was built
    // or last followed: the graph follows the persons touched; the kinship is linked again
    // when next asked for, reading again the facts of only the persons changed since.
    void follow(const Records& records, const FamilyChanges& changes);
    // Lets both go: the rows they were read from are going away.
    void clear();

private:
    std::unique_ptr<FamilyGraph> graph_;
    const Records* records_ = nullptr; // the rows of graph_, as read then
    quint64 reading_ = 0;
    std::unique_ptr<Kinship> kinship_; // of graph_, built when first asked for
    // The facts of the last kinship, while the next one is not built, and the persons
    // added or changed since it was.
    std::optional<Kinship::KeptFacts> kept_;
    QSet<FamilyGraph::PersonId> changedSince_;
};

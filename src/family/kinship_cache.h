#pragma once

#include "family/family_graph.h"
#include "family/kinship.h"

#include <memory>

// The family graph and kinship of the open rows, built when first asked for and again only
// after the rows changed. One is shared by the readers of the open family (the windows that
// name relationships ask on every hover): each graph holds an index of every row.
class KinshipCache {
public:
    // The graph of `records` as they are now.
    const FamilyGraph& graph(const Records& records);
    // The kinship of `records` as they are now, on that graph.
    const Kinship& of(const Records& records);
    // Lets both go: the rows they were read from are going away.
    void clear();

private:
    std::unique_ptr<FamilyGraph> graph_;
    std::unique_ptr<Kinship> kinship_; // of graph_, built when first asked for
};

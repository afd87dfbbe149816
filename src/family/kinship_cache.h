#pragma once

#include "family/family_graph.h"
#include "family/kinship.h"

#include <memory>

// The family graph and kinship of the open rows, built when first asked for, and then kept up
// with the rows by what each commit changed (`follow`). The trees own the one of the open family
// and share it with the windows that name relationships (they ask on every hover): a graph holds
// an index of every row, the kinship only the kin of the persons asked about.
class KinshipCache {
public:
    // The graph of `records` as they are now.
    const FamilyGraph& graph(const Records& records);
    // The kinship of `records` as they are now, on that graph.
    const Kinship& of(const Records& records);
    // The same, for a reader who goes on to ask about every person: everyone's kin is linked
    // at once (and kept for the readers after, until the next change).
    const Kinship& ofEveryone(const Records& records);
    // Brings what is held up to the rows as they are now, told what changed since it was built
    // or last followed: the graph follows the persons touched; the kinship, which reads the
    // facts from the rows and works out each person's kin when asked, starts again empty.
    void follow(const Records& records, const FamilyChanges& changes);
    // Lets both go: the rows they were read from are going away.
    void clear();

private:
    std::unique_ptr<FamilyGraph> graph_;
    std::unique_ptr<Kinship> kinship_; // of graph_, made when first asked for
};

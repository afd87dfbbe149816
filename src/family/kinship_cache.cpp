/*
 * Keeps one family graph and at most one kinship built on it. The graph is rebuilt when it no
 * longer matches the rows, and the kinship is dropped whenever the graph is rebuilt or follows
 * changes. Both `of` and `ofEveryone` call `graph` first, so the kinship they return is never
 * older than its graph.
 */
#include "family/kinship_cache.h"

const FamilyGraph& KinshipCache::graph(const Records& records) {
    if (!graph_ || !graph_->isCurrentFor(records)) {
        // The old ones go first: two graphs of a big family at once cost more than the build.
        clear();
        graph_ = std::make_unique<FamilyGraph>(FamilyGraph::build(records));
    }
    return *graph_;
}

const Kinship& KinshipCache::of(const Records& records) {
    const FamilyGraph& current = graph(records);
    if (!kinship_) {
        kinship_ = std::make_unique<Kinship>(current);
    }
    return *kinship_;
}

const Kinship& KinshipCache::ofEveryone(const Records& records) {
    const FamilyGraph& current = graph(records);
    if (!kinship_ || !kinship_->linksEveryone()) {
        // A kinship made by `of` does not link everyone, so it is replaced. The old one is let go
        // before the new one is built.
        kinship_.reset();
        kinship_ = std::make_unique<Kinship>(current, Kinship::LinkEveryone::Now);
    }
    return *kinship_;
}

void KinshipCache::follow(const Records& records, const FamilyChanges& changes) {
    if (!graph_) {
        return;
    }
    if (changes.isEmpty() && graph_->isCurrentFor(records)) {
        return;
    }
    kinship_.reset();
    graph_->follow(records, changes);
}

void KinshipCache::clear() {
    kinship_.reset();
    graph_.reset();
}

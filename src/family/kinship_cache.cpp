#include "family/kinship_cache.h"

const Kinship& KinshipCache::of(const Records& records) {
    if (!graph_ || !graph_->isCurrentFor(records)) {
        kinship_.reset();
        graph_ = std::make_unique<FamilyGraph>(FamilyGraph::build(records));
        kinship_ = std::make_unique<Kinship>(*graph_, family::factsFromRows(*graph_));
    }
    return *kinship_;
}

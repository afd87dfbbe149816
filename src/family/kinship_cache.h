#pragma once

#include "family/family_graph.h"
#include "family/kinship.h"

#include <memory>

// The family graph and kinship of the open rows, built when first asked for and again only
// after the rows changed: the windows that name relationships ask on every hover.
class KinshipCache {
public:
    // The kinship of `records` as they are now.
    const Kinship& of(const Records& records);

private:
    std::unique_ptr<FamilyGraph> graph_;
    std::unique_ptr<Kinship> kinship_;
};

#include "family/kinship_cache.h"

const FamilyGraph& KinshipCache::graph(const Records& records) {
    if (!graph_ || !graph_->isCurrentFor(records)) {
        // The old ones go first: two graphs of a big family at once cost more than the build.
        clear();
        graph_ = std::make_unique<FamilyGraph>(FamilyGraph::build(records));
        records_ = &records;
        reading_ = records.reading();
    }
    return *graph_;
}

const Kinship& KinshipCache::of(const Records& records) {
    const FamilyGraph& current = graph(records);
    if (!kinship_) {
        kinship_ = kept_ ? std::make_unique<Kinship>(current, *kept_, changedSince_)
                         : std::make_unique<Kinship>(current);
        kept_.reset();
        changedSince_.clear();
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
    // Rows read again may hold anything under the same rowids: then every fact is read again.
    if (changes.wholeFamily || &records != records_ || records.reading() != reading_) {
        kept_.reset();
        changedSince_.clear();
    } else {
        if (kinship_) {
            kept_ = kinship_->keptFacts();
        }
        if (kept_) {
            changedSince_.unite(
                QSet<FamilyGraph::PersonId>(changes.added.begin(), changes.added.end()));
            for (auto it = changes.changed.constBegin(); it != changes.changed.constEnd(); ++it) {
                changedSince_.insert(it.key());
            }
        }
    }
    kinship_.reset();
    graph_->follow(records, changes);
    records_ = &records;
    reading_ = records.reading();
}

void KinshipCache::clear() {
    kinship_.reset();
    kept_.reset();
    changedSince_.clear();
    graph_.reset();
}

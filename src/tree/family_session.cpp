#include "tree/family_session.h"

#include "store/change_history.h"
#include "store/records.h"

#include <limits>

namespace {

// Rows read and folded per turn of the event loop while idle: a few milliseconds, so that the
// window answers the user at once meanwhile.
constexpr qsizetype kIndexSlice = 1000;

} // namespace

FamilySession::FamilySession(QObject* parent) : QObject(parent) {
    indexing_.setInterval(0);
    connect(&indexing_, &QTimer::timeout, this, &FamilySession::indexSlice);
}

FamilySession::~FamilySession() {
    letGo();
}

Records* FamilySession::records() const {
    return family_ ? &family_->records() : nullptr;
}

ChangeHistory* FamilySession::history() const {
    return family_ ? &family_->history() : nullptr;
}

void FamilySession::open(const QString& path, const ProgressStep& progress) {
    if (family_) {
        Q_EMIT rowsReplaced(nullptr);
        letGo();
    }
    family_ = std::make_unique<OpenFamily>(path, progress);
    path_ = path;
    Q_EMIT rowsReplaced(&family_->records());
    startIndexing();
}

void FamilySession::reopen(const ProgressStep& progress) {
    Q_EMIT rowsReplaced(nullptr);
    letGo();
    family_ = std::make_unique<OpenFamily>(path_, progress);
    Q_EMIT rowsReplaced(&family_->records());
    FamilyChanges everything;
    everything.wholeFamily = true;
    followIndexes(everything);
    Q_EMIT changed(everything);
}

void FamilySession::close(const std::function<void(OpenFamily&)>& lastWrites) {
    if (!family_ || closing_) {
        return;
    }
    closing_ = true;
    Q_EMIT closing(family_->records());
    Q_EMIT rowsReplaced(nullptr);
    // The indexes go first: they read the rows the last writes change.
    kinship_.clear();
    search_.reset();
    if (lastWrites) {
        lastWrites(*family_);
    }
    letGo();
    closing_ = false;
}

void FamilySession::letGo() {
    indexing_.stop();
    kinship_.clear();
    search_.reset();
    family_.reset();
}

void FamilySession::startIndexing() {
    search_.reset();
    search_.emplace(PersonSearch::start(family_->records()));
    indexing_.start();
}

void FamilySession::indexSlice() {
    if (!family_ || closing_ || !search_ || search_->isComplete()) {
        indexing_.stop();
        return;
    }
    // A command under way lets the loop run to show its progress: its rows are not read then.
    if (family_->records().file().inTransaction()) {
        return;
    }
    if (search_->buildMore(kIndexSlice)) {
        indexing_.stop();
    }
}

bool FamilySession::searchReady() const {
    return family_ && search_ && search_->isCurrentFor(family_->records());
}

const FamilyGraph& FamilySession::graph() {
    Q_ASSERT(family_ != nullptr);
    return kinship_.graph(family_->records());
}

const PersonSearch& FamilySession::search() {
    Q_ASSERT(family_ != nullptr);
    if (search_ && !search_->isComplete()) {
        indexing_.stop();
        search_->buildMore(std::numeric_limits<qsizetype>::max());
    }
    if (!search_ || !search_->isCurrentFor(family_->records())) {
        search_.reset(); // two indexes of a big family at once cost more than the build
        search_.emplace(PersonSearch::build(family_->records()));
    }
    return *search_;
}

void FamilySession::announce() {
    if (!family_) {
        return;
    }
    const FamilyChanges changes = family_->history().takeChanges();
    if (changes.isEmpty()) {
        return;
    }
    followIndexes(changes);
    Q_EMIT changed(changes);
}

void FamilySession::followIndexes(const FamilyChanges& changes) {
    if (changes.isEmpty()) {
        return;
    }
    if (changes.wholeFamily) {
        // The graph built again when next asked for, the search index while idle.
        kinship_.clear();
        startIndexing();
        return;
    }
    kinship_.follow(family_->records(), changes);
    if (search_) {
        search_->follow(family_->records(), changes);
    }
}

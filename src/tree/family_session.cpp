#include "tree/family_session.h"

#include "store/change_history.h"
#include "store/records.h"

FamilySession::FamilySession(QObject* parent) : QObject(parent) {}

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
    kinship_.clear();
    search_.reset();
    family_.reset();
}

const FamilyGraph& FamilySession::graph() {
    Q_ASSERT(family_ != nullptr);
    return kinship_.graph(family_->records());
}

const PersonSearch& FamilySession::search() {
    Q_ASSERT(family_ != nullptr);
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
        // Built again when next asked for.
        kinship_.clear();
        search_.reset();
        return;
    }
    kinship_.follow(family_->records(), changes);
    if (search_) {
        search_->follow(family_->records(), changes);
    }
}

#pragma once

#include "duplicates/duplicate_candidates.h"

#include <QWidget>
#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;

// The window 「重複の候補」: the pairs likely entered twice, by score, with their reasons; the
// selected pair side by side with every column, the values that differ marked; and the two
// answers, 「同じ人としてまとめる」 and 「別人」. It only shows and asks; finding and merging
// live elsewhere.
class DuplicatesWindow : public QWidget {
    Q_OBJECT
public:
    explicit DuplicatesWindow(QWidget* parent = nullptr);

    // Lists `candidates` of the family `graph` was built from, keeping the selected pair
    // selected when it is still listed.
    void showCandidates(const std::vector<duplicates::Candidate>& candidates,
                        const FamilyGraph& graph);

Q_SIGNALS:
    // The second is to become part of the first.
    void mergeRequested(FamilyGraph::PersonId kept, FamilyGraph::PersonId merged);
    void distinctRequested(FamilyGraph::PersonId first, FamilyGraph::PersonId second);

private:
    void showPair();
    std::optional<duplicates::Candidate> selected() const;

    const FamilyGraph* graph_ = nullptr;
    std::vector<duplicates::Candidate> candidates_;
    QLabel* summary_;
    QTreeWidget* list_;
    QTableWidget* sideBySide_;
    QPushButton* merge_;
    QPushButton* distinct_;
};

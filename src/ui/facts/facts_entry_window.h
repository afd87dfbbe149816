#pragma once

#include "family/family_graph.h"
#include "ui/facts/facts_entry_model.h"

#include <QWidget>
#include <functional>

class FactsTable;
class Prompter;
class QComboBox;
class QLabel;
class QPushButton;

// 「性別・よみの一括入力」: the persons whose sex or a name reading is missing, one row each,
// filled in place (FactsTable), the proposed readings taken by 「候補を採用」 for the selected
// rows, everything written by 保存. Its choice 「入力する項目」 turns it into 「仏事の一括入力」:
// the dead whose 戒名, 墓所, 菩提寺 or 宗派 is missing. Closing with entries not saved asks
// first.
class FactsEntryWindow : public QWidget {
    Q_OBJECT
public:
    // `save` writes the model's entries and answers whether they are saved now.
    FactsEntryWindow(FactsEntryModel& model, Prompter& prompter, std::function<bool()> save,
                     QWidget* parent = nullptr);

    FactsTable* table() const { return table_; }
    // Says whether readings can be proposed for names in kanji on this system.
    void setKanjiProposals(bool available);

Q_SIGNALS:
    // The user chose the facts to enter: the list is to be filled again for them.
    void factsChosen(FactsEntryModel::Facts facts);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void acceptSelectedProposals();
    void updateSummary();
    // Shows the columns, title and hint of the facts the model lists.
    void showFacts();
    // The rows that 「候補を採用」 acts on: the selected ones, or the current one.
    QList<int> chosenRows() const;

    FactsEntryModel& model_;
    Prompter& prompter_;
    std::function<bool()> save_;
    FactsTable* table_;
    QComboBox* factsChoice_;
    QLabel* summary_;
    QLabel* hint_;
    bool kanjiProposals_ = false;
    QPushButton* accept_;
    QPushButton* saveButton_ = nullptr; // 保存
    // The cell that was current before the list was filled again, found again by person.
    FamilyGraph::PersonId currentPerson_ = 0;
    int currentColumn_ = -1;
};

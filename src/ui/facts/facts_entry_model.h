#pragma once

#include "family/family_graph.h"
#include "tree/sex_and_readings.h"

#include <QAbstractTableModel>
#include <QHash>
#include <optional>
#include <variant>
#include <vector>

class KanjiReader;

// The rows of the quick-entry list, for one of its two sets of facts: every person whose sex
// or a name reading is missing, or every dead person whose 戒名, 墓所, 菩提寺 or 宗派 is
// missing; the main lineage first, each in code order, with the user's unsaved entries and the
// readings proposed from the names. A row stands for a person (a rowid), not for a code. A
// person with unsaved entries stays listed whichever set is shown, so none is lost.
//
// A proposal is only shown; it becomes an entry when the user accepts it.
class FactsEntryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum ListColumn {
        NameColumn,
        BirthColumn,
        SexColumn,
        SurnameReadingColumn,
        GivenNameReadingColumn,
        DeathColumn,
        BuddhistNameColumn,
        GraveColumn,
        FamilyTempleColumn,
        SectColumn,
        ColumnCount
    };
    // The facts the list asks for; the view shows only their columns.
    enum class Facts { SexAndReadings, Buddhist };
    // Whether a cell shows a proposal (greyed) rather than a stored value or an entry.
    static constexpr int ProposalRole = Qt::UserRole;
    // Whether a cell holds the user's unsaved entry.
    static constexpr int EditedRole = Qt::UserRole + 1;
    // Whether a cell's entry cannot be saved as it is (a reading that is not kana).
    static constexpr int InvalidRole = Qt::UserRole + 2;

    explicit FactsEntryModel(QObject* parent = nullptr);

    // Lists the persons of `graph` again. The entries of persons still in the family stay,
    // whether or not their facts are still missing; those of persons gone are dropped.
    // Readings are proposed with `reader`, none without one.
    void load(const FamilyGraph& graph, KanjiReader* reader);
    // Chooses the facts the next load() lists.
    void setFacts(Facts facts) { facts_ = facts; }
    Facts facts() const { return facts_; }
    // Whether the list of `facts` shows `column`: the name, a date, then the facts to fill.
    static bool isShown(int column, Facts facts);
    // The columns a user fills, in order, for the facts listed now.
    int firstFillColumn() const;
    int lastFillColumn() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // The user's entry: for the sex "男", "女" or empty (unknown); for a reading the typed text,
    // kept as hiragana when it folds into kana and as typed otherwise (refused on saving); for
    // a Buddhist fact the text without blanks at its ends.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    static bool isEditable(int column) {
        return column >= SexColumn && column < ColumnCount && column != DeathColumn;
    }

    // Takes the proposal shown in `index` as the user's entry; false when it shows none.
    bool acceptProposal(const QModelIndex& index);
    // The same for every proposed cell of these rows; returns how many cells.
    int acceptProposals(const QList<int>& rows);

    bool hasEdits() const;
    void dropEdits();
    // The entries to write, one per person with an entry; or, when an entry cannot be stored,
    // a message naming its row and person.
    std::variant<std::vector<sex_and_readings::Entry>, QString> entries() const;

    FamilyGraph::PersonId person(int row) const;
    // The row of `person`; -1 when it is not listed.
    int rowOf(FamilyGraph::PersonId person) const;
    // The name the list shows for `row` ("佐藤 一郎").
    QString name(int row) const;

private:
    struct Fact {
        QString stored;
        QString proposal;               // readings only
        std::optional<QString> entered; // the user's, unsaved
    };
    struct Row {
        FamilyGraph::PersonId person = 0;
        QString code;
        QString name;
        QString birth;
        QString death;
        Fact sex;
        Fact surnameReading;
        Fact givenNameReading;
        Fact buddhistName;
        Fact grave;
        Fact familyTemple;
        Fact sect;
    };
    // The fact a column shows; none for the name and the birth date.
    static Fact Row::*factOf(int column);
    static bool hasEdits(const Row& row);
    QString proposalFor(const QString& name, KanjiReader* reader);

    Facts facts_ = Facts::SexAndReadings;
    std::vector<Row> rows_;
    // Proposals by name: names repeat across a family, and a reload reads them all again.
    QHash<QString, QString> proposals_;
};

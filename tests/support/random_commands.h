#pragma once

#include "family/family_graph.h"
#include "store/change_history.h"
#include "store/records.h"
#include "tree/row_writing.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <optional>
#include <random>
#include <vector>

// Random commands of the user on an open family, for the tests that hold what the program keeps
// against an oracle after each: a command picked from the test's own set, the person it is
// about, the values typed, run as one step of the history through the functions the window's
// controllers call. The same seed gives the same commands on the same family.
class RandomCommands {
public:
    enum class Command {
        Child,      // 新規登録 under a person, with his wife now and then
        Spouse,     // 配偶者登録 in the first free slot
        Edit,       // 上書登録 of a few columns: remarks, a name, a date, a fact
        Relink,     // 上書登録 of a spouse link, turned to another person's code or emptied
        QuickEntry, // 一括入力 of sex and readings for a few persons
        SubtreeDeletion, // 削除 of a person with everything below
        SpouseDeletion,  // 配偶者削除
        Reorder,         // 並び換え of a parent's children
        ParentAbove,     // 上に親を登録 above the top person
        Repair,          // one of the family check's repairs
        Undo,            // one to a few steps back
        Redo,            // one to a few steps forward
    };

    enum class Outcome {
        Done,    // the command reached the file (for an undo or redo, at least one step)
        Nothing, // nobody it could be about, or no step to take
        Refused, // the command refused and left the file as it was
        Fault,   // what the file holds is unknown, or an undo or redo failed: a fault
    };

    // What one call did, for the test's failure message and its own follow-ups.
    struct Step {
        Command command = Command::Edit;
        Outcome outcome = Outcome::Nothing;
        // The command and what it was given: "削除 A010203", "元に戻す ×2".
        QString what;
        // Why a command refused or faulted.
        QString message;
        // The person the command was about; for a registration the new person's code.
        QString code;
        // For a registration: the parent, the given names of the child and of his wife.
        QString parent;
        QString givenName;
        QString wifeGivenName;
        // For a spouse's registration or deletion: the slot.
        int slot = 0;
        // For a reorder: the children's codes in their new order.
        QStringList order;
        // For an undo or redo: how many steps it took, and the last as the history reported it.
        int stepsTaken = 0;
        ChangeHistory::Result taken;

        // The failure message: the seed and the step number are the test's to add.
        std::string text() const;
    };

    struct Options {
        // The persons the commands may change (or add below), by code; everyone by default.
        std::function<bool(const QString& code)> reach = {};
        // The persons a command may be about, out of those the driver found; the window offers
        // only those it shows. All of them by default.
        std::function<std::vector<QString>(Command, std::vector<QString> found)> offered = {};
        // The shortest code a deleted subtree starts at, so that the family lasts the sequence.
        int shortestDeletedCode = 5;
        // How many steps one undo or redo takes at most.
        int deepestUndo = 3;
        // A new person's given name, from a running number.
        std::function<QString(int)> givenName = {};
        // The graph the quick entry is given; one built from the rows by default.
        std::function<const FamilyGraph&()> graph = {};
        // Runs after every command that reached the file and after each undo or redo step, as
        // the window follows up what the family's session announced.
        std::function<void(const Step&)> followUp = {};
    };

    RandomCommands(Records& records, ChangeHistory& history, unsigned seed, Options options);
    RandomCommands(Records& records, ChangeHistory& history, unsigned seed)
        : RandomCommands(records, history, seed, Options()) {}

    // The family opened again: the commands go to its rows and its history from now on.
    void attach(Records& records, ChangeHistory& history);

    // A set of commands, each as often as its weight.
    static std::vector<Command> weighted(std::initializer_list<std::pair<Command, int>> weights);

    // One command out of `commands`; one listed twice comes twice as often.
    Step step(const std::vector<Command>& commands);
    Step run(Command command);

    // Every command run so far, one line each, oldest first.
    const QStringList& log() const { return log_; }

    // The driver's own random numbers, for the test's choices among its own steps.
    int upTo(int n) { return std::uniform_int_distribution<int>(0, n)(random_); }
    template <typename T> const T& pick(const std::vector<T>& items) {
        return items[static_cast<size_t>(upTo(static_cast<int>(items.size()) - 1))];
    }

    // Codes as the rows hold them now, in code order.
    std::vector<QString> codes(const std::function<bool(const QString&)>& wanted) const;
    QString field(const QString& code, Column column) const;

private:
    void registerChild(Step& step);
    void registerSpouse(Step& step);
    void edit(Step& step);
    void relink(Step& step);
    void quickEntry(Step& step);
    void deleteSubtree(Step& step);
    void deleteSpouse(Step& step);
    void reorder(Step& step);
    void parentAbove(Step& step);
    void repair(Step& step);
    void undoOrRedo(Step& step, bool back);

    // Runs `command` as one step of the history named `label`, about the person `focus`.
    void execute(Step& step, const QString& label, const QString& focus,
                 const std::function<void()>& command);
    std::vector<QString> offered(Command command, std::vector<QString> found) const;
    bool inReach(const QString& code) const;
    QStringList childrenOf(const QString& parent) const;
    std::vector<QString>
    codesWhere(const std::function<bool(const QString&, const Records::RowView&)>& wanted) const;
    RowValues person(const QString& code, const QString& surname, const QString& given) const;
    QString nextGivenName();

    Records* records_;
    ChangeHistory* history_;
    std::mt19937 random_;
    Options options_;
    std::optional<FamilyGraph> graph_;
    QStringList log_;
    int names_ = 0;
};

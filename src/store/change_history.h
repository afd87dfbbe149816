#pragma once

#include "store/family_changes.h"
#include "store/transaction_observer.h"
#include "store/work_progress.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <bitset>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class FamilyFile;
class Records;
struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_value;

// One person row as a commit found it and as it leaves it: the values by Column, none for a
// side on which the row did not exist. A row the commit only updated may hold just the
// columns it wrote, its 識別子, code and links, the others null on both sides alike.
struct CommittedRow {
    using Values = std::array<QVariant, kColumnCount>;
    using Columns = std::bitset<kColumnCount>;
    // Held by pointer: a command over thousands of rows hands them on without moving each
    // value.
    std::unique_ptr<Values> before;
    std::unique_ptr<Values> after;
    // For a row on both sides, the columns the commit wrote: every other holds the same value
    // (or none) on both, and need not be compared.
    Columns written;
};
// What one commit did to the person rows, as the change log reads it before the commit.
struct CommittedStep {
    enum class Kind { Command, Undo, Redo, Unnamed };
    Kind kind = Kind::Command;
    QString label; // the step's name; for an undo or redo, the name of the step taken
    std::vector<CommittedRow> rows;
    // Pairs of persons marked 「別人」 (by 識別子, as distinct_persons keeps them) that the
    // commit added and took away.
    std::vector<std::pair<QString, QString>> distinctMarked;
    std::vector<std::pair<QString, QString>> distinctUnmarked;
};

// The undo and redo history of one open family file. While attached to the cursor, every
// transaction the cursor commits is recorded row by row (the before and after values SQLite
// reports through its pre-update hook), so no command needs an inverse of its own. A named
// step starts with the transaction committed while a `HistoryStep` is alive; writes committed
// without one (the placeholders a tree build fills in) belong to the step before them.
//
// Undo writes the recorded before values back, redo the after values, each in one transaction
// that first checks that every row still holds what the history expects: when anything else
// changed a row, nothing is written and the step is refused.
class ChangeHistory final : public TransactionObserver {
public:
    // Attaches itself to `records`, whose family file it records, until either goes away.
    explicit ChangeHistory(Records& records);
    ~ChangeHistory();
    ChangeHistory(const ChangeHistory&) = delete;
    ChangeHistory& operator=(const ChangeHistory&) = delete;

    // The history attached to `records`; none when nothing records its transactions.
    static ChangeHistory* of(const Records& records);

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // The name of the step an undo or redo would take back or repeat ("削除 佐藤 一郎").
    QString undoLabel() const;
    QString redoLabel() const;

    enum class Outcome {
        Done,     // the file and the cursor show the rows from before (after) the step
        Nothing,  // no step to take
        Conflict, // a row no longer holds what the step left; nothing changed
        Failed,   // the file refused the write; nothing changed
        Unknown,  // the commit failed and the file could not be read back
    };
    struct Result {
        Outcome outcome = Outcome::Nothing;
        // The person the step was about, as the rows now name him: after an undo his code
        // from before the step, after a redo the code the step left.
        QString focusCode;
        // For Conflict, Failed and Unknown; for Done when the disk reported an error although
        // the step reached the file.
        QString message;
        // For Done: the persons whose code the step gave back or repeated, from the code
        // they had to the one they have now, and the codes of persons it removed. Windows
        // follow persons by these, not by codes that may now name someone else.
        QHash<QString, QString> movedCodes;
        QSet<QString> removedCodes;
        // For Done: the codes of persons it brought (back) and of persons whose row it wrote
        // keeping the code. With the two above they name every row written, so that the
        // windows show again only those.
        QSet<QString> addedCodes;
        QSet<QString> rewrittenCodes;
        // For Done: whether the step wrote the 戸籍 kept as sources (source_tables.h).
        bool sourcesChanged = false;
    };
    // `progress` hears how far the rows are written back and read again; it cannot stop them.
    Result undo(const ProgressStep& progress = {});
    Result redo(const ProgressStep& progress = {});

    // What the commits, undos and redos since the last call did to the persons, by rowid;
    // everything when the rows had to be read again. The owner of the open family announces it
    // once after each command.
    FamilyChanges takeChanges() { return changes_.take(); }

    // Hears every commit that changed person rows or pairs marked 「別人」 — a command, an undo,
    // a redo, an unnamed write — inside its transaction, just before it is committed; a StoreError
    // it throws keeps the commit from happening. None by default.
    using CommitRecorder = std::function<void(const CommittedStep&)>;
    void setCommitRecorder(CommitRecorder recorder) { recorder_ = std::move(recorder); }

    // Called whenever the steps or their names change, e.g. to enable buttons.
    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }

    // The cursor's transaction guard reports here.
    void transactionStarted() override;
    void transactionCommitting() override;
    void transactionEnded(Ending ending) override;
    void rowUpdating(quint64 columns) override;
    // The cursor is closing: nothing more is recorded, undone or repeated.
    void recordsClosed() override;

private:
    friend class HistoryStep;
    struct ValueFree {
        void operator()(sqlite3_value* value) const;
    };
    using Value = std::unique_ptr<sqlite3_value, ValueFree>;
    // One row's change. A side without a rowid is a row that does not exist on that side
    // (insert: no before; delete: no after). `columns` lists the table columns held on each
    // present side: every column for an inserted or deleted row, the changed ones otherwise.
    struct Change {
        int table = kPersonTable; // index into tables_
        std::optional<qint64> rowidBefore;
        std::optional<qint64> rowidAfter;
        std::vector<int> columns;
        std::vector<Value> before;
        std::vector<Value> after;
    };
    struct Name {
        QString label;
        QString focusBefore;
        QString focusAfter;
    };
    struct Step {
        Name name;
        std::vector<Change> changes;
    };
    enum class Direction { Back, Forward };

    static void preupdate(void* context, sqlite3* db, int op, const char* database,
                          const char* table, long long key1, long long key2);
    void capture(sqlite3* db, int table, int op, long long key1, long long key2);
    Result move(Direction direction, const ProgressStep& progress);
    // Writes one side of every change, checking first that each row holds the other side.
    // Returns false, having written part of it, on the first row that does not.
    bool apply(const Step& step, Direction direction, const ProgressStep& progress);
    bool matches(const Change& change, Direction from);
    // Fills in the codes a step moved, removed, added or rewrote, as seen by the windows that
    // showed the rows before it was taken back (or repeated). Reads the rows the step wrote
    // without changing their codes, so it comes after they were read again.
    void describeCodes(const Step& step, Direction direction, Result& result) const;
    // After a commit that failed: whether the file holds the whole step (true) or none of it
    // (false); none when it holds neither or cannot be read.
    std::optional<bool> stepReachedFile(const Step& step, Direction direction);
    void write(const Change& change, Direction to);
    // Adds what `changes`, taken in `direction`, did to the persons to the account.
    void collect(const std::vector<Change>& changes, Direction direction);
    // A prepared statement kept for the history's life, reset for a new use.
    sqlite3_stmt* statement(const QString& sql);
    void run(sqlite3_stmt* statement);
    [[noreturn]] void fail();
    void notify() const;
    // Tells the recorder what `changes`, taken in `direction`, did to the person rows; reads
    // the rows as they now are in the file.
    // `left`, when given, holds person rows as the changes left them (none for a row they
    // removed); only the rows it lacks are read back, and the rows are moved out of it.
    void record(const std::vector<Change>& changes, Direction direction, CommittedStep::Kind kind,
                const QString& label,
                std::map<qint64, std::unique_ptr<CommittedRow::Values>>* left = nullptr);

    sqlite3* db_;
    Records* records_;
    QString fileName_;
    // The tables recorded: "登録" first (kPersonTable), then the source tables the file has.
    struct Table {
        QByteArray name;
        QString quotedName;
        QStringList columnNames; // in table order
    };
    static constexpr int kPersonTable = 0;
    std::vector<Table> tables_;
    // The Column of each column of "登録"; -1 for one it does not know.
    std::vector<int> personColumns_;
    FamilyChangesCollector changes_;
    std::vector<Step> undo_;
    std::vector<Step> redo_;
    std::function<void()> listener_;
    CommitRecorder recorder_;
    struct StatementFree {
        void operator()(sqlite3_stmt* statement) const;
    };
    using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFree>;
    std::map<QString, StatementPtr> statements_;

    // The transaction being recorded.
    bool recording_ = false;
    bool captureFailed_ = false;
    std::vector<Change> pending_;
    // While a recorder listens: every person row the transaction wrote, whole, as it was
    // left, from the values the capture sees anyway (none for a row removed).
    std::map<qint64, std::unique_ptr<CommittedRow::Values>> leftRows_;
    std::optional<Name> nextName_;

    // The statements undo and redo write and check rows with, by what they do, the table and
    // the columns: the same statements as statement() keeps, found without their text.
    enum class RowStatement { Exists, Select, Delete, Insert, Update };
    sqlite3_stmt* rowStatement(RowStatement kind, const Change& change);
    using RowStatementKey = std::pair<int, std::vector<int>>;
    std::map<RowStatementKey, sqlite3_stmt*> rowStatements_;

    // Frees the steps' values away from the caller's thread when SQLite allows; leaves
    // `steps` empty.
    static void letGo(std::vector<Step>&& steps);

    // The columns (one bit per Column) the cursor's update under way may change; 0 for any.
    quint64 updatingColumns_ = 0;
};

// Names the next change committed through `records` as one step of its history (when the
// cursor has one), for as long as it lives: a command that fails leaves no name behind.
// `focusBefore` is the code of the person the step is about before it, `focusAfter` after it
// (for a deletion, the person above the deleted one); empty for none.
class HistoryStep {
public:
    HistoryStep(Records& records, const QString& label, const QString& focusBefore,
                const QString& focusAfter);
    HistoryStep(Records& records, const QString& label, const QString& focus)
        : HistoryStep(records, label, focus, focus) {}
    ~HistoryStep();
    HistoryStep(const HistoryStep&) = delete;
    HistoryStep& operator=(const HistoryStep&) = delete;

private:
    ChangeHistory* history_;
};

#pragma once

#include "store/person_columns.h"
#include "store/work_progress.h"

#include <QHash>
#include <QString>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <QVariant>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "store/family_file.h"
#include "store/transaction_observer.h"

// The one shared cursor over the person rows. It walks a row source in that source's
// order ("登録": the order rows were added; "当事者クエリー": code order), sees rows added
// and deleted through it, and writes a row only on update() and only when it changed.
//
// Rows are read once when the file is opened and kept in memory; the file is locked while
// open, so the copy cannot go stale. Failed writes throw StoreError.

class Records {
public:
    static inline const QString kTableSource = QStringLiteral("登録");
    static inline const QString kCodeOrderSource = QStringLiteral("当事者クエリー");

    // Reads every row. `progress` hears how far the reading has come; when it asks to stop,
    // the constructor throws WorkCancelled.
    explicit Records(FamilyFile& file, const ProgressStep& progress = {});
    ~Records();
    Records(const Records&) = delete;
    Records& operator=(const Records&) = delete;

    FamilyFile& file() const { return file_; }

    // Reopens the cursor on "登録" or "当事者クエリー", positioned on its first row.
    void openRecords(const QString& sourceName);
    void closeRecords();
    bool isOpen() const { return open_; }
    const QString& sourceName() const { return sourceName_; }

    void moveFirst();
    void moveNext();
    bool atEnd() const;

    // The column of the current row; null for a null column or when there is no current row.
    QVariant field(Column column) const;
    QVariant field(const QString& columnName) const;
    // The column as text; empty for null. Shares the stored text instead of copying a QVariant.
    QString text(Column column) const;
    // The column's stored text without a copy (a number's digits); valid until the cursor
    // moves or the row changes. Empty for null.
    QStringView textView(Column column) const;

    // Changes a column of the current (or new) row; pending until update().
    void setField(Column column, const QVariant& value);
    void setField(const QString& columnName, const QVariant& value);
    void update();
    void addNew();
    void deleteCurrent();

    // Moves to the first row, in source order, whose code equals the argument exactly.
    // Returns false and leaves the cursor at the end when there is none.
    bool locateCode(const QString& code);

    // Groups every write until commit(); anything not committed is rolled back, in the file
    // and in the cursor, when the guard goes away. A commit that fails reads the rows back
    // from the file and throws StoreError telling whether the change is in the file.
    class Transaction {
    public:
        explicit Transaction(Records& records);
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        ~Transaction();
        void commit();

    private:
        Records& records_;
        bool done_ = false;
    };

    // Number of rows (not deleted) in the file.
    int rowCount() const;

    // One stored row as readers see it; valid only during the visit.
    class RowView {
    public:
        qint64 rowId() const;
        // The column's stored text (a number's digits); empty for null.
        QStringView text(Column column) const;
        bool isNull(Column column) const;
        // The stored value with its type (null, text, integer or real), as field() reads it.
        QVariant value(Column column) const;
        // Where the row stands among the rows kept; valid while revision() stays the same.
        qsizetype index() const { return index_; }

    private:
        friend class Records;
        RowView(const Records& records, qsizetype index) : records_(records), index_(index) {}
        const Records& records_;
        qsizetype index_;
    };
    // Visits every row in file order without moving the cursor; rows added through the cursor
    // and not yet updated are not seen.
    void forEachRow(const std::function<void(const RowView&)>& visit) const;
    // The same in code order, as "当事者クエリー" gives the rows.
    void forEachRowInCodeOrder(const std::function<void(const RowView&)>& visit) const;
    // Visits, in code order, the rows whose code starts with `prefix`, without moving the
    // cursor: a search in the kept code order, not a walk over every row.
    void forEachRowWithCodePrefix(QStringView prefix,
                                  const std::function<void(const RowView&)>& visit) const;
    // The row that forEachRow showed at `index`, while revision() stays the same.
    RowView row(qsizetype index) const { return RowView(*this, index); }
    // The first row in file order holding `code`, as locateCode finds it, without moving the
    // cursor; none when no row holds it.
    std::optional<RowView> rowWithCode(const QString& code) const;
    // The row the file keeps under `rowId`; none when no kept row has it.
    std::optional<RowView> rowWithId(qint64 rowId) const;
    // Changes whenever a row is written, added, deleted or read again: anything derived from
    // the rows at another revision is stale.
    quint64 revision() const { return revision_; }
    // Changes whenever every row was read again (or lost): a row's index from before names
    // nothing now, while between two readings a row keeps its index.
    quint64 reading() const { return reading_; }

    // Whether some row's code starts with `prefix`; the cursor does not move.
    bool anyCodeStartsWith(QStringView prefix) const;

    // Whether a column is one of the person's facts: read from the file when first asked for,
    // so a reader of a few persons' facts asks prefetchFacts first and a reader of none
    // leaves them.
    static constexpr bool isFactColumn(Column column) { return isFact(static_cast<int>(column)); }

    // Reads in one query the facts of the rows at `indexes` (as visits show them) that are not
    // kept yet: what a click shows, a person and her spouses, asked for at once. Unlike the
    // facts asked for row by row, these never count towards reading every row's.
    void prefetchFacts(std::span<const qsizetype> indexes) const;

    // Runs `sql` (prepared once and kept with the rows) with `parameters` bound in turn and
    // shows each row it gives to `visit`. The statement is reset afterwards, also when `visit`
    // throws, so that it holds no read lock into a later commit. False, with nothing visited,
    // when the file cannot prepare it (a table an older file lacks); throws StoreError when a
    // step fails.
    bool query(const QString& sql, const QVariantList& parameters,
               const std::function<void(const FamilyFile::Statement&)>& visit) const;

    // Visits once, in file order, every row whose code or a link holds one of `texts` at its
    // start or right after its leading capital letters (code_holders.h): the rows a command
    // that moves or removes those persons may touch. A search in the kept orders of the codes
    // and the links, not a walk over every row; every row when `texts` is empty or holds an
    // empty text. The cursor does not move.
    void forEachRowHolding(const QStringList& texts,
                           const std::function<void(const RowView&)>& visit);
    // Visits once, in file order, every row with a link naming exactly one of `codes`: a
    // search in the kept order of the links. The cursor does not move.
    void forEachRowLinkingTo(const QStringList& codes,
                             const std::function<void(const RowView&)>& visit);
    // Stands the cursor, open on "登録", on the row a visit showed at `index`. A row keeps
    // its index while rows are written, added and deleted, until the rows are read again.
    void moveToRow(qsizetype index);
    // Puts the rows added or re-coded since in their places in the kept code order, so that
    // the searches by code that follow a command need not walk every row.
    void settleCodeOrder() { sortCodeOrder(); }

    // Whoever hears every transaction committed through this cursor (the undo history);
    // none by default. The observer attaches itself.
    TransactionObserver* observer() const { return observer_; }
    void setObserver(TransactionObserver* observer) { observer_ = observer; }

    // Reads every row again after the file was written by other means than this cursor; the
    // cursor stands on the first row of its source, telling `progress` how far the reading is
    // (it cannot be stopped). False when the rows could not be read.
    bool reload(const ProgressStep& progress = {}) { return reloadAfterFailure(progress); }
    // Reads again only the rows with these rowids, after the file was written beside the
    // cursor (an undo): a row the file no longer holds is gone, one it holds again is back.
    // A rowid taken again by a later row is read into the slot that shows it, whichever
    // slot that is. Reads every row when one of them is not kept (a row given back after
    // every row was read again), when a row back in its slot would stand out of file order,
    // or when the reading fails. The cursor stands on the first row of its source.
    // False when the rows could not be read.
    bool reloadRows(const std::vector<qint64>& rowIds, const ProgressStep& progress = {});

    // True after a failed write left the rows unreadable: the cursor then shows no rows,
    // which says nothing about the file; the family must be opened again.
    bool rowsLost() const { return rowsLost_; }

private:
    using Values = std::array<QVariant, kColumnCount>;

    // The columns read with the rows: the codes, names and links that the trees, the code
    // index and the link order walk. The others, the person's facts, are read from the file
    // when first asked for (the file is locked while open, so they cannot go stale).
    static constexpr bool isFact(int column) {
        return (column > static_cast<int>(Column::GivenName) &&
                column < static_cast<int>(Column::SpouseCode1)) ||
               column > static_cast<int>(Column::SpouseName1) + 8;
    }
    static constexpr int kFactCount = kColumnCount - 21;
    // Sets of columns, one bit each.
    static constexpr quint64 kAllColumns = (quint64{1} << kColumnCount) - 1;
    static constexpr int kCoreCount = kColumnCount - kFactCount;
    static const std::array<Column, kCoreCount>& coreColumns();
    static const std::array<Column, kFactCount>& factColumns();

    // The values of one group of columns kept compactly: their texts one after another in
    // one string, with where each starts and what type it had. A QVariant per column would
    // take 928 bytes a row before any text, and a string allocation per value.
    template <int N> struct Texts {
        QString text;
        std::array<quint32, N + 1> starts{};
        quint64 nulls = (quint64{1} << N) - 1; // by place in the group
        quint64 integers = 0;
        quint64 reals = 0;
        void read(const FamilyFile::Statement& statement, int first);
        void assign(const Values& values, const std::array<Column, N>& columns);
        QVariant value(int place) const;
        bool isNull(int place) const { return (nulls >> place & 1U) != 0; }
        bool isReal(int place) const { return (reals >> place & 1U) != 0; }
        bool isInteger(int place) const { return (integers >> place & 1U) != 0; }
        QStringView view(int place) const {
            return QStringView(text).mid(starts[place], starts[place + 1] - starts[place]);
        }
    };
    using Facts = Texts<kFactCount>;

    // One kept row: its codes, names and links, and its facts once they were read.
    class Row {
    public:
        Row() = default;
        Row(qint64 rowId, const Values& values) : rowId(rowId) { assign(values, kAllColumns); }
        // Keeps `values`; `changed` (one bit per column) says which groups to build again.
        void assign(const Values& values, quint64 changed);
        // Whether the row holds `value` in `column`, as the file would compare them.
        bool holds(int column, const QVariant& value) const;
        // Builds the row's codes, names and links from a statement's columns from `first` on,
        // in coreColumns() order, followed by its facts when `withFacts`.
        void read(const FamilyFile::Statement& statement, int first, bool withFacts);
        // The facts, from a statement's columns from `first` on, in factColumns() order.
        void readFacts(const FamilyFile::Statement& statement, int first) const;
        void setNoFacts() const;
        bool hasFacts() const { return facts_ != nullptr; }
        // Each of these reads a fact column only once hasFacts().
        QVariant value(int column) const;
        Values values() const;
        bool isNull(int column) const;
        bool isReal(int column) const;
        bool isInteger(int column) const;
        QStringView view(int column) const;

        qint64 rowId = 0;
        bool deleted = false;

    private:
        static_assert(kColumnCount < 64, "the column flags no longer fit their words");
        Texts<kCoreCount> core_;
        // Shared between copies and never changed: a write puts new facts in place.
        mutable std::shared_ptr<const Facts> facts_;
    };

    // Reads the facts of the row at `index` when they are not kept yet: one row at a time
    // for the first few asked after a reading, then every row's at once, as a walk over all
    // rows is what asks for many.
    void needFacts(qsizetype index) const;
    void needFacts(const Row& row) const { needFacts(&row - rows_.data()); }
    // The statement reading the facts of one row, or of up to kFactBatch rows, by rowid;
    // prepared once and reset.
    static constexpr int kFactBatch = 10;
    FamilyFile::Statement& factsByRowIds(bool batch) const;
    mutable FamilyFile::Statement* factsOfOne_ = nullptr;
    mutable FamilyFile::Statement* factsOfBatch_ = nullptr;
    void readAllFacts() const;
    const Row& rowFor(qsizetype index, int column) const {
        const Row& row = rows_[static_cast<size_t>(index)];
        if (isFact(column) && !row.hasFacts()) {
            needFacts(index);
        }
        return row;
    }
    mutable int singleFactReads_ = 0;

    // Each of these three answers false when `progress` asked it to stop (the work it did is
    // then dropped).
    bool loadRows(const ProgressStep& progress = {});
    // Reads the rows again after a failed write; false (and no rows) when that fails too.
    bool reloadAfterFailure(const ProgressStep& progress = {});
    // Shows no rows and says so: what the file holds is not known.
    void markRowsLost() noexcept;
    void orderRows();
    void skipDeleted();
    const Row* currentRow() const;
    QVariant value(Column column) const;
    void requireRow(const char* operation) const;
    // Brings codeOrder_ up to date with the rows added, re-coded or deleted since.
    bool sortCodeOrder(const ProgressStep& progress = {});
    // Takes the code order from the file's index on the codes; false when the file has none
    // or its order is not the one codeLess gives.
    bool readCodeOrderFromIndex();
    // codeOrder_ with the rows waiting in unsorted_ merged in and the deleted ones left out.
    std::vector<qsizetype> mergedCodeOrder() const;
    bool codeLess(qsizetype a, qsizetype b) const;
    // Brings linkOrder_ up to date with the rows whose links changed since.
    void sortLinkOrder();
    void buildLinkOrder();
    // `many` and `few`, each sorted by `less`, merged: a binary search for each of the few.
    static std::vector<qsizetype>
    mergedWithFew(const std::vector<qsizetype>& many, const std::vector<qsizetype>& few,
                  const std::function<bool(qsizetype, qsizetype)>& less);
    // A row's link entries for linkOrder_.
    void addLinkEntries(qsizetype row, std::vector<qsizetype>& entries) const;
    QStringView linkText(qsizetype entry) const;
    bool linkLess(qsizetype a, qsizetype b) const;
    void noteRelinked(qsizetype row);
    bool rebuildCodeIndex(const ProgressStep& progress = {});
    void forgetCode(const QVariant& code, qsizetype row);
    void learnCode(const QVariant& code, qsizetype row);
    void shareCode(const QString& code, qsizetype first, qsizetype row);
    void invalidateRows();
    FamilyFile::Statement& statement(const QString& sql) const;
    // The update of the columns in `columns` (one bit each) of one row by rowid, kept per set:
    // a renumbering writes the same few columns of a thousand rows.
    FamilyFile::Statement& updateStatement(quint64 columns);
    std::map<quint64, FamilyFile::Statement*> updateStatements_;
    static int columnIndex(const QString& name);

    FamilyFile& file_;
    std::vector<Row> rows_;        // in file order (rowid); deleted rows stay until a reload
    std::vector<qsizetype> order_; // indexes into rows_, in the source's order
    QString sourceName_;
    bool open_ = false;
    qsizetype position_ = 0; // index into order_
    std::optional<Values> pending_;
    bool addingNew_ = false;
    qsizetype liveRows_ = 0;

    // The code order is sorted once and then kept: rows added or re-coded since are merged
    // in when the code order is next opened.
    std::vector<qsizetype> codeOrder_;    // rows by (code, file order); may hold deleted rows
    std::vector<qsizetype> unsorted_;     // rows whose place in codeOrder_ is not decided yet
    std::vector<qsizetype> deletedSince_; // rows deleted since codeOrder_ was put right
    bool codeOrderValid_ = false;
    std::vector<qsizetype> positionOf_; // row -> position in order_, for the code order
    // Rows were added or re-coded since order_ was put in code order: the open cursor shows
    // them where they were (or last), so only a walk tells which holder of a code comes first.
    bool openOrderStale_ = false;

    // Every non-empty link as row * 16 + slot, by (link text, row, slot): who names a code.
    // Sorted when the rows are read, then kept like the code order.
    std::vector<qsizetype> linkOrder_;
    std::vector<qsizetype> relinked_; // rows whose links changed since linkOrder_ was sorted
    bool linkOrderValid_ = false;

    // code -> the first row, in file order, holding it. That row comes first in both sources
    // (the code order keeps equal codes in file order), so the index survives a reopen.
    QHash<QString, qsizetype> codeIndex_;
    bool codeIndexValid_ = false;
    // The codes two or more rows hold, with all their holders, so that the index stays right
    // when one of them moves on.
    QHash<QString, std::vector<qsizetype>> sharedCodes_;

    // Where the rows with `rowId` are kept, deleted ones included: after an undo freed the
    // largest rowids, a new row takes one of them again and is kept after the slot of the row
    // that had it before.
    std::vector<qsizetype> slotsWithId(qint64 rowId) const;
    // Whether the live rows next to the row at `index` have smaller rowids before it and
    // larger ones after it, as file order has them.
    bool inFileOrder(qsizetype index) const;
    void forgetRowIdSlots();

    // rows_[0, sortedRows_) hold strictly increasing rowids; the rows added after a rowid was
    // taken again are found by rowid here instead.
    qsizetype sortedRows_ = 0;
    std::map<qint64, std::vector<qsizetype>> laterSlots_;

    // Prepared once per statement text: a command updates thousands of rows.
    mutable std::map<QString, std::unique_ptr<FamilyFile::Statement>> statements_;
    bool rowsLost_ = false;
    quint64 revision_ = 0;
    quint64 reading_ = 0;
    TransactionObserver* observer_ = nullptr;
};

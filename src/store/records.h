#pragma once

#include "store/person_columns.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

class FamilyFile;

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

    explicit Records(FamilyFile& file);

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
    // The column as text; empty for null.
    QString text(Column column) const { return field(column).toString(); }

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

    // True after a failed write left the rows unreadable: the cursor then shows no rows,
    // which says nothing about the file; the family must be opened again.
    bool rowsLost() const { return rowsLost_; }

private:
    using Values = std::array<QVariant, kColumnCount>;
    struct Row {
        qint64 rowId = 0;
        Values values;
        bool deleted = false;
    };

    void loadRows();
    // Reads the rows again after a failed write; false (and no rows) when that fails too.
    bool reloadAfterFailure();
    void orderRows();
    void skipDeleted();
    const Row* currentRow() const;
    void requireRow(const char* operation) const;
    void rebuildCodeIndex();
    static int columnIndex(const QString& name);

    FamilyFile& file_;
    std::vector<Row> rows_;        // in file order (rowid)
    std::vector<qsizetype> order_; // indexes into rows_, in the source's order
    QString sourceName_;
    bool open_ = false;
    qsizetype position_ = 0; // index into order_
    std::optional<Values> pending_;
    bool addingNew_ = false;
    QHash<QString, qsizetype> codeIndex_; // code -> first position in order_
    bool codeIndexValid_ = false;
    bool rowsLost_ = false;
};

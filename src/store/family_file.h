#pragma once

#include "store/person_columns.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>
#include <span>

struct sqlite3;
struct sqlite3_stmt;

// The schema a family file has once every recorded migration ran (PRAGMA user_version):
// 0 is the first program's table, 1 added the person facts (sex, readings, adoption, marriage
// dates, disclosure, identifier), 2 the dates of an adoption and of its dissolution, 3 an
// index on the codes, 4 the 戸籍 kept as sources
// (source_tables.h), 5 the Buddhist facts (戒名, 墓所, 菩提寺, 宗派), 6 the change log and the
// family's id (change_log_tables.h), 7 the pairs of persons marked as two people
// (distinct_persons.h).
inline constexpr int kFamilySchemaVersion = 8;

// The index on "当事者" that gives the rows in code order without a sort.
inline const QString kCodeIndexName = QStringLiteral("登録_当事者");

// One open family file: a SQLite database with the table "登録" and the view
// "当事者クエリー". Opening never changes it and checks it thoroughly when the previous
// opening did not end cleanly; while open, the file is locked against other programs so that
// nothing edits it behind our back.
class FamilyFile {
public:
    // Opens an existing family file for reading and writing. Throws StoreError with a message
    // that names the file when it is missing, not a family file, damaged, read-only or in use.
    static FamilyFile open(const QString& path);

    // Opens an existing family file only for reading, for a look that must leave it exactly
    // as it is: no lock is kept, nothing is migrated, written or rolled back, no journal made.
    // Throws StoreError as open() does; also when another program holds the file or its last
    // write was cut short.
    static FamilyFile openForReading(const QString& path);

    // Writes a new, empty family file holding only the top person A01 ("-" / "-").
    // The file appears complete or not at all. Throws StoreError.
    static void writeTemplate(const QString& path);

    FamilyFile(FamilyFile&& other) noexcept;
    FamilyFile& operator=(FamilyFile&& other) noexcept;
    FamilyFile(const FamilyFile&) = delete;
    FamilyFile& operator=(const FamilyFile&) = delete;
    ~FamilyFile();

    const QString& path() const { return path_; }

    // Whether "登録" has the column. A file of an older schema lacks the added ones until it
    // is migrated; readers then see them as empty.
    bool hasColumn(Column column) const { return (columns_ >> static_cast<int>(column) & 1U) != 0; }
    // The column list of "登録" for a SELECT, each name quoted, NULL in place of a column the
    // file lacks: every column in table order, whatever the file's schema.
    QString selectColumnList() const;
    // The same for `columns` only, in the order given.
    QString selectColumnList(std::span<const Column> columns) const;
    // Reads again which columns the table has, after the schema changed.
    void readColumns();

    // Runs one statement with bound parameters; throws StoreError on failure.
    void execute(const QString& sql, const QVariantList& parameters = {});

    // A prepared statement; finalised on destruction.
    class Statement {
    public:
        Statement(FamilyFile& file, const QString& sql);
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;
        ~Statement();
        void bind(int index, const QVariant& value); // 1-based
        bool step();                                 // true while a row is available
        void reset();
        QVariant column(int index) const; // 0-based
        qint64 columnInt(int index) const;
        enum class Type { Null, Integer, Real, Text };
        Type columnType(int index) const;
        // The column's text as UTF-8, valid until the next step; empty for null.
        QByteArrayView columnUtf8(int index) const;

    private:
        FamilyFile& file_;
        sqlite3_stmt* statement_ = nullptr;
    };

    qint64 lastInsertRowId() const;
    // Whether a transaction is open (BEGIN without its COMMIT or ROLLBACK yet).
    bool inTransaction() const;
    [[noreturn]] void fail(const QString& what) const;

    // The SQLite connection, for the undo history, which records and writes rows through
    // SQLite's own hooks; nothing else uses it.
    sqlite3* connection() const { return db_; }

private:
    FamilyFile(sqlite3* db, QString path) : db_(db), path_(std::move(path)) {}
    void close() noexcept;
    // Opens the SQLite connection with `openFlags`, extended result codes and a short wait
    // for another program's lock.
    static FamilyFile connect(const QString& path, int openFlags);
    // Refuses a file SQLite's quick check finds damaged.
    static void checkIntact(FamilyFile& file, const QString& path);
    // Reads the table's columns; refuses a table without the first program's columns.
    static void checkColumns(FamilyFile& file);
    sqlite3* db_ = nullptr;
    QString path_;
    quint64 columns_ = 0; // one bit per Column present in the table
    // The token of the crash marker this opening wrote; empty when it wrote none.
    QByteArray markerToken_;
    static_assert(kColumnCount < 64, "the column bits no longer fit their word");
};

// The column list of "登録" as SQL, each name quoted.
QString quotedColumnList();

#pragma once

#include <QSet>
#include <QString>
#include <utility>

class FamilyFile;

// Pairs of persons the user said are two people (「別人」), so that the duplicate finder
// never proposes them again. A pair is named by the two persons' identifiers (識別子), the
// smaller first, so that it holds through renumbering, backups and the copies of a family.
namespace distinct_persons {

inline const QString kTable = QStringLiteral("別人");

using Pair = std::pair<QString, QString>;

// The pair of `a` and `b` in the order the table keeps it.
inline Pair pairOf(const QString& a, const QString& b) {
    return a < b ? Pair{a, b} : Pair{b, a};
}

// The statement that creates the table, for a new family file and the migration.
QString createSql();

// Whether the file has the table (a file whose migration failed opens without it).
bool present(FamilyFile& file);

// Every pair the file keeps; none for a file without the table.
QSet<Pair> read(FamilyFile& file);

// Keeps the pair; a pair already kept stays once. The caller runs it inside a transaction.
// Returns whether the pair is new. Throws StoreError when the file has no table for it.
bool add(FamilyFile& file, const QString& a, const QString& b);

// Lets go of the pair, when kept; the caller runs it inside a transaction. Nothing for a file
// without the table.
void remove(FamilyFile& file, const QString& a, const QString& b);

} // namespace distinct_persons

#pragma once

#include <QString>

class FamilyFile;

// The tables that keep a family's change log: who changed which person's column from what to
// what, batch by batch, so that copies of one family can be brought together. Persons are
// named by their identifiers (識別子), never by code or rowid. The undo history does not record
// the log: it is never taken back, an undo is a batch of its own. It records the 食い違い:
// undoing a merge takes its conflicts back, undoing a decision opens the conflict again.
namespace change_log_tables {

inline const QString kFamily = QStringLiteral("家系情報");    // 項目 → 値
inline const QString kBatches = QStringLiteral("変更バッチ"); // one row per commit
inline const QString kChanges = QStringLiteral("変更");       // one row per person and column
inline const QString kConflicts = QStringLiteral("食い違い"); // kept until the user decides

// Keys of "家系情報".
inline const QString kFamilyIdKey = QStringLiteral("家系識別子");
// The last batch (連番) written to a change file; the next export starts after it.
inline const QString kLastExportKey = QStringLiteral("書き出し済み");

// The statements that create the tables, separated by ";", without the family id.
QString createSql();

// Whether the file has the tables (a file whose format could not be updated has not).
bool present(FamilyFile& file);

// Creates the tables and gives the family its id; the caller runs it inside a transaction.
void create(FamilyFile& file);

// The id the family was given once, kept by every backup and copy; empty when it has none.
QString familyId(FamilyFile& file);

// Gives the family file at `path`, not open elsewhere, a new id: a new family copied from the
// template is not the template's family. A file without the tables is left as it is (its
// migration gives it an id). False when the file could not be written.
bool renewFamilyId(const QString& path);

} // namespace change_log_tables

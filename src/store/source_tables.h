#pragma once

#include <QString>
#include <QStringList>

class FamilyFile;

// The tables that hold the 戸籍 a family keeps as its sources: one row per document in
// "戸籍", one row per person a document lists in "戸籍記載". Documents and persons are named
// by their identifiers (UUIDs), never by rowid or lineage code, so that links survive
// renumbering, undo and the copies a family is shared through.
namespace source_tables {

inline const QString kDocuments = QStringLiteral("戸籍");
inline const QString kEntries = QStringLiteral("戸籍記載");

// The columns of "戸籍", in table order.
enum class DocumentColumn {
    Uid,          // 識別子
    Kind,         // 種別: 現戸籍, 除籍, 改製原戸籍
    Domicile,     // 本籍
    Head,         // 筆頭者 (or 戸主), the name as written
    HeadTitle,    // 筆頭者 or 戸主
    Compiled,     // 編製日, as typed
    Closed,       // 消除日, as typed
    PreviousUid,  // 従前戸籍 held in the family
    PreviousText, // 従前戸籍 as written, when not held
    NextUid,      // 転籍先 held in the family
    NextText,     // 転籍先 as written, when not held
    ObtainedFrom, // 入手先
    ObtainedOn,   // 入手日
    ScanFile,     // a file name in the family's photo folder
    Remarks,      // 備考
    Count
};
// The columns of "戸籍記載", in table order.
enum class EntryColumn {
    Uid,         // 識別子
    DocumentUid, // 戸籍
    PersonUid,   // 人物; empty for a person not linked to the family
    Name,        // 氏名 as written in the document
    Particulars, // 身分事項 as transcribed
    Position,    // 順番 in the document
    Count
};

QString columnName(DocumentColumn column);
QString columnName(EntryColumn column);
// Every column of the table, quoted, in table order, for SELECT and INSERT.
QString documentColumnList();
QString entryColumnList();

// The statements that create both tables and their indexes, for a new family file and for
// the migration of an older one.
QString createSql();

// Whether the file has the tables (a file whose migration failed opens without them).
bool present(FamilyFile& file);

// Removes the entries of persons the family no longer holds; returns how many. Commands that
// delete persons call it inside their transaction, so that a document stays and only the
// entries of the deleted go with them. Does nothing on a file without the tables.
int dropEntriesOfMissingPersons(FamilyFile& file);

} // namespace source_tables

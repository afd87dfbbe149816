#pragma once

#include "store/records.h"
#include <QHash>
#include <QString>

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class FamilyFile;

// The 戸籍 a family keeps as its sources: each document (現戸籍, 除籍, 改製原戸籍) with the
// persons it lists and the 身分事項 transcribed for each. Documents link to the one they came
// from (従前戸籍) and the one they moved to (転籍先), so the chain can be walked. Persons and
// documents are named by their identifiers. Reading never changes the file; each command runs
// in one transaction and throws StoreError, leaving the file as it was, when it refuses or a
// write fails. The caller names the undo step (runAsStep).
namespace koseki {

enum class Kind { Current, Removed, Remade }; // 現戸籍, 除籍, 改製原戸籍

// "現戸籍", "除籍", "改製原戸籍": the words stored and shown.
QString kindName(Kind kind);
std::optional<Kind> kindFromName(const QString& name);
// The certified copy the office hands over: "戸籍謄本", "除籍謄本", "改製原戸籍謄本".
QString copyName(Kind kind);

// One person as a document lists him.
struct Entry {
    QString uid;
    QString personUid;   // empty when the person is not (yet) in the family
    QString name;        // as written in the document
    QString particulars; // 身分事項 as transcribed
    bool operator==(const Entry&) const = default;
};

struct Document {
    QString uid; // given by save() when empty
    Kind kind = Kind::Removed;
    QString domicile;                             // 本籍
    QString head;                                 // 筆頭者 or 戸主, as written
    QString headTitle = QStringLiteral("筆頭者"); // or "戸主" in documents before 1948
    QString compiled;                             // 編製日, as typed
    QString closed;                               // 消除日, as typed
    QString previousUid;                          // 従前戸籍, when the family holds it
    QString previousText;                         // 従前戸籍 as written, when it does not
    QString nextUid;                              // 転籍先, when the family holds it
    QString nextText;                             // 転籍先 as written, when it does not
    QString obtainedFrom;                         // 入手先 (the office)
    QString obtainedOn;                           // 入手日
    QString scanFile;                             // a file name in the family's photo folder
    QString remarks;
    std::vector<Entry> entries; // in the order of the document
    bool operator==(const Document&) const = default;
};

// "除籍謄本 本籍 東京都… 筆頭者 佐藤一郎": the document named as a source is cited.
QString title(const Document& document);

// Every document of the family, in the order they were entered; none for a file without the
// tables.
std::vector<Document> readAll(FamilyFile& file);
std::optional<Document> read(FamilyFile& file, const QString& uid);

// A document that lists a person, with his entry in it.
struct Citation {
    Document document;
    Entry entry;
};
// The documents that list `personUid`, in the order they were entered.
std::vector<Citation> citationsOf(FamilyFile& file, const QString& personUid);

// A document that lists a person, as a line beside him: its title and his 身分事項.
struct Listing {
    QString title;
    QString particulars;
};
// The documents that list each person, in the order they were entered, by person identifier;
// nobody for a file without the tables. One query for the whole family: a window keeps the
// result and reads it again only when the sources change, so a click asks the file nothing.
QHash<QString, std::vector<Listing>> allListings(const Records& records);

// The documents of the chain `uid` stands in, oldest first: followed through 従前戸籍 and 転籍先
// both ways (a document another names as its 従前戸籍 comes after it), each once.
std::vector<Document> chainOf(const std::vector<Document>& documents, const QString& uid);
// The document `document` came from, and the one it moved to, as held in `documents`: its own
// link, else a document that names it the other way; none when the family holds neither.
std::optional<Document> previousOf(const std::vector<Document>& documents,
                                   const Document& document);
std::optional<Document> nextOf(const std::vector<Document>& documents, const Document& document);

// Writes `document` with its entries, replacing the one with its identifier; returns the
// identifier. Refuses (StoreError) an unknown link, a link to itself, a person the family
// lacks, an entry with neither person nor name, a scan name that is not a plain file name, and
// a document with neither 本籍 nor 筆頭者.
QString save(Records& records, Document document);

// Writes `documents` into a family file being made (an import), inside the caller's
// transaction and without checks of links or persons: the caller made them from one file.
// Throws StoreError.
void insertAll(FamilyFile& file, const std::vector<Document>& documents);

// Removes the document and its entries. Documents that named it as 従前戸籍 or 転籍先 keep it
// as written text.
void remove(Records& records, const QString& uid);

// Commits `transaction` of a command that writes only the source tables. The cursor judges a
// failed commit by the person rows, which such commands leave alone: when it says the change
// reached the file, `reached` asks the file, and a change it does not hold leaves what the
// file holds unknown (the family is read again).
void commitSources(Records::Transaction& transaction, const std::function<bool()>& reached);

} // namespace koseki

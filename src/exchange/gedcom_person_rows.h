#pragma once

#include "exchange/gedcom_people.h"
#include "tree/row_writing.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// The columns of a person row from an INDI record: names, former name, dates as typed,
// address, telephone, remarks, the photo and a restriction (非公開). What has no column of its own
// but belongs to the person (other events, places, other names) is added to the remarks, each line
// marked "［取込］"; the rest is counted for the import report.
namespace gedcom {

inline const QString kImportedMark = QStringLiteral("［取込］");

// What the file held that no column takes, for the report.
struct Tally {
    int replacedIdentifiers = 0; // _UID values that are no UUID, given a new identifier
    int sourceCitations = 0;
    int importedRemarkLines = 0;
    int personsWithImportedRemarks = 0;
    QMap<QString, int> skippedTags; // "INDI.CHAN", "FAM._STAT" → count
};

struct PhotoReference {
    QString file; // as the file names it
    int line = 0;
};

struct PersonRow {
    RowValues values; // the fields; code, ID, links and the facts of families are the caller's
    std::optional<PhotoReference> photo;
};

// A family's marriage and divorce dates as typed.
struct MarriageDates {
    QString marriage;
    QString divorce;
};

class PersonRows {
public:
    PersonRows(const People& people, Tally& tally) : people_(people), tally_(tally) {}

    PersonRow build(int person);

    // The lines a family's own facts (events, notes) add to the remarks of the partner whose
    // row carries the marriage.
    QStringList familyRemarks(const Family& family);
    MarriageDates marriageDates(const Family& family) const;

private:
    QString noteText(const Node& note) const;
    const Node* typedDateNote(const Node& event) const;
    QString dateOf(const Node& event) const;
    QString eventLine(const Node& event, const QString& label) const;
    void factDetails(const QString& owner, const Node& fact, const QString& label,
                     const QStringList& taken, QStringList& lines);
    void nameDetails(const Node& name, QStringList& lines);
    QString pedigreeLine(const Node& familyLink) const;
    void skip(const QString& owner, const Node& line);
    void countInside(const Node& line);

    void takeReadings(const Node& name, RowValues& row, QStringList& imported);
    QString identifierOf(const Node& record);

    const People& people_;
    Tally& tally_;
    QSet<QString> identifiers_;
};

} // namespace gedcom

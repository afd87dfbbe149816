#pragma once

#include "exchange/gedcom_reader.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The persons and families of a GEDCOM file with their links resolved both ways: a child
// named by a family or naming the family is its child either way, once. Pointers to records
// the file lacks are dropped and told.
namespace gedcom {

// How our exports write two persons the user said are not one (「別人」): "1 ASSO @<other>@"
// with "2 RELA 別人" under the one of the two whose identifier sorts first. An association
// is what other programs keep and write back pointing at their own numbers for the persons;
// a tag of our own would come back as an event (Gramps).
inline const QString kDistinctRelation = QStringLiteral("別人");

struct Individual {
    const Node* node = nullptr;
    std::vector<int> parentFamilies; // in the order the person or the family names them
    std::vector<int> spouseFamilies;
};

struct Family {
    const Node* node = nullptr;
    int husband = -1;
    int wife = -1;
    std::vector<int> children; // in the order of the file
};

struct PersonName {
    QString surname;
    QString given;
};

class People {
public:
    explicit People(const Document& document);

    const std::vector<Individual>& persons() const { return persons_; }
    const std::vector<Family>& families() const { return families_; }
    // What did not fit: pointers to missing records, a person his own ancestor.
    const QStringList& problems() const { return problems_; }

    std::optional<int> personByXref(const QString& xref) const;
    // The record a pointer names ("OBJE", "NOTE", "SOUR"); null when the file lacks it.
    const Node* record(const QString& xref) const;

    // Whether `line` of the person's record is our mark of two persons (kDistinctRelation)
    // that names another person of the file.
    bool isDistinctMark(int person, const Node& line) const;
    // Every pair so marked, by person, the smaller first, each once.
    std::vector<std::pair<int, int>> distinctPairs() const;

    // The other partners of `person`, in the order of its families, each once.
    std::vector<int> partners(int person) const;
    // The children of all of a person's families, each once: by birth when every one has a
    // birth date that says which came first, else in the order of the file.
    std::vector<int> children(int person) const;
    // The parents of the first family the person is a child of.
    std::vector<int> parents(int person) const;

    // The person's name as the file gives it, from the first NAME that is no maiden name.
    PersonName name(int person) const;
    // "佐藤 太郎 (I12, 1970–2020)", for lists and the report.
    QString label(int person) const;

    // Descendants in the file, each counted once however often reached.
    int descendantCount(int person) const;
    // The person with the most descendants (the first in the file on a tie); none for a file
    // without persons.
    std::optional<int> mostDescendants() const;

private:
    void checkCycles();

    std::vector<Individual> persons_;
    std::vector<Family> families_;
    QHash<QString, int> personIndex_;
    QHash<QString, const Node*> records_;
    QStringList problems_;
    mutable std::vector<int> visitStamp_;
    mutable int stamp_ = 0;
};

// "/佐藤/ 太郎", "太郎 /佐藤/", with GIVN and SURN under it taking precedence.
PersonName nameOf(const Node& nameNode);

// The first day a GEDCOM date value may be, as yyyymmdd (month and day 0 when not given),
// to sort children by; none for a value that is no date.
std::optional<int> sortKey(const QString& gedcomDate);

} // namespace gedcom

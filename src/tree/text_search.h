#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class Records;

// Finding persons by a piece of text in their surname, given name, former surname, address
// or remarks, whatever the width, kana or letter case typed.
namespace text_search {

// One line per hit, in table order: ID, five blanks, surname and given name, thirteen
// blanks, "$" and the lineage code. An empty query finds nothing.
QStringList search(Records& records, const QString& query);

// Where a found person is shown: the main-lineage person whose table comes first, and for
// a member (or a member's spouse) of a spouse's family that family, the person to select in
// its tree and the main table's column of the spouse whose family it is.
struct Target {
    QString mainPerson;
    QString familySpouse; // the family's spouse code, empty for the main lineage
    QString person;       // the node to select in the sub lineage tree
    int spouseColumn = 0; // 2 to 10
};

// The target of a result line (everything after the first "$" is the code); none for a
// line without a usable code.
std::optional<Target> targetOf(const QString& line);

} // namespace text_search

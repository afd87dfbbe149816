#pragma once

#include <QList>
#include <QString>
#include <optional>

class FamilyGraph;
class Records;

// Finding persons by a piece of text in their surname, given name, former surname, address
// or remarks, whatever the width, kana or letter case typed.
namespace text_search {

// One found row: the line the result list shows and the row's lineage code. The code travels
// beside the line, never read back out of it: a name may itself hold a "$".
struct Hit {
    QString line; // ID, five blanks, surname and given name, thirteen blanks, "$" and the code
    QString code; // empty for a row without a code
};

// The hits in table order. An empty query finds nothing. The cursor ends on the table's rows.
QList<Hit> search(Records& records, const QString& query);
// The same hits, read without moving the cursor, for windows that search beside the tables.
QList<Hit> searchRows(const Records& records, const QString& query);

// Where a found person is shown: the main-lineage person whose table comes first, and for
// a member (or a member's spouse) of a spouse's family that family, the person to select in
// its tree and the main table's column of the spouse whose family it is.
struct Target {
    QString mainPerson;
    QString familySpouse; // the family's spouse code, empty when no sub tree is to be shown
    QString person;       // the node to select in the sub lineage tree
    int spouseColumn = 0; // 2 to 10
};

// The target of a found code; none for a code outside the lineage grammar. The spouse whose
// family it is comes from the main person's links, wherever a reorder put her; when no link
// names the family, only the main person is shown. The cursor does not move.
std::optional<Target> targetOf(const FamilyGraph& graph, const QString& code);

} // namespace text_search

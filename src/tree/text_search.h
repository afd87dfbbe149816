#pragma once

#include "store/records.h"

#include <QList>
#include <QString>
#include <optional>

class FamilyGraph;
class PersonSearch;
class Records;

// Finding persons by what the user types (PersonSearch: a piece of the name, the reading in
// kana or romaji, another form of a kanji, a birth year in either calendar, or a piece of the
// former surname, address or remarks) and showing the one picked.
namespace text_search {

// One found person: the line the result list shows (name, reading and birth date) and the
// row's lineage code, which travels beside the line and is never read back out of it.
struct Hit {
    QString line;
    QString code; // empty for a row without a code
};

struct Hits {
    QList<Hit> listed; // the first `limit` found, in table order
    qsizetype total = 0;
};

// The persons `query` finds in `records`, which `index` must be current for. Only the first
// `limit` are made into lines: a word of one letter can find most of a large family, and
// the list is looked at while typing.
Hits search(const PersonSearch& index, const Records& records, const QString& query,
            qsizetype limit);

// The result line of a row: "山田　太郎（やまだ たろう）　生 昭和45年3月12日（1970年）"; the
// reading and the birth only when filled, a birth date written in the era with its western
// year, a birth text that is no date as typed.
QString resultLine(const Records::RowView& row);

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

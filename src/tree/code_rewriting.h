#pragma once

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class Records;

// Rewriting lineage codes in place: the code column and the nine spouse-link columns of
// every row that holds a code built from a rewritten one.
namespace code_rewriting {

using Turn = std::pair<QString, QString>; // old code part, new code part

// Sibling renumbering: the turns run one after another, each replacing every occurrence
// of its old part in what the previous turns left.
QString renumbered(const QString& value, const std::vector<Turn>& turns);

// Reordering: a value is rewritten by the first turn whose old part it contains, and by no
// later one (so siblings can swap places and rotate).
QString reordered(const QString& value, const std::vector<Turn>& turns);

// The functions below store only rows that change and return how many did; the caller runs
// them inside a transaction.

// Closes the gap left by deleting child number `own` of `parent`, which had `children`
// children: the younger siblings move up one number each, with everything built from them.
int closeSiblingGap(Records& records, const QString& parent, int own, int children);

// Gives the children of `parent` their new order: turn j moves the sibling at code old to
// code new. Everything built from a sibling moves with it. Returns the rows changed.
int applySiblingOrder(Records& records, const QString& parent, const std::vector<Turn>& turns);

// Codes that an interrupted reorder of an older program version left marked with "chek":
// each is unmarked unless the unmarked code is held by another row; those are listed in
// `unresolved` and left alone (with the links to them).
struct MarkerRepair {
    int rowsRepaired = 0;
    QStringList unresolved;
};
inline const QString kReorderMarker = QStringLiteral("chek");
MarkerRepair repairReorderMarkers(Records& records);

} // namespace code_rewriting

#pragma once

#include "store/work_progress.h"

#include "tree/code_changes.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class Records;

// Rewriting lineage codes in place: removing the rows of some persons and renaming others,
// in the code column and in the nine spouse-link columns of every row, in one pass.
namespace code_rewriting {

// How a rewrite treats a code value: whether its row goes, and the new text of a value
// that stays (the value itself when it does not move).
struct Rewrite {
    // Texts of which every code the rewrite removes or renames, and every new code it gives,
    // holds one (the codes of the persons whose branches move, say); empty when any code may
    // change. A command names them so that a rewrite costs the rows it touches, not the
    // whole family.
    QStringList within;
    std::function<bool(const QString& code)> removes = [](const QString&) { return false; };
    std::function<QString(const QString& value)> renames = [](const QString& value) {
        return value;
    };
};

// Applies `rewrite` to every row: removed rows are deleted; the code and links of the others
// are renamed; a link that names a removed person is emptied together with its given name,
// wherever the linking row stands.
// Refuses (StoreError, nothing written by this call's caller's transaction) when a renamed
// code would be held by another row. Stores only rows that change. The caller runs it
// inside a transaction. `progress` hears how far it is; it cannot stop part way.
CodeChanges apply(Records& records, const Rewrite& rewrite, const ProgressStep& progress = {});

// Renaming that moves whole branches: in every value below one of the children of `parent`
// named in `siblings` (old child code -> new child code), the child's code is replaced by
// its new one. Values below other persons are unchanged.
std::function<QString(const QString&)> renameSiblings(const QString& parent,
                                                      QHash<QString, QString> siblings);

// The child codes of `parent` that rows hold, with their numbers (01 to 99), in number order.
// The cursor does not move.
QList<std::pair<int, QString>> childrenInFile(const Records& records, const QString& parent);

// Codes that an interrupted reorder of an older program version left marked with "chek" in
// front. Decided for the whole file: every marker is stripped when no two rows end up with
// one code; otherwise nothing changes and `unresolved` lists the marked codes that would
// collide. The caller runs it inside a transaction.
struct MarkerRepair {
    int rowsRepaired = 0;
    QStringList unresolved;
};
MarkerRepair repairReorderMarkers(Records& records);

} // namespace code_rewriting

/*
 * Rewrites copies of the lineage trees and the print grids so that each person appears as the
 * privacy filter shows her, counting the protected and left-out persons on the sheet. protectTree
 * walks the tree from its root's children with an explicit stack. It drops a left-out person's
 * node with its branch and retexts the nodes whose shown texts differ. protectTable matches each
 * grid column to a person by code and rewrites each field cell the filter changes. Both return
 * zero counts when protectLiving is off.
 */
#include "tree/print_privacy.h"

#include "store/lineage_codes.h"
#include "tree/grid_rows.h"
#include "tree/lineage_tree_model.h"
#include "tree/person_grid_model.h"

#include <vector>

namespace print_privacy {

namespace {

using PersonId = FamilyGraph::PersonId;

// The node text the trees give a row, "姓 名/spouse 1/spouse 2", from the texts the filter
// shows; a main-lineage name not given reads "-", a sub-lineage given name not given is left
// out with its space. A left-out spouse leaves no "/".
QString nodeText(const family::PrivacyFilter& filter, PersonId person, bool mainLineage) {
    const Records::RowView row = filter.kinship().graph().row(person);
    const auto shown = [&](Column column) { return filter.text(person, column); };
    QString text;
    if (mainLineage) {
        // Null, not empty, decides the "-": a main-lineage row with a null surname and the given
        // name "太郎" reads "- 太郎".
        text = (row.isNull(Column::Surname) ? QStringLiteral("-") : shown(Column::Surname)) +
               QLatin1Char(' ') +
               (row.isNull(Column::GivenName) ? QStringLiteral("-") : shown(Column::GivenName));
    } else {
        text = shown(Column::Surname);
        if (!row.isNull(Column::GivenName)) {
            text += QLatin1Char(' ') + shown(Column::GivenName);
        }
    }
    for (int slot = 1; slot <= 2; ++slot) {
        // A spouse counts as left out when the row holds a link code that the filter shows empty;
        // her name is then dropped as well, so no "/" is written for her.
        const bool spouseLeftOut =
            shown(spouseCodeColumn(slot)).isEmpty() && !row.text(spouseCodeColumn(slot)).isEmpty();
        if (!row.isNull(spouseNameColumn(slot)) && !spouseLeftOut) {
            text += QLatin1Char('/') + shown(spouseNameColumn(slot));
        }
    }
    return text;
}

// Whether the filter shows anything of the node's texts differently.
bool nodeChanges(const family::PrivacyFilter& filter, PersonId person) {
    const Records::RowView row = filter.kinship().graph().row(person);
    for (const Column column : {Column::Surname, Column::GivenName, spouseCodeColumn(1),
                                spouseNameColumn(1), spouseCodeColumn(2), spouseNameColumn(2)}) {
        // Compared with the row's stored text, so that only nodes the filter alters are retexted.
        if (filter.text(person, column) != row.text(column)) {
            return true;
        }
    }
    return false;
}

// "旧姓[姓名]の家系" of the spouse whose family the sub lineage tree shows, when she is
// protected; empty otherwise.
QString subRootText(const family::PrivacyFilter& filter, const QString& memberCode) {
    const FamilyGraph& graph = filter.kinship().graph();
    const std::optional<FamilyGraph::Family> family =
        graph.familyByKey(lineage::familyPrefix(memberCode));
    if (!family || !family->spouse) {
        return {};
    }
    const PersonId spouse = *family->spouse;
    if (!filter.isProtected(spouse) && !filter.isLeftOut(spouse)) {
        return {}; // the root as the screen's tree has it
    }
    // Checked before the protected case, so that a left-out spouse shows only the generic title
    // and none of her names.
    if (filter.isLeftOut(spouse)) {
        return QStringLiteral("配偶者の家系");
    }
    return filter.text(spouse, Column::FormerName) + QLatin1Char('[') +
           filter.text(spouse, Column::Surname) + filter.text(spouse, Column::GivenName) +
           QStringLiteral("]の家系");
}

} // namespace

Counts protectTree(LineageTreeModel& tree, const family::PrivacyFilter& filter) {
    Counts counts;
    if (!filter.options().protectLiving) {
        return counts;
    }
    const FamilyGraph& graph = filter.kinship().graph();
    // A tree holding the main root key is treated as the main lineage; otherwise the sub root is
    // used, and a tree with neither is returned unchanged.
    const bool mainLineage = tree.contains(lineage::kMainRootKey);
    const QString root = mainLineage ? lineage::kMainRootKey : lineage::kSubRootKey;
    if (!tree.contains(root)) {
        return counts;
    }
    std::vector<QString> pending;
    for (const QString& key : tree.childKeys(root)) {
        pending.push_back(key);
    }
    if (!mainLineage && !pending.empty()) {
        if (const QString text = subRootText(filter, pending.front()); !text.isEmpty()) {
            tree.setText(root, text);
        }
    }
    while (!pending.empty()) {
        const QString key = pending.back();
        pending.pop_back();
        const std::optional<PersonId> person = graph.byCode(key);
        // Each node of the branch adds one to leftOut, the removed node included, even when its
        // code names no person: a left-out person with two children adds 3.
        if (person && filter.isLeftOut(*person)) {
            // The whole branch goes; those below are left out as well.
            std::vector<QString> branch{key};
            while (!branch.empty()) {
                const QString below = branch.back();
                branch.pop_back();
                ++counts.leftOut;
                if (const auto gone = graph.byCode(below); gone && filter.isProtected(*gone)) {
                    ++counts.protectedPersons;
                }
                for (const QString& child : tree.childKeys(below)) {
                    branch.push_back(child);
                }
            }
            tree.removeNode(key);
            // Skips pushing the children, since the branch was already counted.
            continue;
        }
        if (person) {
            counts.protectedPersons += filter.isProtected(*person) ? 1 : 0;
            if (nodeChanges(filter, *person)) {
                tree.setText(key, nodeText(filter, *person, mainLineage));
            }
        }
        for (const QString& child : tree.childKeys(key)) {
            pending.push_back(child);
        }
    }
    return counts;
}

Counts protectTable(const PersonGridModel& source, PersonGridModel& cells,
                    const family::PrivacyFilter& filter) {
    Counts counts;
    if (!filter.options().protectLiving) {
        return counts;
    }
    const FamilyGraph& graph = filter.kinship().graph();
    // Column 0 is skipped. The code comes from the unfiltered source, so a code cell the filter
    // rewrites in cells still finds its person.
    for (int column = 1; column < cells.columnCount(); ++column) {
        const QString code = source.text(grid_row::kCode, column);
        const std::optional<PersonId> person = code.isEmpty() ? std::nullopt : graph.byCode(code);
        if (!person) {
            continue;
        }
        counts.leftOut += filter.isLeftOut(*person) ? 1 : 0;
        counts.protectedPersons += filter.isProtected(*person) ? 1 : 0;
        for (int row = grid_row::kFirstField; row <= grid_row::kLastField; ++row) {
            // Dereferenced without a check: every row from kFirstField to kLastField must map to a
            // column.
            const Column field = *grid_row::columnOfRow(row);
            // The cell's current text is given to the filter, so that an unsaved edit is what it
            // shows or replaces.
            const QString shown = filter.text(*person, field, cells.text(row, column));
            if (shown != cells.text(row, column)) {
                cells.setText(row, column, shown);
                // A photo cell the filter empties also loses its picture, so no image prints under
                // an empty name.
                if (row == grid_row::kPhoto && shown.isEmpty()) {
                    cells.setPicture(row, column, QImage());
                }
            }
        }
    }
    return counts;
}

} // namespace print_privacy

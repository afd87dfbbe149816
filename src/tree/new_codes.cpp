#include "tree/new_codes.h"

#include "store/lineage_codes.h"
#include "store/records.h"
#include "tree/code_rewriting.h"

std::optional<QString> newChildCode(const QString& parent, int childrenInTree, Records& records) {
    const auto candidate = lineage::childCode(parent, childrenInTree + 1);
    if (!candidate || !records.locateCode(*candidate)) {
        return candidate;
    }
    int highest = 0;
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        const QString code = records.text(Column::Code);
        if (code.size() == parent.size() + 2 && code.startsWith(parent)) {
            bool numeric = false;
            const int number = code.right(2).toInt(&numeric);
            if (numeric && number > highest) {
                highest = number;
            }
        }
    }
    return lineage::childCode(parent, highest + 1);
}

std::optional<QString> newSiblingCode(const QString& person, const Records& records) {
    const auto parent = lineage::parentCode(person);
    if (!lineage::isMainLineage(person) || !lineage::isWellFormed(person) || !parent) {
        return std::nullopt;
    }
    const auto children = code_rewriting::childrenInFile(records, *parent);
    return lineage::childCode(*parent, children.isEmpty() ? 1 : children.last().first + 1);
}

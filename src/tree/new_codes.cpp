/*
 * Derives the lineage code for a new child or younger sibling from the children already in the
 * file.
 */
#include "tree/new_codes.h"

#include "store/lineage_codes.h"
#include "store/records.h"
#include "tree/code_rewriting.h"

std::optional<QString> newChildCode(const QString& parent, const Records& records) {
    const auto children = code_rewriting::childrenInFile(records, parent);
    // With no children the number 1 is used; otherwise one past the last child found.
    return lineage::childCode(parent, children.isEmpty() ? 1 : children.last().first + 1);
}

std::optional<QString> newSiblingCode(const QString& person, const Records& records) {
    const auto parent = lineage::parentCode(person);
    if (!lineage::isMainLineage(person) || !lineage::isWellFormed(person) || !parent) {
        return std::nullopt;
    }
    return newChildCode(*parent, records);
}

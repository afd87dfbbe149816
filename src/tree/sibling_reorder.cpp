/*
 * Gives a parent's children new numbers by the order of a list. reorder checks the whole list
 * first: each entry must be a well-formed, unrepeated child of the parent. For each child whose
 * number changes, it maps the current code to the code of its new place. When nothing moves it
 * returns empty changes without opening a transaction. Otherwise code_rewriting applies the
 * renames, and the transaction commits only when every write succeeds.
 */
#include "tree/sibling_reorder.h"

#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"
#include "tree/code_rewriting.h"

#include <QSet>

namespace sibling_reorder {

CodeChanges reorder(Records& records, const QString& parent, const QStringList& newOrder,
                    const ProgressStep& progress) {
    const auto refuse = [](const QString& code) {
        return StoreError(QStringLiteral("整理番号 [ %1 ] は並び換えできません。").arg(code));
    };
    if (!lineage::isWellFormed(parent) || newOrder.size() > lineage::kMaxChildren) {
        throw refuse(parent);
    }
    QHash<QString, QString> moves;
    QSet<QString> seen;
    // j counts from 1, so the first child listed gets childCode(parent, 1); a child already at its
    // number adds no move.
    for (int j = 1; j <= newOrder.size(); ++j) {
        const QString& child = newOrder[j - 1];
        if (lineage::parentCode(child) != parent || !lineage::isWellFormed(child) ||
            seen.contains(child)) {
            throw refuse(child);
        }
        seen.insert(child);
        const auto numbered = lineage::childCode(parent, j);
        if (!numbered) {
            throw refuse(child); // a code from elsewhere past the longest a code may be
        }
        const QString& target = *numbered;
        if (target != child) {
            moves.insert(child, target);
        }
    }
    if (moves.isEmpty()) {
        return {};
    }
    Records::Transaction transaction(records);
    code_rewriting::Rewrite rewrite;
    // The branches that move and the numbers they move to.
    for (auto it = moves.cbegin(); it != moves.cend(); ++it) {
        rewrite.within << it.key() << it.value();
    }
    // moves is handed over only after the loop above has copied its keys and values into
    // rewrite.within.
    rewrite.renames = code_rewriting::renameSiblings(parent, std::move(moves));
    CodeChanges changes = code_rewriting::apply(records, rewrite, progress);
    transaction.commit();
    return changes;
}

} // namespace sibling_reorder

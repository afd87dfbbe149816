/*
 * Turns one undo or redo result into CodeChanges, recording moves, removals, additions and
 * rewrites in that order.
 */
#include "tree/history_changes.h"

CodeChanges changesOfHistoryStep(const ChangeHistory::Result& result) {
    CodeChanges changes;
    for (auto moved = result.movedCodes.cbegin(); moved != result.movedCodes.cend(); ++moved) {
        changes.recordMove(moved.key(), moved.value());
    }
    for (const QString& removed : result.removedCodes) {
        changes.recordRemoval(removed);
    }
    for (const QString& added : result.addedCodes) {
        changes.recordAddition(added);
    }
    for (const QString& rewritten : result.rewrittenCodes) {
        changes.recordRewrite(rewritten);
    }
    // Marking every write as named lets the main tree be refreshed branch by branch instead of
    // being rebuilt whole.
    changes.recordThatEveryWriteIsNamed();
    return changes;
}

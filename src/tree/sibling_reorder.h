#pragma once

#include "store/work_progress.h"

#include "tree/code_changes.h"

#include <QStringList>

class Records;

// Giving the children of one person a new order, in one transaction.
namespace sibling_reorder {

// `newOrder` lists the current codes of the children of `parent` in their new order: the
// child listed j-th becomes child number j, with its descendants, spouses and their families,
// and every link to any of them. Throws StoreError, leaving the file as it was, when the list
// names a code that is not a child of `parent`, names one twice, or when a write fails.
CodeChanges reorder(Records& records, const QString& parent, const QStringList& newOrder,
                    const ProgressStep& progress = {});

} // namespace sibling_reorder

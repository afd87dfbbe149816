#pragma once

#include <QString>
#include <optional>

class Records;

// The lineage code of a new child of `parent`, which has `childrenInTree` children in its
// tree: normally the next number in order. When that code is already held by a row (child
// numbers with a gap), the number after the highest one in use, so the new child still
// comes last. None when the number would pass 99.
std::optional<QString> newChildCode(const QString& parent, int childrenInTree, Records& records);

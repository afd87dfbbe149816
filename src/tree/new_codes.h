#pragma once

#include <QString>
#include <optional>

class Records;

// The longest code a family may hold: the most the code column of the original's files (an
// Access text column) can hold. Commands that lengthen codes refuse to pass it.
inline constexpr int kMaxCodeLength = 255;

// The lineage code of a new child of `parent`, which has `childrenInTree` children in its
// tree: normally the next number in order. When that code is already held by a row (child
// numbers with a gap), the number after the highest one in use, so the new child still
// comes last. None when the number would pass 99.
std::optional<QString> newChildCode(const QString& parent, int childrenInTree, Records& records);

// The code of a new younger sibling of the main-lineage person `person`: a new last child of
// its parent, numbered after the highest child number in use. None for the top person (who
// has no parent), a person outside the main lineage, or when the parent has no room for
// another child. The cursor does not move.
std::optional<QString> newSiblingCode(const QString& person, const Records& records);

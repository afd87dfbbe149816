#pragma once

#include <QString>
#include <optional>

class Records;

// The lineage code of a new child of `parent`: the number after the highest child number in
// use, so that the new child comes last even where numbers were left out (children 01, 02
// and 05 give 06, not 03 or 04). None when the number would pass 99 or the code the longest
// a code may be (lineage::kMaxCodeLength). The cursor does not move.
std::optional<QString> newChildCode(const QString& parent, const Records& records);

// The code of a new younger sibling of the main-lineage person `person`: a new last child of
// its parent. None for the top person (who has no parent), a person outside the main
// lineage, or when the parent has no room for another child.
std::optional<QString> newSiblingCode(const QString& person, const Records& records);

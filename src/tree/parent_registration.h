#pragma once

#include "store/work_progress.h"

#include "tree/code_changes.h"
#include "tree/row_writing.h"

#include <QString>
#include <vector>

class Records;

// Registering a parent above the top person: the family grows one generation upward.
namespace parent_registration {

// Whether `code` is the top person's: a main-lineage code of at most three characters.
bool isTopCode(const QString& code);

// Throws the refusal registerParentAbove() would give before writing anything, whatever
// the parent and spouses: `top` not the family's only top person, its first child's code
// outside the grammar, or a code that would outgrow lineage::kMaxCodeLength.
void checkRoomAbove(const Records& records, const QString& top);

// Makes `parent` the new top person, under the code `top` has now, and `top` its first child.
// Every code of the family moves one generation down (the main lineage, the spouses' families
// and their members' spouses, codes still marked by an interrupted reorder) together with
// every link that names one; each row keeps its rowid and identifier. The spouses prepared
// with the parent carry the codes and links of spouses of the top code, and each gets the two
// placeholders of its family. One transaction.
//
// Refuses (StoreError, the file as it was) when `top` is not the family's only top person,
// when its first child's code would break the grammar, when a code would grow longer than
// lineage::kMaxCodeLength, when a spouse's code is not one of the parent's, or when a write fails.
// `progress` hears how far the codes are rewritten.
CodeChanges registerParentAbove(Records& records, const QString& top, const RowValues& parent,
                                const std::vector<RowValues>& spouses,
                                const ProgressStep& progress = {});

} // namespace parent_registration

#pragma once

#include <QString>

class PersonGridModel;
class Records;

// Removing persons: a person with everything registered below, and one spouse of a
// principal with the spouses after it closing the gap. Each runs in one transaction and
// throws StoreError, leaving the file as it was, when a write fails.
namespace deletion {

// Deletes every row whose code contains `code` (the person, the descendants, their spouses
// and the spouses' families), then moves the younger siblings up one number; `children` is
// the number of children the parent had before. Returns the rows deleted.
int deleteSubtree(Records& records, const QString& code, int children);

// Deletes the spouse in column `column` (2 to 10) of details table `table` (0 main lineage,
// 1 sub lineage): in the main lineage the spouse's whole family goes. The spouses after it
// move one column left, their codes (and every code and link built from them) rewritten to
// their new slot letters; the principal's links in column 1 follow. `spouseCode` is the
// code shown for the spouse (empty: nothing is deleted, the gap is still closed).
void deleteSpouse(PersonGridModel& details, int table, int column, const QString& spouseCode,
                  Records& records, const QString& photoFolder);

} // namespace deletion

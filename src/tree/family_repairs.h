#pragma once

#include <QString>
#include <QStringList>

class Records;

// Repairs the family check offers for faults it finds: each mends every instance of its fault
// the file holds, in one transaction of its own, and refuses what it cannot mend safely. The
// window asks the user first and runs each as one undo step. Each fills `outcome` before it
// commits: a commit the disk reports as failed may still have reached the file
// (StoreError::Effect::Applied), and then the outcome says what the file holds. Throws
// StoreError when the file refuses a write; with any other effect nothing is written.
namespace family_repairs {

struct Outcome {
    int mended = 0; // codes stripped, rows added or links written
    // One line for each instance left as it was, saying why.
    QStringList refused;
};

// Takes the marks of an interrupted reorder off every code, decided for the whole file as
// opening does: when any two rows would end up with one code, nothing changes and every
// marked code that would collide is refused.
void stripReorderMarkers(Records& records, Outcome& outcome);

// Adds the "先々代" and "先代" rows that spouses' families lack. A placeholder whose code a
// marked code would take once its mark is stripped is refused.
void restorePlaceholders(Records& records, Outcome& outcome);

// Makes every one-way spouse link two-way: the other row gets the link back in the slot its
// code calls for (the principal's slot of the spouse letter, a spouse's first slot), with the
// given name beside it, when that slot is empty. A slot that names someone else, or a link
// between rows whose codes say nothing of a marriage, is refused.
void completeSpouseLinks(Records& records, Outcome& outcome);

} // namespace family_repairs

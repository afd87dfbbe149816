#pragma once

#include "family/living_persons.h"

class LineageTreeModel;
class PersonGridModel;

// Tree and table printing through the privacy filter: what goes on a sheet of a protected
// person, and how many of the persons on it were protected.
namespace print_privacy {

// Of the persons the sheet would show without protection.
struct Counts {
    qsizetype protectedPersons = 0; // protected, left out or not
    qsizetype leftOut = 0;          // left out, descendants included
};

// The print tree (a copy of the main or the sub lineage tree) as the filter shows it: a
// left-out person's node goes with its branch, and names, in the nodes and in the sub
// lineage's root, are shown as the options say.
Counts protectTree(LineageTreeModel& tree, const family::PrivacyFilter& filter);

// The person columns of a print grid filled from the details table `source`: a protected
// person's fields as the filter shows them (an unsaved edit included), a left-out person's
// column empty, a left-out spouse's link name gone from the others' columns.
Counts protectTable(const PersonGridModel& source, PersonGridModel& cells,
                    const family::PrivacyFilter& filter);

} // namespace print_privacy

#pragma once

#include "tree/fact_input.h"

#include <QString>
#include <vector>

class PersonGridModel;
class Records;

// The person-fact rows of a person grid: which of them apply to the person in a column, and
// how the stored facts show there.
namespace fact_rows {

// What the facts of one person may hold.
struct FactContext {
    bool stored = true;        // the file has the fact columns (an older one read as it is has not)
    bool adoptionDates = true; // and those of the adoption's dates, added later still
    bool memorialFacts = true; // and 戒名, 墓所, 菩提寺 and 宗派, added after those
    bool marriage = false;     // a spouse: the marriage and divorce dates
    bool otherParent = false;  // hangs under a parent: which of the parent's spouses is the other
    std::vector<fact_input::ParentSpouse> parentSpouses; // in slot order

    // Whether fact row `row` may be edited for this person.
    bool applies(int row) const;
};

// The context of the person with lineage code `code`; the cursor does not move.
FactContext contextOf(const Records& records, const QString& code);
// The context of the person in grid column `column`: by its code, or, for a spouse column
// whose person has no code yet, a new spouse's.
FactContext contextOfColumn(const Records& records, const PersonGridModel& grid, int column);

// Writes the labels of the fact rows into the grid's label column.
void labelRows(PersonGridModel& grid);

// Shows the facts of the cursor's current row in column `column`, each as a text loaded from
// the file (not an edit): choices by their names, dates as typed with the other calendar and
// any flaw in the tooltip. Rows that do not apply to the person are shown empty and disabled.
void fill(PersonGridModel& grid, int column, const Records& records);

// Shows `stored` as the user's new value of `fact` in column `column`.
void setEdited(PersonGridModel& grid, int column, Column fact, const QString& stored,
               const FactContext& context);

} // namespace fact_rows

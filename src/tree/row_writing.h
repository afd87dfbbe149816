#pragma once

class PersonGridModel;
class Records;

// Writes column `column` of a details or registration table into the person row on which
// the cursor stands (or the row being added), then stores it: rows 1 to 9 and 11 to their
// fields, rows 12 to 20 and 21 to 29 to the nine spouse links. Empty cells are stored as
// null; row 10 is never written. Throws StoreError when the row cannot be stored.
void writeColumnToRow(const PersonGridModel& table, int column, Records& records);

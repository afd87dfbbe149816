#pragma once

class PersonGridModel;
class Records;

// Writes a details table back into the family file: first the principal's nine spouse links
// are taken from the spouse columns, then every column that holds a lineage code is written
// into the row with that code. All rows change together or, when a write fails, none does
// (StoreError is thrown and the file is as before).
void overwriteSave(PersonGridModel& table, Records& records);

// Numbers the column "ID" 1, 2, 3, … in table order, in one transaction; rows whose number
// is already right are not written. Throws StoreError.
void renumberIds(Records& records);

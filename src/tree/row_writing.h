#pragma once

#include "store/person_columns.h"

#include <QVariant>
#include <array>

class PersonGridModel;

// All columns of a person row, in table order.
using RowValues = std::array<QVariant, kColumnCount>;

// The person row that column `column` of a details or registration table describes: rows
// 1 to 9 and 11 give the fields and the code, rows 12 to 29 the nine spouse links. Empty
// cells become null; the family-tree cell and "ID" are never taken.
RowValues rowValuesOf(const PersonGridModel& table, int column);

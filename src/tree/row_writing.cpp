/*
 * Turns one column of a person grid into the values of a person row.
 */
#include "tree/row_writing.h"

#include "tree/grid_rows.h"
#include "tree/person_grid_model.h"

RowValues rowValuesOf(const PersonGridModel& table, int column) {
    RowValues values;
    for (int row = grid_row::kFirstField; row < PersonGridModel::kRows; ++row) {
        const auto field = grid_row::columnOfRow(row);
        if (!field) {
            continue;
        }
        const QString text = table.text(row, column);
        // Rows with no column mapping are skipped and empty cells become null, so the row never
        // holds an empty string.
        values[static_cast<size_t>(*field)] = text.isEmpty() ? QVariant() : QVariant(text);
    }
    return values;
}

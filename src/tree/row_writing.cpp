#include "tree/row_writing.h"

#include "store/records.h"
#include "tree/person_grid_model.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<int, Column>, 10> kFieldRows = {{
    {1, Column::Surname},
    {2, Column::GivenName},
    {3, Column::FormerName},
    {4, Column::Birth},
    {5, Column::Address},
    {6, Column::Phone},
    {7, Column::PhotoFile},
    {8, Column::Remarks},
    {9, Column::Death},
    {11, Column::Code},
}};

QVariant storedValue(const QString& cell) {
    return cell.isEmpty() ? QVariant() : QVariant(cell);
}

} // namespace

void writeColumnToRow(const PersonGridModel& table, int column, Records& records) {
    for (const auto& [row, field] : kFieldRows) {
        records.setField(field, storedValue(table.text(row, column)));
    }
    for (int slot = 1; slot <= 9; ++slot) {
        records.setField(spouseCodeColumn(slot), storedValue(table.text(11 + slot, column)));
        records.setField(spouseNameColumn(slot), storedValue(table.text(20 + slot, column)));
    }
    records.update();
}

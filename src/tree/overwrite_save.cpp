#include "tree/overwrite_save.h"

#include "store/records.h"
#include "tree/person_grid_model.h"
#include "tree/row_writing.h"

void overwriteSave(PersonGridModel& table, Records& records) {
    for (int slot = 1; slot <= 9; ++slot) {
        table.setText(11 + slot, 1, table.text(11, slot + 1));
        table.setText(20 + slot, 1, table.text(2, slot + 1));
    }
    Records::Transaction transaction(records);
    for (int column = 1; column < PersonGridModel::kColumns; ++column) {
        const QString code = table.text(11, column);
        if (!code.isEmpty() && records.locateCode(code)) {
            writeColumnToRow(table, column, records);
        }
    }
    transaction.commit();
}

void renumberIds(Records& records) {
    Records::Transaction transaction(records);
    records.openRecords(Records::kTableSource);
    qlonglong id = 0;
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        records.setField(Column::Id, ++id);
        records.update();
    }
    transaction.commit();
    records.moveFirst();
}

#include "tree/person_identifiers.h"

#include "store/records.h"

#include <QUuid>

namespace person_identifiers {

QString create() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

int fillMissing(Records& records) {
    // Almost every family has none: look without moving the cursor first.
    bool due = false;
    records.forEachRow([&due](const Records::RowView& row) {
        due = due || row.text(Column::PersonUid).isEmpty();
    });
    if (!due) {
        return 0;
    }
    int written = 0;
    records.openRecords(Records::kTableSource);
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        if (records.textView(Column::PersonUid).isEmpty()) {
            records.setField(Column::PersonUid, create());
            records.update();
            ++written;
        }
    }
    return written;
}

} // namespace person_identifiers

#include "tree/person_identifiers.h"

#include "store/records.h"

#include <QUuid>

namespace person_identifiers {

QString create() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

int fillMissing(Records& records) {
    // Almost every family has none: the file is asked first, without reading every row's
    // facts or moving the cursor. A file without the column has none at all.
    bool due = true;
    if (records.file().hasColumn(Column::PersonUid)) {
        FamilyFile::Statement missing(records.file(),
                                      QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"登録\" WHERE "
                                                     "coalesce(\"%1\", '') = '')")
                                          .arg(columnName(Column::PersonUid)));
        due = missing.step() && missing.columnInt(0) != 0;
    }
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

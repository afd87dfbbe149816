/*
 * Supplies the "-" placeholder for missing main-lineage names: as a value to store, as a fill for
 * one row about to be written, and as a repair pass over every stored row.
 */
#include "tree/name_placeholders.h"

#include "store/records.h"

namespace name_placeholders {

namespace {
bool isMainLineage(const QVariant& code) {
    // A main-lineage code starts with 'A'; a null code never counts.
    return !code.isNull() && code.toString().startsWith(QLatin1Char('A'));
}
} // namespace

QVariant storedName(const QString& code, const QString& text) {
    if (!text.isEmpty()) {
        return text;
    }
    return isMainLineage(code) ? QVariant(kText) : QVariant();
}

void fill(RowValues& row) {
    if (!isMainLineage(row[static_cast<size_t>(Column::Code)])) {
        return;
    }
    for (const Column column : {Column::Surname, Column::GivenName}) {
        QVariant& name = row[static_cast<size_t>(column)];
        if (name.isNull()) {
            name = kText;
        }
    }
}

int fillAll(Records& records) {
    // Almost every family has none: look without moving the cursor first.
    bool due = false;
    // This scan only reads rows, so the common case with nothing to fill leaves the cursor and the
    // file untouched.
    records.forEachRow([&due](const Records::RowView& row) {
        due = due || (row.text(Column::Code).startsWith(QLatin1Char('A')) &&
                      (row.isNull(Column::Surname) || row.isNull(Column::GivenName)));
    });
    if (!due) {
        return 0;
    }
    int written = 0;
    records.openRecords(Records::kTableSource);
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        if (!records.textView(Column::Code).startsWith(QLatin1Char('A'))) {
            continue;
        }
        bool changed = false;
        for (const Column column : {Column::Surname, Column::GivenName}) {
            if (records.field(column).isNull()) {
                records.setField(column, kText);
                changed = true;
            }
        }
        // Only rows that gained a placeholder are written, and only those count toward the result.
        if (changed) {
            records.update();
            ++written;
        }
    }
    return written;
}

} // namespace name_placeholders

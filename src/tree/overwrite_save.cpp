/*
 * Turns the user's edits in a details table into writes to the family file, and numbers the ID
 * column. editsOf reads a PersonGridModel column by column into PersonEdit values. saveEdits then
 * writes those through the Records cursor in one transaction and carries each new given name into
 * the spouse links that name that person. renumberIds walks the table source in its own
 * transaction.
 */
#include "tree/overwrite_save.h"

#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"
#include "tree/grid_rows.h"
#include "tree/name_placeholders.h"
#include "tree/person_grid_model.h"

#include <QHash>

std::vector<PersonEdit> editsOf(const PersonGridModel& table) {
    std::vector<PersonEdit> edits;
    // Column 0 holds the row headers, so persons start at column 1; a column whose code cell is
    // empty shows nobody and is skipped.
    for (int column = 1; column < PersonGridModel::kColumns; ++column) {
        const QString code = table.text(grid_row::kCode, column);
        if (code.isEmpty()) {
            continue;
        }
        PersonEdit edit{code, {}};
        for (int row = grid_row::kFirstField; row < PersonGridModel::kRows; ++row) {
            // Only rows that isEditedField admits are read, and only those rows have their column
            // looked up and dereferenced.
            if (grid_row::isEditedField(row) && table.isEdited(row, column)) {
                edit.fields.emplace_back(*grid_row::columnOfRow(row), table.text(row, column));
            }
        }
        if (!edit.fields.empty()) {
            edits.push_back(std::move(edit));
        }
    }
    return edits;
}

QStringList saveEdits(Records& records, const std::vector<PersonEdit>& edits) {
    QStringList changed;
    // With nothing to write, no transaction is opened and the file is not touched.
    if (edits.empty()) {
        return changed;
    }
    const auto stored = [](const QString& text) {
        // An emptied field is stored as a null value rather than an empty text.
        return text.isEmpty() ? QVariant() : QVariant(text);
    };
    // A main-lineage name emptied keeps its "-" in the same step.
    const auto storedIn = [&stored](const QString& code, Column column, const QString& text) {
        return column == Column::Surname || column == Column::GivenName
                   ? name_placeholders::storedName(code, text)
                   : stored(text);
    };
    QHash<QString, QVariant> newGivenNames;
    Records::Transaction transaction(records);
    records.openRecords(Records::kTableSource);
    for (const PersonEdit& edit : edits) {
        // One missing person throws before commit, so the edits already written in this
        // transaction are not committed either.
        if (!records.locateCode(edit.code)) {
            throw StoreError(QStringLiteral("整理番号 [ %1 ] の人が見つからないため、"
                                            "上書登録できません。")
                                 .arg(edit.code));
        }
        for (const auto& [column, text] : edit.fields) {
            records.setField(column, storedIn(edit.code, column, text));
            if (column == Column::GivenName) {
                // The links carry the name as typed; only the person's own row gets the "-".
                newGivenNames.insert(edit.code, stored(text));
            }
        }
        records.update();
        changed.append(edit.code);
    }
    if (!newGivenNames.isEmpty()) {
        // Spouse links carry the given name of the spouse they name.
        std::vector<qsizetype> linking;
        // The linking rows are gathered first and visited afterwards, so the cursor only moves
        // once the walk is done.
        records.forEachRowLinkingTo(newGivenNames.keys(), [&linking](const Records::RowView& row) {
            linking.push_back(row.index());
        });
        for (const qsizetype row : linking) {
            records.moveToRow(row);
            for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
                // Each of the spouse slots is checked against the new given names, so one row can
                // take several names in a single update.
                const auto name = newGivenNames.constFind(records.text(spouseCodeColumn(slot)));
                if (name != newGivenNames.constEnd()) {
                    records.setField(spouseNameColumn(slot), name.value());
                }
            }
            records.update();
            changed.append(records.text(Column::Code));
        }
        records.moveFirst();
    }
    transaction.commit();
    return changed;
}

void renumberIds(Records& records, const ProgressStep& progress) {
    Records::Transaction transaction(records);
    records.openRecords(Records::kTableSource);
    ProgressTicker ticker(progress, records.rowCount());
    qlonglong id = 0;
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        // The tick comes before the increment, so three rows report 0, 1 and 2 while they are
        // numbered 1, 2 and 3.
        ticker.tick(id);
        records.setField(Column::Id, ++id);
        records.update();
    }
    transaction.commit();
    records.moveFirst();
}

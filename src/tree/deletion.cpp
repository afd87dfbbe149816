#include "tree/deletion.h"

#include "store/lineage_codes.h"
#include "store/records.h"
#include "tree/code_rewriting.h"
#include "tree/person_grid_model.h"
#include "tree/selection.h"

#include <algorithm>
#include <vector>

namespace deletion {

namespace {

constexpr int kFamilyCellRow = PersonGridModel::kFamilyCellRow;
constexpr int kCodeRow = PersonGridModel::kCodeRow;
constexpr int kPhotoRow = PersonGridModel::kPhotoRow;

int deleteRowsContaining(Records& records, const QString& part) {
    int deleted = 0;
    records.openRecords(Records::kTableSource);
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        const QVariant code = records.field(Column::Code);
        if (!code.isNull() && code.toString().contains(part)) {
            records.deleteCurrent();
            ++deleted;
        }
    }
    return deleted;
}

// Renames a moved spouse in the file: codes containing `from` get it replaced (in capitals,
// as codes are written), and so do the links that name any of them.
void renameSpouse(Records& records, const QString& from, const QString& to) {
    std::vector<Column> columns = {Column::Code};
    for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
        columns.push_back(spouseCodeColumn(slot));
    }
    const QString upperFrom = from.toUpper();
    const QString upperTo = to.toUpper();
    records.openRecords(Records::kTableSource);
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        bool changed = false;
        for (Column column : columns) {
            const QVariant value = records.field(column);
            if (!value.isNull() && value.toString().contains(from)) {
                records.setField(column, value.toString().toUpper().replace(upperFrom, upperTo));
                changed = true;
            }
        }
        if (changed) {
            records.update();
        }
    }
}

char slotLetter(int table, int column) {
    return lineage::spouseLetters[static_cast<size_t>(table == 0 ? column : 9 + column)];
}

} // namespace

int deleteSubtree(Records& records, const QString& code, int children) {
    const QString parent = code.left(code.size() - 2);
    const int own = code.right(2).toInt();
    Records::Transaction transaction(records);
    const int deleted = deleteRowsContaining(records, code);
    code_rewriting::closeSiblingGap(records, parent, own, children);
    transaction.commit();
    return deleted;
}

void deleteSpouse(PersonGridModel& details, int table, int column, const QString& spouseCode,
                  Records& records, const QString& photoFolder) {
    // The file first, in one transaction; the table follows only when it succeeded.
    struct Move {
        int to;
        QString newCode;
    };
    std::vector<Move> moves;
    {
        Records::Transaction transaction(records);
        if (!spouseCode.isEmpty()) {
            const QString key =
                table == 0 ? spouseCode.left(spouseCode.indexOf(QLatin1Char('_')) + 1) : spouseCode;
            deleteRowsContaining(records, key);
        }
        for (int j = column; j <= 9; ++j) {
            const QString moving = details.text(kCodeRow, j + 1);
            if (moving.isEmpty()) {
                continue;
            }
            const QString newCode = QLatin1Char(slotLetter(table, j)) + moving.mid(1);
            const QString from =
                table == 0 ? moving.left(moving.indexOf(QLatin1Char('_')) + 1) : moving;
            const QString to = QLatin1Char(slotLetter(table, j)) + from.mid(1);
            renameSpouse(records, from, to);
            moves.push_back({j, newCode});
        }
        transaction.commit();
    }

    details.clearPersonColumn(column, true);
    details.setText(column + 10, 1, QString());
    details.setText(column + 19, 1, QString());
    for (int j = column; j <= 9; ++j) {
        const int from = j + 1;
        const auto move =
            std::find_if(moves.begin(), moves.end(), [j](const Move& m) { return m.to == j; });
        if (move == moves.end()) {
            continue;
        }
        details.setText(kCodeRow, j, move->newCode);
        details.setText(12, j, details.text(12, from));
        details.setText(j + 10, 1, move->newCode);
        details.setText(j + 11, 1, QString());
        details.setText(j + 19, 1, details.text(2, from));
        details.setText(j + 20, 1, QString());
        for (int row = 1; row < PersonGridModel::kRows; ++row) {
            if (row != kFamilyCellRow && row != kCodeRow && row != 12) {
                details.setText(row, j, details.text(row, from));
            }
        }
        details.setPicture(kPhotoRow, j, loadPhoto(photoFolder, details.text(kPhotoRow, j)));
        details.setAlignment(kPhotoRow, j, details.alignment(kPhotoRow, from));
        details.clearPersonColumn(from, true);
    }
    details.clearPersonColumn(10, true);
}

} // namespace deletion

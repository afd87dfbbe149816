#include "tree/code_rewriting.h"

#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"

#include <algorithm>
#include <vector>

namespace code_rewriting {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

struct PlannedRow {
    int position; // in the cursor's table order
    QString oldCode;
    std::vector<std::pair<Column, QVariant>> values;
};

QString duplicateRefusal(const QString& code) {
    return QStringLiteral("整理番号 [ %1 ] が二人に重なるため、変更できません。").arg(code);
}

} // namespace

CodeChanges apply(Records& records, const Rewrite& rewrite, const ProgressStep& progress) {
    CodeChanges changes;
    records.openRecords(Records::kTableSource);
    // Three walks over every row: finding, planning, writing. Half a rewrite is no use:
    // whatever the answer to a report, it goes on.
    ProgressTicker found(progressPart(progress, 0, 200), records.rowCount());
    ProgressTicker plannedRows(progressPart(progress, 200, 600), records.rowCount());
    ProgressTicker written(progressPart(progress, 600, 1000), records.rowCount());

    // First decide everything from the values as they are, then write.
    std::vector<int> removedRows;
    int position = 0;
    for (records.moveFirst(); !records.atEnd(); records.moveNext(), ++position) {
        found.tick(position);
        const QVariant code = records.field(Column::Code);
        if (!code.isNull() && rewrite.removes(code.toString())) {
            changes.recordRemoval(code.toString());
            removedRows.push_back(position);
        }
    }

    std::vector<PlannedRow> planned;
    QHash<QString, int> finalCodes; // code -> rows holding it afterwards
    position = 0;
    auto removed = removedRows.begin();
    for (records.moveFirst(); !records.atEnd(); records.moveNext(), ++position) {
        plannedRows.tick(position);
        if (removed != removedRows.end() && *removed == position) {
            ++removed;
            continue;
        }
        PlannedRow row{position, records.text(Column::Code), {}};
        const QVariant code = records.field(Column::Code);
        QString finalCode = row.oldCode;
        if (!code.isNull()) {
            const QString renamed = rewrite.renames(row.oldCode);
            if (renamed != row.oldCode) {
                row.values.emplace_back(Column::Code, renamed);
                changes.recordMove(row.oldCode, renamed);
                finalCode = renamed;
            }
            ++finalCodes[finalCode];
        }
        for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
            const QVariant link = records.field(spouseCodeColumn(slot));
            if (link.isNull()) {
                continue;
            }
            const QString linked = link.toString();
            if (changes.removals().contains(linked)) {
                row.values.emplace_back(spouseCodeColumn(slot), QVariant());
                row.values.emplace_back(spouseNameColumn(slot), QVariant());
            } else if (const QString renamed = rewrite.renames(linked); renamed != linked) {
                row.values.emplace_back(spouseCodeColumn(slot), renamed);
            }
        }
        if (!row.values.empty()) {
            planned.push_back(std::move(row));
        }
    }
    for (auto it = changes.moves().cbegin(); it != changes.moves().cend(); ++it) {
        if (finalCodes.value(it.value()) > 1) {
            throw StoreError(duplicateRefusal(it.value()));
        }
    }

    // Write: deletions and updates in table order, one walk.
    position = 0;
    removed = removedRows.begin();
    auto next = planned.begin();
    for (records.moveFirst(); !records.atEnd(); records.moveNext(), ++position) {
        written.tick(position);
        if (removed != removedRows.end() && *removed == position) {
            ++removed;
            records.deleteCurrent();
            continue;
        }
        if (next != planned.end() && next->position == position) {
            for (const auto& [column, value] : next->values) {
                records.setField(column, value);
            }
            records.update();
            ++next;
        }
    }
    records.openRecords(Records::kTableSource);
    return changes;
}

std::function<QString(const QString&)> renameSiblings(const QString& parent,
                                                      QHash<QString, QString> siblings) {
    return [parent, siblings = std::move(siblings)](const QString& value) {
        // The sibling's code stands right after the value's spouse letters.
        for (qsizetype at = 0; at < value.size() && value[at].isLetter(); ++at) {
            if (!QStringView(value).mid(at).startsWith(parent)) {
                continue;
            }
            const qsizetype end = at + parent.size() + 2;
            if (end > value.size() || !isAsciiDigit(value[end - 2]) ||
                !isAsciiDigit(value[end - 1])) {
                continue;
            }
            const QString sibling = value.mid(at, parent.size() + 2);
            if (!lineage::isInSubtree(value, sibling)) {
                continue;
            }
            const auto found = siblings.constFind(sibling);
            if (found == siblings.constEnd()) {
                return value;
            }
            return value.left(at) + found.value() + value.mid(end);
        }
        return value;
    };
}

QList<std::pair<int, QString>> childrenInFile(Records& records, const QString& parent) {
    QList<std::pair<int, QString>> children;
    records.openRecords(Records::kTableSource);
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        const QString code = records.text(Column::Code);
        if (code.size() != parent.size() + 2 || !code.startsWith(parent)) {
            continue;
        }
        const QStringView digits = QStringView(code).right(2);
        if (isAsciiDigit(digits[0]) && isAsciiDigit(digits[1])) {
            children.append({digits.toInt(), code});
        }
    }
    std::sort(children.begin(), children.end());
    return children;
}

MarkerRepair repairReorderMarkers(Records& records) {
    MarkerRepair repair;
    // Checked at every opening; nearly every file has no marker at all.
    if (!records.anyCodeStartsWith(lineage::kReorderMarker)) {
        return repair;
    }
    const auto unmarked = [](const QString& value) {
        return value.startsWith(lineage::kReorderMarker) ? value.mid(lineage::kReorderMarker.size())
                                                         : value;
    };
    // The codes every row would hold with all markers stripped.
    QHash<QString, int> holders;
    QStringList marked;
    records.openRecords(Records::kTableSource);
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        const QString code = records.text(Column::Code);
        if (code.isEmpty()) {
            continue;
        }
        ++holders[unmarked(code)];
        if (code.startsWith(lineage::kReorderMarker)) {
            marked.append(code);
        }
    }
    if (marked.isEmpty()) {
        return repair;
    }
    for (const QString& code : std::as_const(marked)) {
        if (holders.value(unmarked(code)) > 1) {
            repair.unresolved.append(code);
        }
    }
    if (!repair.unresolved.isEmpty()) {
        repair.unresolved.sort();
        return repair;
    }
    Rewrite strip;
    strip.renames = unmarked;
    const CodeChanges changes = apply(records, strip);
    repair.rowsRepaired = static_cast<int>(changes.moves().size());
    return repair;
}

} // namespace code_rewriting

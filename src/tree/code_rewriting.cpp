#include "tree/code_rewriting.h"

#include "store/code_holders.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace code_rewriting {

namespace {

bool isAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A row the rewrite may touch: where the rows keep it, its code and its links (none for a
// null value).
struct Candidate {
    qsizetype row;
    std::optional<QString> code;
    std::array<std::optional<QString>, lineage::kSpouseSlots> links;
};

struct PlannedRow {
    qsizetype row;
    std::vector<std::pair<Column, QVariant>> values;
};

QString duplicateRefusal(const QString& code) {
    return QStringLiteral("整理番号 [ %1 ] が二人に重なるため、変更できません。").arg(code);
}

std::optional<QString> textOf(const Records::RowView& row, Column column) {
    if (row.isNull(column)) {
        return std::nullopt;
    }
    return row.text(column).toString();
}

} // namespace

CodeChanges apply(Records& records, const Rewrite& rewrite, const ProgressStep& progress) {
    CodeChanges changes;

    // The rows that may change: those holding the texts, found through the kept orders.
    std::vector<Candidate> candidates;
    records.forEachRowHolding(rewrite.within, [&](const Records::RowView& row) {
        Candidate candidate{row.index(), textOf(row, Column::Code), {}};
        for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
            candidate.links[static_cast<size_t>(slot - 1)] = textOf(row, spouseCodeColumn(slot));
        }
        candidates.push_back(std::move(candidate));
    });
    // First decide everything from the values as they are, then write.
    std::vector<qsizetype> removedRows;
    for (const Candidate& candidate : candidates) {
        if (candidate.code && rewrite.removes(*candidate.code)) {
            changes.recordRemoval(*candidate.code);
            removedRows.push_back(candidate.row);
        }
    }
    std::vector<PlannedRow> planned;
    // Code -> rows holding it afterwards. A new code holds one of the rewrite's texts, so any
    // other row holding it is a candidate too.
    QHash<QString, int> finalCodes;
    auto removed = removedRows.begin();
    for (const Candidate& candidate : candidates) {
        if (removed != removedRows.end() && *removed == candidate.row) {
            ++removed;
            continue;
        }
        PlannedRow row{candidate.row, {}};
        if (candidate.code) {
            QString finalCode = *candidate.code;
            if (const QString renamed = rewrite.renames(*candidate.code);
                renamed != *candidate.code) {
                row.values.emplace_back(Column::Code, renamed);
                changes.recordMove(*candidate.code, renamed);
                finalCode = renamed;
            }
            ++finalCodes[finalCode];
        }
        for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
            const std::optional<QString>& link = candidate.links[static_cast<size_t>(slot - 1)];
            if (!link) {
                continue;
            }
            if (changes.removals().contains(*link)) {
                row.values.emplace_back(spouseCodeColumn(slot), QVariant());
                row.values.emplace_back(spouseNameColumn(slot), QVariant());
            } else if (const QString renamed = rewrite.renames(*link); renamed != *link) {
                row.values.emplace_back(spouseCodeColumn(slot), renamed);
            }
        }
        if (!row.values.empty()) {
            if (candidate.code && !changes.moves().contains(*candidate.code)) {
                changes.recordRewrite(*candidate.code);
            }
            planned.push_back(std::move(row));
        }
    }
    for (auto it = changes.moves().cbegin(); it != changes.moves().cend(); ++it) {
        Q_ASSERT(rewrite.within.isEmpty() || code_holders::holdsAny(it.value(), rewrite.within));
        if (finalCodes.value(it.value()) > 1) {
            throw StoreError(duplicateRefusal(it.value()));
        }
    }

    // Write: deletions and updates in table order, each row found where the rows keep it.
    // Half a rewrite is no use: whatever the answer to a report, it goes on.
    ProgressTicker written(progress, static_cast<qint64>(removedRows.size() + planned.size()));
    records.openRecords(Records::kTableSource);
    removed = removedRows.begin();
    auto next = planned.begin();
    qint64 done = 0;
    while (removed != removedRows.end() || next != planned.end()) {
        written.tick(done++);
        if (next == planned.end() || (removed != removedRows.end() && *removed < next->row)) {
            records.moveToRow(*removed++);
            records.deleteCurrent();
            continue;
        }
        records.moveToRow(next->row);
        for (const auto& [column, value] : next->values) {
            records.setField(column, value);
        }
        records.update();
        ++next;
    }
    records.moveFirst();
    // The views look the changed branches up in the code order next: put the moved rows in
    // their places once, so that they search it instead of walking every row.
    records.settleCodeOrder();
    changes.recordThatEveryWriteIsNamed();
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

QList<std::pair<int, QString>> childrenInFile(const Records& records, const QString& parent) {
    // A hundred lookups in the code index, not a visit of the parent's whole branch.
    QList<std::pair<int, QString>> children;
    for (int number = 0; number <= 99; ++number) {
        const QString child = parent + QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
        if (records.rowWithCode(child)) {
            children.append({number, child});
        }
    }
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

#include "tree/code_rewriting.h"

#include "store/lineage_codes.h"
#include "store/records.h"

#include <QHash>
#include <QSet>

namespace code_rewriting {

namespace {

// The columns that hold lineage codes: the row's own and its nine spouse links.
std::vector<Column> codeColumns() {
    std::vector<Column> columns = {Column::Code};
    for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
        columns.push_back(spouseCodeColumn(slot));
    }
    return columns;
}

// Applies `rewrite` (text, column) to the code and the nine link columns of every row whose
// value contains `scope`, storing only rows that change.
template <typename Rewrite>
int rewriteRows(Records& records, const QString& scope, Rewrite rewrite) {
    static const std::vector<Column> columns = codeColumns();
    int changed = 0;
    records.openRecords(Records::kTableSource);
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        bool rowChanged = false;
        for (Column column : columns) {
            const QVariant value = records.field(column);
            if (value.isNull()) {
                continue;
            }
            const QString text = value.toString();
            if (!text.contains(scope)) {
                continue;
            }
            const QString rewritten = rewrite(text, column);
            if (rewritten != text) {
                records.setField(column, rewritten);
                rowChanged = true;
            }
        }
        if (rowChanged) {
            records.update();
            ++changed;
        }
    }
    return changed;
}

} // namespace

QString renumbered(const QString& value, const std::vector<Turn>& turns) {
    QString result = value;
    for (const auto& [from, to] : turns) {
        if (result.contains(from)) {
            result.replace(from, to);
        }
    }
    return result;
}

QString reordered(const QString& value, const std::vector<Turn>& turns) {
    for (const auto& [from, to] : turns) {
        if (value.contains(from)) {
            return QString(value).replace(from, to);
        }
    }
    return value;
}

int closeSiblingGap(Records& records, const QString& parent, int own, int children) {
    std::vector<Turn> turns;
    for (int i = own; i < children; ++i) {
        turns.emplace_back(*lineage::childCode(parent, i + 1), *lineage::childCode(parent, i));
    }
    if (turns.empty()) {
        return 0;
    }
    return rewriteRows(records, parent,
                       [&turns](const QString& value, Column) { return renumbered(value, turns); });
}

int applySiblingOrder(Records& records, const QString& parent, const std::vector<Turn>& turns) {
    return rewriteRows(records, parent,
                       [&turns](const QString& value, Column) { return reordered(value, turns); });
}

MarkerRepair repairReorderMarkers(Records& records) {
    MarkerRepair repair;
    // Which unmarked codes exist, and which marked codes would unmark to the same thing.
    QSet<QString> plainCodes;
    QHash<QString, int> unmarkedCount;
    records.openRecords(Records::kTableSource);
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        const QString code = records.text(Column::Code);
        if (code.isEmpty()) {
            continue;
        }
        if (code.startsWith(kReorderMarker)) {
            ++unmarkedCount[code.mid(kReorderMarker.size())];
        } else {
            plainCodes.insert(code);
        }
    }
    const auto safe = [&](const QString& unmarked) {
        return !plainCodes.contains(unmarked) && unmarkedCount.value(unmarked, 0) <= 1;
    };
    for (auto it = unmarkedCount.cbegin(); it != unmarkedCount.cend(); ++it) {
        if (!safe(it.key())) {
            repair.unresolved.append(kReorderMarker + it.key());
        }
    }
    repair.unresolved.sort();
    repair.rowsRepaired =
        rewriteRows(records, kReorderMarker, [&](const QString& value, Column column) {
            if (!value.startsWith(kReorderMarker)) {
                return value;
            }
            const QString unmarked = value.mid(kReorderMarker.size());
            if (column == Column::Code) {
                return safe(unmarked) ? unmarked : value;
            }
            // A link keeps its marker only while the row it names keeps one.
            const bool namesUnresolvedRow = unmarkedCount.contains(unmarked) && !safe(unmarked);
            return namesUnresolvedRow ? value : unmarked;
        });
    return repair;
}

} // namespace code_rewriting

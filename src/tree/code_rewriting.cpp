#include "tree/code_rewriting.h"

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

// A row the rewrite may touch: its place among the live rows in file order, its code and
// its links (none for a null value).
struct Candidate {
    int ordinal;
    std::optional<QString> code;
    std::array<std::optional<QString>, lineage::kSpouseSlots> links;
};

struct PlannedRow {
    int ordinal;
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

// The rows a rewrite may touch: those whose code or a link holds one of its texts. Most
// rows are passed over by the texts' common start alone.
class Reach {
public:
    explicit Reach(const QStringList& texts) : texts_(texts) {
        if (texts.isEmpty()) {
            return;
        }
        common_ = texts.front();
        for (const QString& text : texts) {
            qsizetype length = 0;
            while (length < common_.size() && length < text.size() &&
                   common_[length] == text[length]) {
                ++length;
            }
            common_.truncate(length);
        }
    }

    bool everywhere() const { return texts_.isEmpty(); }

    bool holds(QStringView value) const {
        return value.contains(common_) &&
               std::any_of(texts_.cbegin(), texts_.cend(),
                           [value](const QString& text) { return value.contains(text); });
    }

    bool touches(const Records::RowView& row) const {
        if (holds(row.text(Column::Code))) {
            return true;
        }
        for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
            if (!row.isNull(spouseCodeColumn(slot)) && holds(row.text(spouseCodeColumn(slot)))) {
                return true;
            }
        }
        return false;
    }

private:
    const QStringList& texts_;
    QString common_;
};

} // namespace

CodeChanges apply(Records& records, const Rewrite& rewrite, const ProgressStep& progress) {
    CodeChanges changes;
    // Half a rewrite is no use: whatever the answer to a report, it goes on.
    ProgressTicker found(progressPart(progress, 0, 300), records.rowCount());
    ProgressTicker written(progressPart(progress, 300, 1000), records.rowCount());

    // The rows that may change: a quick look at every row, a closer one at these only.
    const Reach reach(rewrite.within);
    std::vector<Candidate> candidates;
    int ordinal = 0;
    records.forEachRow([&](const Records::RowView& row) {
        found.tick(ordinal);
        if (reach.everywhere() || reach.touches(row)) {
            Candidate candidate{ordinal, textOf(row, Column::Code), {}};
            for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
                candidate.links[static_cast<size_t>(slot - 1)] =
                    textOf(row, spouseCodeColumn(slot));
            }
            candidates.push_back(std::move(candidate));
        }
        ++ordinal;
    });

    // First decide everything from the values as they are, then write.
    std::vector<int> removedRows;
    for (const Candidate& candidate : candidates) {
        if (candidate.code && rewrite.removes(*candidate.code)) {
            changes.recordRemoval(*candidate.code);
            removedRows.push_back(candidate.ordinal);
        }
    }
    std::vector<PlannedRow> planned;
    // Code -> rows holding it afterwards. A new code holds one of the rewrite's texts, so any
    // other row holding it is a candidate too.
    QHash<QString, int> finalCodes;
    auto removed = removedRows.begin();
    for (const Candidate& candidate : candidates) {
        if (removed != removedRows.end() && *removed == candidate.ordinal) {
            ++removed;
            continue;
        }
        PlannedRow row{candidate.ordinal, {}};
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
        Q_ASSERT(reach.everywhere() || reach.holds(it.value()));
        if (finalCodes.value(it.value()) > 1) {
            throw StoreError(duplicateRefusal(it.value()));
        }
    }

    // Write: deletions and updates in table order, one walk as far as the last of them.
    records.openRecords(Records::kTableSource);
    removed = removedRows.begin();
    auto next = planned.begin();
    ordinal = 0;
    for (records.moveFirst();
         !records.atEnd() && (removed != removedRows.end() || next != planned.end());
         records.moveNext(), ++ordinal) {
        written.tick(ordinal);
        if (removed != removedRows.end() && *removed == ordinal) {
            ++removed;
            records.deleteCurrent();
            continue;
        }
        if (next != planned.end() && next->ordinal == ordinal) {
            for (const auto& [column, value] : next->values) {
                records.setField(column, value);
            }
            records.update();
            ++next;
        }
    }
    // Opening the code order puts the moved rows in their places once, so that the views,
    // which look the changed branches up in it next, search it instead of walking every row.
    records.openRecords(Records::kCodeOrderSource);
    records.openRecords(Records::kTableSource);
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
    QList<std::pair<int, QString>> children;
    records.forEachRowWithCodePrefix(parent, [&](const Records::RowView& row) {
        const QStringView code = row.text(Column::Code);
        if (code.size() != parent.size() + 2) {
            return;
        }
        const QStringView digits = code.right(2);
        if (isAsciiDigit(digits[0]) && isAsciiDigit(digits[1])) {
            children.append({digits.toInt(), code.toString()});
        }
    });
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

/*
 * Reads, shows and decides the 食い違い rows the merge left open, converting between the log's way of
 * naming a value and what the records store. In the log a link value is the linked person's 識別子
 * (PersonUid), or '#' followed by text to store as it is; storedValue, valueText and loggedValue
 * turn these into stored codes or words. openConflicts is the source for the other functions: each
 * call reads the table anew and pairs every open row with this copy's current value. resolve
 * writes a decision and sets 解決 = 1 inside one Records transaction.
 */
#include "sync/conflict_resolution.h"

#include "store/change_log_tables.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"
#include "sync/change_log.h"
#include "sync/person_state.h"
#include "sync/stored_changes.h"

#include <QDateTime>
#include <QUuid>

namespace conflict_resolution {

namespace {

using Value = std::optional<QString>;

// A link column is any column whose enum value lies from SpouseCode1 up to, but not including,
// SpouseName1, so the check depends on the enum's order.
bool isLink(Column column) {
    const int c = static_cast<int>(column);
    return c >= static_cast<int>(Column::SpouseCode1) && c < static_cast<int>(Column::SpouseName1);
}

// The row holding the person `uid`; none when this copy does not have him.
std::optional<qsizetype> rowIndexOf(Records& records, const QString& uid) {
    // Scans every row even after a match and keeps the first one, so each call is a full pass;
    // openConflicts caches the result per person.
    std::optional<qsizetype> found;
    records.forEachRow([&](const Records::RowView& row) {
        if (!found && row.text(Column::PersonUid) == uid) {
            found = row.index();
        }
    });
    return found;
}

person_state::UidOfCode uidsOf(Records& records) {
    // The returned lookup holds `records` by reference and must not outlive it; a code with no row
    // maps to an empty 識別子.
    return [&records](const QString& code) {
        const std::optional<Records::RowView> row = records.rowWithCode(code);
        return row ? row->text(Column::PersonUid).toString() : QString();
    };
}

// The person's state as the log sees it, from the row at `index`.
person_state::State stateAt(Records& records, qsizetype index) {
    const Records::RowView row = records.row(index);
    person_state::Values values;
    // Copies every column by its enum index, so stateOf sees the whole row and turns link codes
    // into 識別子 through uidsOf.
    for (int c = 0; c < kColumnCount; ++c) {
        values[static_cast<size_t>(c)] = row.value(static_cast<Column>(c));
    }
    return person_state::stateOf(values, uidsOf(records));
}

Value valueIn(const person_state::State& state, const QString& column) {
    const auto found = state.constFind(column);
    // A column the state does not hold counts as none, the same as a null value.
    return found == state.constEnd() ? Value() : Value(*found);
}

// The value to store for `value` as the log names it; none when it names a person this copy
// does not have.
std::optional<QVariant> storedValue(Records& records, Column column, const Value& value) {
    // None is stored as a null QVariant, which can be written; it differs from std::nullopt, which
    // means the value cannot be stored at all.
    if (!value) {
        return QVariant();
    }
    if (!isLink(column)) {
        return QVariant(*value);
    }
    // A '#' value stores the text after the '#' unchanged: "#A12" stores "A12".
    if (value->startsWith(QLatin1Char('#'))) {
        return QVariant(value->mid(1));
    }
    // Any other link value is a 識別子; its stored form is that person's Code, and a person missing
    // from this copy makes the value unstorable.
    const std::optional<qsizetype> index = rowIndexOf(records, *value);
    if (!index) {
        return std::nullopt;
    }
    return records.row(*index).value(Column::Code);
}

// The latest value the log knew in the person's column (a deletion names what it removed);
// empty for none.
QString loggedValue(FamilyFile& file, const QString& person, const QString& column) {
    // Rows for the column itself and for the kWhole pseudo-column both match, newest batch and
    // latest position first, so the first usable hit is the latest logged value.
    FamilyFile::Statement select(
        file, QStringLiteral("SELECT \"項目\", \"前\", \"後\" FROM \"変更\" WHERE \"人\" = ? AND "
                             "\"項目\" IN (?, ?) ORDER BY \"バッチ\" DESC, \"順\" DESC"));
    select.bind(1, person);
    select.bind(2, column);
    select.bind(3, stored_changes::kWhole);
    const auto nullable = [&](int at) {
        const QVariant value = select.column(at);
        return value.isNull() ? Value() : Value(value.toString());
    };
    while (select.step()) {
        std::vector<family_sync::Change> changes;
        // A kWhole row may stand for several columns, so expandInto unpacks it; the unpacked
        // changes are walked backwards to keep the newest-first order.
        stored_changes::expandInto(changes, family_sync::Change{person, select.column(0).toString(),
                                                                nullable(1), nullable(2)});
        for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
            // A change with neither side set is skipped; a deletion has only `before`, so the
            // removed value is returned.
            if (change->column == column && (change->after || change->before)) {
                return change->after ? *change->after : *change->before;
            }
        }
    }
    return {};
}

Value side(FamilyFile::Statement& select, int column) {
    const QVariant value = select.column(column);
    return value.isNull() ? Value() : Value(value.toString());
}

} // namespace

std::vector<OpenConflict> openConflicts(Records& records) {
    std::vector<OpenConflict> conflicts;
    // A file without the log tables has no 食い違い table, so it has no open conflicts.
    if (!change_log_tables::present(records.file())) {
        return conflicts;
    }
    FamilyFile::Statement select(
        records.file(),
        QStringLiteral("SELECT \"連番\", \"人\", \"項目\", \"元\", \"こちら\", \"あちら\", "
                       "\"作成者\", \"日時\", \"バッチ\" FROM \"食い違い\" WHERE \"解決\" = 0 "
                       "ORDER BY \"連番\""));
    // Caches each person's row lookup, misses included, so several conflicts of one person scan
    // the rows only once.
    QHash<QString, std::optional<qsizetype>> rows;
    while (select.step()) {
        OpenConflict open;
        open.number = select.columnInt(0);
        // Fields follow the order of merge::Conflict: person, column, the 元, こちら and あちら values,
        // then author, time and batch.
        open.conflict = merge::Conflict{select.column(1).toString(),
                                        select.column(2).toString(),
                                        side(select, 3),
                                        side(select, 4),
                                        side(select, 5),
                                        select.column(6).toString(),
                                        select.column(7).toString(),
                                        select.column(8).toString()};
        const QString& person = open.conflict.person;
        if (!rows.contains(person)) {
            rows.insert(person, rowIndexOf(records, person));
        }
        if (const std::optional<qsizetype> index = rows.value(person)) {
            open.present = true;
            open.current = valueIn(stateAt(records, *index), open.conflict.column);
        } else {
            // For a person this copy lacks, current takes the conflict's ours side, so choosing
            // this copy's value still compares equal in canTake.
            open.current = open.conflict.ours;
        }
        conflicts.push_back(std::move(open));
    }
    return conflicts;
}

QSet<QString> codesWithOpenConflicts(Records& records) {
    QSet<QString> persons;
    for (const OpenConflict& open : openConflicts(records)) {
        if (open.present) {
            persons.insert(open.conflict.person);
        }
    }
    QSet<QString> codes;
    // With no persons to look for, the row scan is skipped.
    if (persons.isEmpty()) {
        return codes;
    }
    records.forEachRow([&](const Records::RowView& row) {
        if (persons.contains(row.text(Column::PersonUid).toString())) {
            codes.insert(row.text(Column::Code).toString());
        }
    });
    return codes;
}

bool canTake(Records& records, const OpenConflict& conflict, const Value& value) {
    // Choosing what this copy already holds is accepted without further checks, even for an absent
    // person or a pseudo-column.
    if (value == conflict.current) {
        return true;
    }
    const std::optional<Column> column = person_state::columnNamed(conflict.conflict.column);
    // Any other value needs the person here, a column columnNamed knows, and for a link a '#'
    // value or the 識別子 of a person this copy has.
    return conflict.present && column && storedValue(records, *column, value).has_value();
}

bool canType(const OpenConflict& conflict) {
    const std::optional<Column> column = person_state::columnNamed(conflict.conflict.column);
    return conflict.present && column && !isLink(*column);
}

QString personText(Records& records, const QString& person) {
    // A present person is named from his row; trimmed drops the space left by an empty name part,
    // so an empty surname gives "given [code]".
    if (const std::optional<qsizetype> index = rowIndexOf(records, person)) {
        const Records::RowView row = records.row(*index);
        return QStringLiteral("%1 %2 [%3]")
            .arg(row.text(Column::Surname), row.text(Column::GivenName), row.text(Column::Code))
            .trimmed();
    }
    // An absent person is named by the names the log last recorded for him; both may be empty.
    const QString name = QStringLiteral("%1 %2").arg(
        loggedValue(records.file(), person, columnName(Column::Surname)),
        loggedValue(records.file(), person, columnName(Column::GivenName)));
    return QStringLiteral("%1（この家系図にはいません）").arg(name.trimmed());
}

QString columnText(const QString& column) {
    if (column == person_state::kPresence) {
        return QStringLiteral("人物の有無");
    }
    if (column == person_state::kPosition) {
        return QStringLiteral("系図上の位置");
    }
    return column;
}

QString valueText(Records& records, const QString& column, const Value& value) {
    // Presence is tested before the none check, so a missing value reads as deleted here and not
    // as 「（なし）」.
    if (column == person_state::kPresence) {
        return value ? QStringLiteral("いる") : QStringLiteral("いない（削除）");
    }
    if (!value) {
        return QStringLiteral("（なし）");
    }
    if (column == person_state::kPosition) {
        // A position is read as text split by '|'; everything after the first '|' is shown,
        // preceded by the anchor person when anchorOf finds one.
        const QString anchor = person_state::anchorOf(*value);
        if (anchor.isEmpty()) {
            return value->section(QLatin1Char('|'), 1);
        }
        return QStringLiteral("%1 の下の %2")
            .arg(personText(records, anchor), value->section(QLatin1Char('|'), 1));
    }
    const std::optional<Column> named = person_state::columnNamed(column);
    if (named && isLink(*named)) {
        // A '#' link shows the text after the '#'; a 識別子 shows the person, whether this copy has
        // him or not.
        if (value->startsWith(QLatin1Char('#'))) {
            return value->mid(1);
        }
        return personText(records, *value);
    }
    return *value;
}

QString stepLabel(Records& records, const OpenConflict& conflict) {
    return QStringLiteral("食い違いの解決 %1 %2")
        .arg(personText(records, conflict.conflict.person), columnText(conflict.conflict.column));
}

void resolve(Records& records, qint64 number, const Value& value) {
    std::optional<OpenConflict> found;
    // The whole list is read and the last entry with this number is kept; a number that is not
    // open throws before any transaction begins.
    for (OpenConflict& open : openConflicts(records)) {
        if (open.number == number) {
            found = std::move(open);
        }
    }
    if (!found) {
        throw StoreError(QStringLiteral("この食い違いはもう決まっています。"));
    }
    if (!canTake(records, *found, value)) {
        throw StoreError(QStringLiteral("この値はこの家系図には書き込めません。"));
    }
    FamilyFile& file = records.file();
    // From here every write shares one transaction, so the column, any batch and the 解決 mark are
    // committed together.
    Records::Transaction transaction(records);
    const std::optional<Column> column = person_state::columnNamed(found->conflict.column);
    // An absent person or a pseudo-column has no row to write; only the mark below is set.
    if (found->present && column) {
        const QString& person = found->conflict.person;
        const std::optional<qsizetype> index = rowIndexOf(records, person);
        const QVariant stored = *storedValue(records, *column, value);
        const QVariant now = records.row(*index).value(*column);
        // Nullness is compared as well as text: a null stored value against "" in the row still
        // writes, although toString would make the two equal.
        if (stored.isNull() != now.isNull() || stored.toString() != now.toString()) {
            // Written like any edit: the log records it from this copy's value.
            records.openRecords(Records::kTableSource);
            records.moveToRow(*index);
            records.setField(*column, stored);
            records.update();
        } else if (found->conflict.theirs != value) {
            // Nothing changes here; the other copy, holding its own value, takes this one.
            const family_sync::Author& author = family_sync::Author::current();
            // The batch runs from the other copy's value to the chosen one and carries the current
            // author, a fresh UUID, the UTC time and the step label; it is not marked as received.
            // No batch is written when the other copy already holds the chosen value.
            family_sync::ChangeLog::write(
                file,
                family_sync::Batch{QUuid::createUuid().toString(QUuid::WithoutBraces),
                                   author.name,
                                   author.installation,
                                   QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                                   stepLabel(records, *found),
                                   {family_sync::Change{person, found->conflict.column,
                                                        found->conflict.theirs, value}}},
                false);
        }
    }
    // Setting 解決 removes the conflict from openConflicts.
    file.execute(QStringLiteral("UPDATE \"食い違い\" SET \"解決\" = 1 WHERE \"連番\" = ?"),
                 {number});
    transaction.commit();
}

} // namespace conflict_resolution

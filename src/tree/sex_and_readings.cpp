/*
 * Checks and writes, for several persons at once, the sex, name readings and Buddhist facts
 * gathered as entries. write first runs check on every entry, so one refused entry throws before
 * any row is touched. It then takes each person's code from the graph, and only after that opens
 * one transaction. In that transaction it finds each row by its code, sets only the facts the
 * entry carries and records the code as rewritten. isWritable is the test that a person's code
 * leads back to that person alone.
 */
#include "tree/sex_and_readings.h"

#include "family/reading_text.h"
#include "store/records.h"
#include "store/store_error.h"

namespace sex_and_readings {

namespace {

QString nameOf(const FamilyGraph& graph, FamilyGraph::PersonId person) {
    const Records::RowView row = graph.row(person);
    return QStringLiteral("%1 %2")
        .arg(row.text(Column::Surname).toString(), row.text(Column::GivenName).toString())
        .trimmed();
}

// Effect::NotApplied tells the caller the file was left unchanged; every refusal is thrown from
// check, before the transaction opens.
StoreError refusal(const QString& reason) {
    return StoreError(reason, StoreError::Effect::NotApplied);
}

// Presence is checked first because nameOf reads the person's row, which a person no longer in the
// graph lacks.
void check(const FamilyGraph& graph, const Entry& entry, bool buddhistColumns) {
    if (!graph.contains(entry.person)) {
        throw refusal(QStringLiteral("書き込む人が家系図にもういません。"));
    }
    const QString name = nameOf(graph, entry.person);
    if (!isWritable(graph, entry.person)) {
        throw refusal(QStringLiteral("%1 さんは整理番号がないか、ほかの人と重なっているため、"
                                     "書き込めません。")
                          .arg(name));
    }
    if (entry.sex && !entry.sex->isEmpty() && *entry.sex != column_values::kMale &&
        *entry.sex != column_values::kFemale) {
        throw refusal(QStringLiteral("%1 さんの性別「%2」は、男か女で入力してください。")
                          .arg(name, *entry.sex));
    }
    for (const std::optional<QString>& reading : {entry.surnameReading, entry.givenNameReading}) {
        if (reading && !reading_text::isReading(*reading)) {
            throw refusal(QStringLiteral("%1 さんのよみ「%2」は、ひらがなで入力してください。")
                              .arg(name, *reading));
        }
    }
    if (entry.setsBuddhistFacts() && !buddhistColumns) {
        throw refusal(QStringLiteral("この家系図ファイルは古い形式のため、戒名・墓所・菩提寺・"
                                     "宗派を記録できません。家系図を開き直して形式を更新して"
                                     "ください。"));
    }
}

// An absent value leaves the field alone; an empty one is stored as null, so an entry with sex ""
// clears the stored sex.
void set(Records& records, Column column, const std::optional<QString>& value) {
    if (value) {
        records.setField(column, value->isEmpty() ? QVariant() : QVariant(*value));
    }
}

} // namespace

// A code that an earlier row also holds resolves through byCode to that other person, so the
// comparison fails for the later row.
bool isWritable(const FamilyGraph& graph, FamilyGraph::PersonId person) {
    const QStringView code = graph.code(person);
    return !code.isEmpty() && graph.byCode(code) == person;
}

CodeChanges write(Records& records, const FamilyGraph& graph, const std::vector<Entry>& entries) {
    Q_ASSERT(graph.isCurrentFor(records));
    for (const Entry& entry : entries) {
        // Every entry is checked before the transaction, so one bad entry means no row is written.
        check(graph, entry, records.file().hasColumn(Column::BuddhistName));
    }
    // The codes first: the graph reads them from the rows that the writes change.
    QStringList codes;
    for (const Entry& entry : entries) {
        codes.append(graph.code(entry.person).toString());
    }
    CodeChanges changes;
    Records::Transaction transaction(records);
    records.openRecords(Records::kTableSource);
    // codes[i] belongs to entries[i], collected in the same order above.
    for (size_t i = 0; i < entries.size(); ++i) {
        const QString& code = codes[static_cast<qsizetype>(i)];
        records.locateCode(code);
        set(records, Column::Sex, entries[i].sex);
        set(records, Column::SurnameReading, entries[i].surnameReading);
        set(records, Column::GivenNameReading, entries[i].givenNameReading);
        set(records, Column::BuddhistName, entries[i].buddhistName);
        set(records, Column::Grave, entries[i].grave);
        set(records, Column::FamilyTemple, entries[i].familyTemple);
        set(records, Column::Sect, entries[i].sect);
        // Writes the fields set on the located row before the next entry moves the cursor.
        records.update();
        changes.recordRewrite(code);
    }
    transaction.commit();
    changes.recordThatEveryWriteIsNamed();
    return changes;
}

} // namespace sex_and_readings

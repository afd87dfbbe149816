/*
 * Builds and inspects family files on disk for tests, through FamilyFile's SQL access to the 登録
 * table. write and writeRows start from the template file and insert persons with bound
 * parameters. makeOlder strips a file back to its base columns at user_version 0. column and rows
 * read the table back in rowid order for comparison. Each call opens its own FamilyFile, except
 * the rows overload that takes one that is already open.
 */
#include "support/temp_family.h"

#include "store/change_log_tables.h"
#include "store/distinct_persons.h"
#include "store/person_columns.h"
#include "store/records.h"
#include "store/sharing_tables.h"
#include "store/source_tables.h"

TempFamily::TempFamily() = default;

QString TempFamily::write(const QString& fileName, const std::vector<Person>& people,
                          bool replaceTopPerson) {
    const QString path = folder() + fileName;
    FamilyFile::writeTemplate(path);
    FamilyFile file = FamilyFile::open(path);
    if (replaceTopPerson) {
        // Deletes every row of the template's table, not just one, so the file then holds exactly
        // the given people.
        file.execute(QStringLiteral("DELETE FROM \"登録\""));
    }
    for (const Person& p : people) {
        // Only these six columns are set; the second spouse gets a name but no code.
        file.execute(QStringLiteral("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", "
                                    "\"連帯者(1)名\", \"連帯者(2)名\", \"連帯者(1)\") "
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                     {p.code, p.surname, p.givenName, p.spouse1Name, p.spouse2Name, p.spouse1Code});
    }
    return path;
}

void TempFamily::makeOlder(const QString& path) {
    FamilyFile file = FamilyFile::open(path);
    // Every column from kBaseColumnCount up is dropped when present, so a current-format file
    // loses all the columns beyond the base set.
    for (int c = kBaseColumnCount; c < kColumnCount; ++c) {
        if (file.hasColumn(static_cast<Column>(c))) {
            file.execute(QStringLiteral("ALTER TABLE \"登録\" DROP COLUMN \"%1\"")
                             .arg(columnName(static_cast<Column>(c))));
        }
    }
    file.execute(QStringLiteral("DROP INDEX IF EXISTS \"%1\"").arg(kCodeIndexName));
    for (const QString& table :
         {source_tables::kEntries, source_tables::kDocuments, change_log_tables::kFamily,
          change_log_tables::kBatches, change_log_tables::kChanges, change_log_tables::kConflicts,
          distinct_persons::kTable, sharing_tables::kTable}) {
        file.execute(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(table));
    }
    // Setting user_version to 0 makes the file report the lowest format number.
    file.execute(QStringLiteral("PRAGMA user_version = 0"));
}

QStringList TempFamily::column(const QString& path, const QString& columnName) {
    FamilyFile file = FamilyFile::open(path);
    FamilyFile::Statement select(
        file, QStringLiteral("SELECT \"%1\" FROM \"登録\" ORDER BY rowid").arg(columnName));
    QStringList values;
    while (select.step()) {
        const QVariant value = select.column(0);
        // NULL is shown as <null>, so assertions can tell it apart from an empty string.
        values.append(value.isNull() ? QStringLiteral("<null>") : value.toString());
    }
    return values;
}

QString TempFamily::writeRows(const QString& fileName, const std::vector<Row>& rows) {
    const QString path = folder() + fileName;
    FamilyFile::writeTemplate(path);
    FamilyFile file = FamilyFile::open(path);
    file.execute(QStringLiteral("DELETE FROM \"登録\""));
    for (const Row& row : rows) {
        const auto text = [](const QString& value) {
            // Empty strings are stored as SQL NULL, so rows later skips a row whose code was
            // empty; birth is passed through as given.
            return value.isEmpty() ? QVariant() : QVariant(value);
        };
        QVariantList values = {text(row.code), text(row.surname), text(row.givenName), row.birth};
        QStringList columns = {columnName(Column::Code), columnName(Column::Surname),
                               columnName(Column::GivenName), columnName(Column::Birth)};
        // Columns are named only for as many spouse slots as the row has links; the other slot
        // columns keep their defaults.
        for (size_t i = 0; i < row.links.size(); ++i) {
            const int slot = static_cast<int>(i) + 1;
            columns << columnName(spouseCodeColumn(slot)) << columnName(spouseNameColumn(slot));
            values << text(row.links[i].first) << text(row.links[i].second);
        }
        QStringList quotedColumns;
        QStringList marks;
        for (const QString& column : columns) {
            quotedColumns.append(QLatin1Char('"') + column + QLatin1Char('"'));
            marks.append(QStringLiteral("?"));
        }
        // For example, a row with one link gives six quoted columns and six question marks.
        file.execute(QStringLiteral("INSERT INTO \"登録\" (%1) VALUES (%2)")
                         .arg(quotedColumns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                     values);
    }
    return path;
}

std::map<QString, TempFamily::Stored> TempFamily::rows(const QString& path) {
    FamilyFile file = FamilyFile::open(path);
    return rows(file);
}

std::map<QString, TempFamily::Stored> TempFamily::rows(FamilyFile& file) {
    FamilyFile::Statement select(
        file, QStringLiteral("SELECT %1 FROM \"登録\" ORDER BY rowid").arg(quotedColumnList()));
    std::map<QString, Stored> rows;
    const auto text = [&select](Column column) {
        // Results are read by the Column's numeric value, so quotedColumnList must list the
        // columns in Column order.
        return select.column(static_cast<int>(column)).toString();
    };
    while (select.step()) {
        // Rows whose code is NULL are left out of the map.
        if (select.column(static_cast<int>(Column::Code)).isNull()) {
            continue;
        }
        Stored stored{text(Column::Surname), text(Column::GivenName), {}};
        // Nine slots are always read, giving nine entries per person: an empty pair stays an empty
        // string, otherwise "code:name", e.g. "A0101:" when only the code is set.
        for (int slot = 1; slot <= 9; ++slot) {
            const QString code = text(spouseCodeColumn(slot));
            const QString name = text(spouseNameColumn(slot));
            stored.links.append(code.isEmpty() && name.isEmpty() ? QString()
                                                                 : code + QLatin1Char(':') + name);
        }
        // A repeated code overwrites the earlier entry, so the row with the later rowid wins.
        rows[text(Column::Code)] = stored;
    }
    return rows;
}

/*
 * Keeps the sharing state as key–value rows in the "共有" table: createSql makes it, present looks
 * it up in sqlite_master, and value and setValue read and write one key at a time.
 */
#include "store/sharing_tables.h"

#include "store/family_file.h"

namespace sharing_tables {

QString createSql() {
    return QStringLiteral("CREATE TABLE \"共有\" (\"項目\" TEXT PRIMARY KEY, \"値\" TEXT)");
}

bool present(FamilyFile& file) {
    FamilyFile::Statement exists(
        file, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    exists.bind(1, kTable);
    return exists.step();
}

std::optional<QString> value(FamilyFile& file, const QString& key) {
    // Checked first so that a file without the table gives no value rather than a failed query.
    if (!present(file)) {
        return std::nullopt;
    }
    FamilyFile::Statement select(file,
                                 QStringLiteral("SELECT \"値\" FROM \"共有\" WHERE \"項目\" = ?"));
    select.bind(1, key);
    if (!select.step()) {
        return std::nullopt;
    }
    return select.column(0).toString();
}

void setValue(FamilyFile& file, const QString& key, const QString& value) {
    // An upsert on the primary key: setting a key again replaces its value, so each key keeps one
    // row.
    file.execute(QStringLiteral("INSERT INTO \"共有\" (\"項目\", \"値\") VALUES (?, ?) "
                                "ON CONFLICT (\"項目\") DO UPDATE SET \"値\" = excluded.\"値\""),
                 {key, value});
}

} // namespace sharing_tables

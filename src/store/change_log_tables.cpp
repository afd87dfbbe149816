/*
 * Keeps the change-log tables of a family file. The tables are made from one text of statements
 * that is split on ";" and run one by one, followed by a fresh random family id. Reads first check
 * for the "変更" table, so a file without the log gives an empty id rather than an error. Renewing
 * the id opens the file directly through SQLite, without a FamilyFile, and treats a file that
 * lacks the tables as done.
 */
#include "store/change_log_tables.h"

#include "store/family_file.h"

#include <QFile>
#include <QUuid>
#include <cstring>
#include <sqlite3.h>

namespace change_log_tables {

QString createSql() {
    return QStringLiteral(
        "CREATE TABLE \"家系情報\" (\"項目\" TEXT PRIMARY KEY, \"値\" TEXT);"
        "CREATE TABLE \"変更バッチ\" (\"連番\" INTEGER PRIMARY KEY, \"識別子\" TEXT NOT NULL "
        "UNIQUE, \"作成者\" TEXT, \"端末\" TEXT, \"日時\" TEXT, \"操作\" TEXT, "
        "\"取込\" INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE \"変更\" (\"バッチ\" INTEGER NOT NULL, \"順\" INTEGER NOT NULL, "
        "\"人\" TEXT NOT NULL, \"項目\" TEXT NOT NULL, \"前\" TEXT, \"後\" TEXT, "
        "PRIMARY KEY (\"バッチ\", \"順\"));"
        "CREATE INDEX \"変更_人\" ON \"変更\" (\"人\");"
        "CREATE TABLE \"食い違い\" (\"連番\" INTEGER PRIMARY KEY, \"人\" TEXT NOT NULL, "
        "\"項目\" TEXT NOT NULL, \"元\" TEXT, \"こちら\" TEXT, \"あちら\" TEXT, "
        "\"作成者\" TEXT, \"日時\" TEXT, \"バッチ\" TEXT, \"解決\" INTEGER NOT NULL DEFAULT 0);");
}

bool present(FamilyFile& file) {
    FamilyFile::Statement exists(
        file, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    exists.bind(1, kChanges);
    return exists.step();
}

void create(FamilyFile& file) {
    // Splitting only works while no statement holds a ";" inside its text; SkipEmptyParts drops
    // the empty piece after the final ";".
    for (const QString& statement : createSql().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        file.execute(statement);
    }
    // The id is stored as a UUID without braces, so every later read gets that form.
    file.execute(QStringLiteral("INSERT INTO \"家系情報\" (\"項目\", \"値\") VALUES (?, ?)"),
                 {kFamilyIdKey, QUuid::createUuid().toString(QUuid::WithoutBraces)});
}

QString familyId(FamilyFile& file) {
    // Checked first so that a file without the log answers with an empty id instead of failing on
    // the missing table.
    if (!present(file)) {
        return {};
    }
    FamilyFile::Statement select(
        file, QStringLiteral("SELECT \"値\" FROM \"家系情報\" WHERE \"項目\" = ?"));
    select.bind(1, kFamilyIdKey);
    // No "家系識別子" row also gives an empty id.
    return select.step() ? select.column(0).toString() : QString();
}

bool renewFamilyId(const QString& path) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE,
                              nullptr) == SQLITE_OK;
    if (ok) {
        // The values are written into the text because sqlite3_exec takes no bound parameters.
        const QByteArray sql =
            QStringLiteral("UPDATE \"家系情報\" SET \"値\" = '%1' WHERE \"項目\" = '%2'")
                .arg(QUuid::createUuid().toString(QUuid::WithoutBraces), kFamilyIdKey)
                .toUtf8();
        const int rc = sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
        // An older template has no log yet.
        ok = rc == SQLITE_OK ||
             (rc == SQLITE_ERROR && std::strstr(sqlite3_errmsg(db), "no such table") != nullptr);
    }
    // Runs even when the open failed: SQLite may hand back a handle that must still be closed, and
    // closing a null one does nothing.
    sqlite3_close(db);
    return ok;
}

} // namespace change_log_tables

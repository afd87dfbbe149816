/*
 * Builds the SQL for the two source tables from two fixed name lists whose order is each enum's
 * index. The same lists give the quoted column lists. present checks that both tables exist, and
 * dropEntriesOfMissingPersons deletes entries whose person identifier matches no row of "登録".
 */
#include "store/source_tables.h"

#include "store/family_file.h"
#include "store/person_columns.h"

namespace source_tables {

namespace {

const QStringList& documentNames() {
    // Order must match DocumentColumn, because columnName indexes this list by the enum's value.
    static const QStringList names = {
        QStringLiteral("識別子"), QStringLiteral("種別"),         QStringLiteral("本籍"),
        QStringLiteral("筆頭者"), QStringLiteral("筆頭者の呼称"), QStringLiteral("編製日"),
        QStringLiteral("消除日"), QStringLiteral("従前戸籍"),     QStringLiteral("従前戸籍の記載"),
        QStringLiteral("転籍先"), QStringLiteral("転籍先の記載"), QStringLiteral("入手先"),
        QStringLiteral("入手日"), QStringLiteral("写し"),         QStringLiteral("備考")};
    return names;
}

const QStringList& entryNames() {
    static const QStringList names = {QStringLiteral("識別子"),   QStringLiteral("戸籍"),
                                      QStringLiteral("人物"),     QStringLiteral("氏名"),
                                      QStringLiteral("身分事項"), QStringLiteral("順番")};
    return names;
}

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString listOf(const QStringList& names) {
    QStringList quotedNames;
    for (const QString& name : names) {
        quotedNames.append(quoted(name));
    }
    return quotedNames.join(QStringLiteral(", "));
}

} // namespace

QString columnName(DocumentColumn column) {
    // The enum value is used directly as the index, so Count is not a valid argument.
    return documentNames()[static_cast<int>(column)];
}

QString columnName(EntryColumn column) {
    return entryNames()[static_cast<int>(column)];
}

QString documentColumnList() {
    return listOf(documentNames());
}

QString entryColumnList() {
    return listOf(entryNames());
}

QString createSql() {
    QStringList documentColumns;
    for (const QString& name : documentNames()) {
        documentColumns.append(quoted(name) + QStringLiteral(" TEXT"));
    }
    QStringList entryColumns;
    for (const QString& name : entryNames()) {
        // Only 順番 is INTEGER, so positions sort as numbers; every other column is TEXT.
        entryColumns.append(quoted(name) + (name == columnName(EntryColumn::Position)
                                                ? QStringLiteral(" INTEGER")
                                                : QStringLiteral(" TEXT")));
    }
    // The statements are separated by ';' and the migration splits them on it, so no name here may
    // contain one.
    return QStringLiteral("CREATE TABLE %1 (%2);"
                          "CREATE UNIQUE INDEX \"戸籍_識別子\" ON %1 (\"識別子\");"
                          "CREATE TABLE %3 (%4);"
                          "CREATE INDEX \"戸籍記載_戸籍\" ON %3 (\"戸籍\");"
                          "CREATE INDEX \"戸籍記載_人物\" ON %3 (\"人物\");")
        .arg(quoted(kDocuments), documentColumns.join(QStringLiteral(", ")), quoted(kEntries),
             entryColumns.join(QStringLiteral(", ")));
}

bool present(FamilyFile& file) {
    FamilyFile::Statement select(
        file, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                             "name IN (?, ?)"));
    select.bind(1, kDocuments);
    select.bind(2, kEntries);
    // Both names must be found, so a file with only one of the tables counts as having none.
    return select.step() && select.columnInt(0) == 2;
}

int dropEntriesOfMissingPersons(FamilyFile& file) {
    if (!present(file)) {
        return 0;
    }
    // Entries with an empty person are kept. The NULL filter matters because NOT IN against a list
    // holding NULL is never true, so nothing would be deleted.
    FamilyFile::Statement remove(
        file, QStringLiteral("DELETE FROM %1 WHERE %2 <> '' AND %2 NOT IN "
                             "(SELECT %3 FROM \"登録\" WHERE %3 IS NOT NULL)")
                  .arg(quoted(kEntries), quoted(columnName(EntryColumn::PersonUid)),
                       quoted(::columnName(Column::PersonUid))));
    remove.step();
    // changes() counts the rows of the last statement on this connection, which is the DELETE just
    // run.
    FamilyFile::Statement changes(file, QStringLiteral("SELECT changes()"));
    return changes.step() ? static_cast<int>(changes.columnInt(0)) : 0;
}

} // namespace source_tables

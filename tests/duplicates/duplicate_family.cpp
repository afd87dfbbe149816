/*
 * Writes a family file of test rows, one INSERT into 登録 per row, naming only the columns each row
 * sets plus its code and identifier.
 */
#include "duplicate_family.h"

#include "store/family_file.h"

#include <QStringList>
#include <QUuid>

QString writeDuplicateFamily(TempFamily& folder, const QString& fileName,
                             const std::vector<DuplicateRow>& rows) {
    const QString path = folder.writeRows(fileName, {});
    FamilyFile file = FamilyFile::open(path);
    for (const DuplicateRow& row : rows) {
        std::map<Column, QString> values = row.values;
        values[Column::Code] = row.code;
        // A row without an identifier gets a fresh UUID; a row that sets it, even to an empty
        // string, keeps that value.
        if (!values.contains(Column::PersonUid)) {
            values[Column::PersonUid] = QUuid::createUuid().toString(QUuid::WithoutBraces);
        }
        QStringList columns;
        QStringList marks;
        QVariantList parameters;
        for (const auto& [column, value] : values) {
            columns.append(QLatin1Char('"') + columnName(column) + QLatin1Char('"'));
            marks.append(QStringLiteral("?"));
            parameters.append(value);
        }
        // Each value is bound to its own "?" mark in column order, so only the quoted column names
        // go into the SQL text.
        file.execute(QStringLiteral("INSERT INTO \"登録\" (%1) VALUES (%2)")
                         .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                     parameters);
    }
    return path;
}

/*
 * Writes a test family file from the template, replacing its 登録 rows with the given ones in order,
 * each row inserted with only its listed columns.
 */
#include "family_rows.h"

#include "store/family_file.h"

#include <QStringList>

void writeFamilyRows(const QString& path, const std::vector<FamilyRow>& rows) {
    FamilyFile::writeTemplate(path);
    FamilyFile file = FamilyFile::open(path);
    // Empties the template's 登録 table first, so the file holds only the rows passed in.
    file.execute(QStringLiteral("DELETE FROM \"登録\""));
    for (const FamilyRow& row : rows) {
        QStringList names;
        QStringList marks;
        QVariantList values;
        for (const auto& [column, value] : row) {
            // Column names are quoted and values are bound as parameters.
            names.append(QLatin1Char('"') + columnName(column) + QLatin1Char('"'));
            marks.append(QStringLiteral("?"));
            values.append(value);
        }
        file.execute(QStringLiteral("INSERT INTO \"登録\" (%1) VALUES (%2)")
                         .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                     values);
    }
}

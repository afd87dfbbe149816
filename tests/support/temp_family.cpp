#include "support/temp_family.h"

#include "store/person_columns.h"
#include "store/records.h"

TempFamily::TempFamily() = default;

QString TempFamily::write(const QString& fileName, const std::vector<Person>& people,
                          bool replaceTopPerson) {
    const QString path = folder() + fileName;
    FamilyFile::writeTemplate(path);
    FamilyFile file = FamilyFile::open(path);
    if (replaceTopPerson) {
        file.execute(QStringLiteral("DELETE FROM \"登録\""));
    }
    for (const Person& p : people) {
        file.execute(QStringLiteral("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", "
                                    "\"連帯者(1)名\", \"連帯者(2)名\", \"連帯者(1)\") "
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                     {p.code, p.surname, p.givenName, p.spouse1Name, p.spouse2Name, p.spouse1Code});
    }
    return path;
}

QStringList TempFamily::column(const QString& path, const QString& columnName) {
    FamilyFile file = FamilyFile::open(path);
    FamilyFile::Statement select(
        file, QStringLiteral("SELECT \"%1\" FROM \"登録\" ORDER BY rowid").arg(columnName));
    QStringList values;
    while (select.step()) {
        const QVariant value = select.column(0);
        values.append(value.isNull() ? QStringLiteral("<null>") : value.toString());
    }
    return values;
}

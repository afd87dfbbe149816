/*
 * Builds a family file of generated rows for the benchmarks. The template file is rewritten and
 * emptied, then main-lineage persons are added breadth first from A01 in a single transaction,
 * using one prepared insert that is reset for each row. Every tenth main person brings four
 * spouse-family rows. The returned count and the ID column both follow a single running row
 * number.
 */
#include "synthetic_family.h"

#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/person_columns.h"

#include <QFile>
#include <deque>

namespace {

void insertPerson(FamilyFile::Statement& insert, const QString& code, const QString& surname,
                  const QString& given, const QString& spouseCode, const QString& spouseName,
                  int id) {
    // The statement is reused for every row, so it is reset before binding the next values.
    insert.reset();
    insert.bind(1, code);
    insert.bind(2, surname);
    insert.bind(3, given);
    insert.bind(4, QStringLiteral("S45/3/12"));
    insert.bind(5, QStringLiteral("東京都千代田区一番町%1").arg(id));
    // An empty spouse code or name is bound as a null value rather than as empty text.
    insert.bind(6, spouseCode.isEmpty() ? QVariant() : QVariant(spouseCode));
    insert.bind(7, spouseName.isEmpty() ? QVariant() : QVariant(spouseName));
    insert.bind(8, id);
    insert.step();
}

} // namespace

int writeSyntheticFamily(const QString& path, int persons) {
    QFile::remove(path);
    FamilyFile::writeTemplate(path);
    FamilyFile file = FamilyFile::open(path);
    // Clears any rows the template brings, so the count returned covers every row in the table.
    file.execute(QStringLiteral("DELETE FROM \"登録\""));
    file.execute(QStringLiteral("BEGIN"));
    FamilyFile::Statement insert(
        file,
        QStringLiteral("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", \"生年月日\", "
                       "\"現住所\", \"連帯者(1)\", \"連帯者(1)名\", \"ID\") "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    int rows = 0;
    int mainPersons = 0;
    // A queue makes the order breadth first: A01, then its children, then their children, and so
    // on.
    std::deque<QString> parents = {QStringLiteral("A01")};
    while (mainPersons < persons && !parents.empty()) {
        const QString code = parents.front();
        parents.pop_front();
        ++mainPersons;
        // The 1st, 11th, 21st and later main persons are married. For persons = 1, the rows are
        // A01 plus its spouse's four, which returns 5.
        const bool married = mainPersons % 10 == 1;
        const QString spouse = married ? *lineage::spouseCode(code, 1, false) : QString();
        insertPerson(insert, code, QStringLiteral("佐藤"),
                     QStringLiteral("太郎%1").arg(mainPersons), spouse,
                     married ? QStringLiteral("花子") : QString(), ++rows);
        if (married) {
            const QString family = lineage::familyPrefix(spouse);
            const QString members[][3] = {
                {family + QStringLiteral("_01"), QStringLiteral("先々代"), QString()},
                {family + QStringLiteral("_0101"), QStringLiteral("先代"), QString()},
                {spouse, QStringLiteral("鈴木"), QStringLiteral("花子")},
                {family + QStringLiteral("_010102"), QStringLiteral("鈴木"), QStringLiteral("妹")},
            };
            for (const auto& member : members) {
                insertPerson(insert, member[0], member[1], member[2], QString(), QString(), ++rows);
            }
        }
        // Odd-numbered main persons get four children and even-numbered ones three. Children are
        // queued even past `persons`, since the loop stops by count, not by queue length.
        const int children = 3 + mainPersons % 2;
        for (int n = 1; n <= children; ++n) {
            parents.push_back(*lineage::childCode(code, n));
        }
    }
    // Ends the transaction begun above, so all rows are committed together.
    file.execute(QStringLiteral("COMMIT"));
    return rows;
}

/*
 * Keeps the pairs of person identifiers in one SQLite table of two text columns whose primary key
 * is the pair. Each function first asks sqlite_master whether the table exists: read and remove
 * treat a file without it as holding no pairs, while add throws. Every pair goes through pairOf
 * before it is bound, so ("b", "a") and ("a", "b") meet the same stored row.
 */
#include "store/distinct_persons.h"

#include "store/family_file.h"
#include "store/store_error.h"

namespace distinct_persons {

namespace {
const QString kFirst = QStringLiteral("識別子1");
const QString kSecond = QStringLiteral("識別子2");

// Double quotes make SQLite read the name as an identifier, not a string literal.
QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}
} // namespace

QString createSql() {
    return QStringLiteral("CREATE TABLE %1 (%2 TEXT NOT NULL, %3 TEXT NOT NULL, "
                          "PRIMARY KEY (%2, %3))")
        .arg(quoted(kTable), quoted(kFirst), quoted(kSecond));
}

bool present(FamilyFile& file) {
    FamilyFile::Statement select(
        file, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    select.bind(1, kTable);
    // The query yields a row only when the table exists, so one step answers the question.
    return select.step();
}

QSet<Pair> read(FamilyFile& file) {
    QSet<Pair> pairs;
    if (!present(file)) {
        return pairs;
    }
    FamilyFile::Statement select(file, QStringLiteral("SELECT %1, %2 FROM %3")
                                           .arg(quoted(kFirst), quoted(kSecond), quoted(kTable)));
    while (select.step()) {
        pairs.insert(pairOf(select.column(0).toString(), select.column(1).toString()));
    }
    return pairs;
}

bool add(FamilyFile& file, const QString& a, const QString& b) {
    if (!present(file)) {
        throw StoreError(QStringLiteral("この家系図ファイルは古い形式のため、別人の組を"
                                        "記録できません。家系図を開き直して形式を更新して"
                                        "ください。"));
    }
    const Pair pair = pairOf(a, b);
    // Asked before the insert, so a pair already kept returns false instead of reaching an INSERT
    // that the primary key would refuse.
    FamilyFile::Statement kept(file, QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? AND %3 = ?")
                                         .arg(quoted(kTable), quoted(kFirst), quoted(kSecond)));
    kept.bind(1, pair.first);
    kept.bind(2, pair.second);
    if (kept.step()) {
        return false;
    }
    file.execute(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                     .arg(quoted(kTable), quoted(kFirst), quoted(kSecond)),
                 {pair.first, pair.second});
    return true;
}

void remove(FamilyFile& file, const QString& a, const QString& b) {
    if (!present(file)) {
        return;
    }
    const Pair pair = pairOf(a, b);
    file.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ?")
                     .arg(quoted(kTable), quoted(kFirst), quoted(kSecond)),
                 {pair.first, pair.second});
}

} // namespace distinct_persons

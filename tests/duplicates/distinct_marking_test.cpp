#include "duplicate_family.h"

#include "duplicates/distinct_marking.h"
#include "duplicates/duplicate_candidates.h"
#include "family/family_graph.h"
#include "store/data_backup.h"
#include "store/distinct_persons.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/schema_migration.h"
#include "store/store_error.h"
#include "support/qt_printers.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Two pairs that look like one person each: 清 twice and ハル twice.
std::vector<DuplicateRow> family() {
    const auto person = [](const char* code, const char* surname, const char* given,
                           const char* birth) {
        return DuplicateRow{q(code),
                            {{Column::Surname, q(surname)},
                             {Column::GivenName, q(given)},
                             {Column::Birth, q(birth)}}};
    };
    return {person("A01", "佐藤", "太郎", "1890"), person("A0101", "佐藤", "清", "1927/3/1"),
            person("A0102", "佐藤", "清", "昭和2年3月1日"), person("A0103", "高橋", "ハル", "1900"),
            person("A0104", "髙橋", "はる", "明治33年")};
}

// The pairs the finder proposes in the family at `path`, by code.
QStringList proposed(const QString& path) {
    FamilyFile file = FamilyFile::openForReading(path);
    const QSet<distinct_persons::Pair> distinct = distinct_persons::read(file);
    const Records records(file);
    const FamilyGraph graph = FamilyGraph::build(records);
    QStringList pairs;
    for (const duplicates::Candidate& candidate : duplicates::find(graph, distinct)) {
        pairs.append(graph.code(candidate.first).toString() + QLatin1Char('+') +
                     graph.code(candidate.second).toString());
    }
    pairs.sort();
    return pairs;
}

TEST(DistinctMarking, AMarkedPairStaysApartThroughRescanAndBackup) {
    QTemporaryDir data;
    QTemporaryDir backups;
    TempFamily folder;
    const QString path = writeDuplicateFamily(folder, q("sato.mdb"), family());
    const QString inData = QDir(data.path()).filePath(q("sato.mdb"));
    ASSERT_TRUE(QFile::copy(path, inData));
    ASSERT_EQ(proposed(inData), (QStringList{q("A0101+A0102"), q("A0103+A0104")}));
    {
        FamilyFile file = FamilyFile::open(inData);
        Records records(file);
        const FamilyGraph graph = FamilyGraph::build(records);
        duplicates::markDistinct(records, *graph.byCode(q("A0102")), *graph.byCode(q("A0101")));
    }
    EXPECT_EQ(proposed(inData), QStringList{q("A0103+A0104")});

    // Kept in the family file itself: a backup holds it, and a restore brings it back over a
    // family that lost it.
    const QString backup = QDir(backups.path()).filePath(q("backup"));
    ASSERT_TRUE(data_backup::save(data.path(), backup, {}));
    ASSERT_TRUE(QFile::remove(inData));
    ASSERT_TRUE(QFile::copy(path, inData));
    ASSERT_EQ(proposed(inData).size(), 2);
    ASSERT_TRUE(data_backup::restore(backup, data.path(), {}, data_backup::Replaced::Overwritten));
    EXPECT_EQ(proposed(inData), QStringList{q("A0103+A0104")});
}

// An older family gains the table when it is opened for editing, whichever version it had.
TEST(DistinctMarking, AnOlderFamilyGainsTheTableByItsMigration) {
    const int versions[] = {0, 5};
    for (const int version : versions) {
        SCOPED_TRACE(version);
        TempFamily folder;
        const QString path = writeDuplicateFamily(folder, q("sato.mdb"), family());
        if (version == 0) {
            TempFamily::makeOlder(path);
        } else {
            FamilyFile file = FamilyFile::open(path);
            file.execute(q("DROP TABLE \"別人\""));
            file.execute(q("PRAGMA user_version = %1").arg(version));
        }
        FamilyFile file = FamilyFile::open(path);
        ASSERT_FALSE(distinct_persons::present(file));
        const schema_migration::Outcome outcome = schema_migration::migrate(file);
        ASSERT_TRUE(outcome.failure.isEmpty()) << outcome.failure.toStdString();
        EXPECT_TRUE(distinct_persons::present(file));
        EXPECT_EQ(schema_migration::schemaVersion(file), kFamilySchemaVersion);
    }
}

TEST(DistinctMarking, RefusesAPersonWithoutIdentifier) {
    TempFamily folder;
    std::vector<DuplicateRow> rows = family();
    rows[2].values[Column::PersonUid] = QString();
    FamilyFile file = FamilyFile::open(writeDuplicateFamily(folder, q("sato.mdb"), rows));
    Records records(file);
    const FamilyGraph graph = FamilyGraph::build(records);
    EXPECT_THROW(
        duplicates::markDistinct(records, *graph.byCode(q("A0101")), *graph.byCode(q("A0102"))),
        StoreError);
    EXPECT_TRUE(distinct_persons::read(file).isEmpty());
}

} // namespace

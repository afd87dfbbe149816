// Opening a family of an older program for editing adds the person-fact columns in one
// recorded migration, after keeping a copy of the file; reading it changes nothing.
#include "family_generator.h"
#include "store/change_history.h"
#include "store/data_folder.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/schema_migration.h"
#include "store/store_error.h"
#include "support/faulty_vfs.h"
#include "support/folder_syncs.h"
#include "support/temp_family.h"
#include "tree/open_family.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

QByteArray digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The first program's columns of every row, exactly as stored: rowid, and per column its
// type and its SQL literal (a blob or a real keeps every byte and digit).
QStringList baseColumns(const QString& path) {
    FamilyFile file = FamilyFile::open(path);
    QStringList parts;
    for (int c = 0; c < kBaseColumnCount; ++c) {
        const QString name = QLatin1Char('"') + columnNames()[c] + QLatin1Char('"');
        parts.append(QStringLiteral("typeof(%1) || ':' || quote(%1)").arg(name));
    }
    FamilyFile::Statement select(file,
                                 QStringLiteral("SELECT rowid, %1 FROM \"登録\" ORDER BY rowid")
                                     .arg(parts.join(QStringLiteral(", "))));
    QStringList rows;
    while (select.step()) {
        QStringList values;
        for (int c = 0; c <= kBaseColumnCount; ++c) {
            values.append(select.column(c).toString());
        }
        rows.append(values.join(QLatin1Char('|')));
    }
    return rows;
}

int userVersion(const QString& path) {
    FamilyFile file = FamilyFile::open(path);
    return schema_migration::schemaVersion(file);
}

// Rows older files, other tools and hand edits hold: null and empty codes, a duplicated code,
// a marker of an interrupted reorder, numbers and a blob in text columns, text that is not
// UTF-8, 𠮷, a very long remark, and a gap in the rowids where rows were deleted.
void writeTrickyRows(const QString& path) {
    FamilyFile file = FamilyFile::open(path);
    const QString insert =
        q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", \"生年月日\", "
          "\"備考\", \"ID\", \"連帯者(1)\", \"連帯者(1)名\") "
          "VALUES (?,?,?,?,?,?,?,?)");
    const QVariant none;
    const std::vector<QVariantList> rows = {
        {q("A0101"), q("佐藤"), q("一郎"), q("S45.3.12"), none, 2, q("BA0101"), q("花子")},
        {q("BA0101"), q("鈴木"), q("花子"), q("昭和64年2月1日"), q(""), none, q("A0101"), none},
        {none, q("番号なし"), q("行"), none, none, none, none, none},
        {q(""), q("空"), q("番号"), none, none, none, none, none},
        {q("A0101"), q("佐藤"), q("重複"), none, none, none, none, none},
        {q("chekA0102"), q("佐藤"), q("印つき"), none, none, none, none, none},
        {q("A0103"), q("𠮷野"), q("ｶﾞｸ"), 19700312, 3.14159265358979, 7.5, none, none},
        {q("A0104"), q("長い"), q("備考"), none, QString(100000, QChar(u'長')), none, none, none},
    };
    for (const QVariantList& row : rows) {
        file.execute(insert, row);
    }
    file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"名\", \"現住所\") "
                   "VALUES ('A0105', CAST(X'E4BD90FF' AS TEXT), X'00FF10')"));
    file.execute(q("DELETE FROM \"登録\" WHERE \"名\" = '印つき'"));
    file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\") "
                   "VALUES ('A0106', '佐藤', '六郎')"));
}

struct Fixture {
    const char* name;
    std::function<QString(TempFamily&)> write; // returns the path of a family in the new form
};

const std::vector<Fixture> kFixtures = {
    {"template", [](TempFamily& family) { return family.write(q("雛形.mdb"), {}); }},
    {"tricky_rows",
     [](TempFamily& family) {
         const QString path = family.write(q("佐藤家.mdb"), {});
         writeTrickyRows(path);
         return path;
     }},
    {"no_rows", [](TempFamily& family) { return family.write(q("空.mdb"), {}, true); }},
    {"generated_3000",
     [](TempFamily& family) {
         const QString path = family.folder() + q("生成.mdb");
         writeRealisticFamily(path, 3000, 11);
         return path;
     }},
};

class SchemaMigration : public ::testing::TestWithParam<Fixture> {
protected:
    void SetUp() override {
        path = GetParam().write(family);
        TempFamily::makeOlder(path);
        base = baseColumns(path);
    }
    QString keptCopy() const { return path + q(".移行前"); }

    TempFamily family;
    QString path;
    QStringList base;
};

TEST_P(SchemaMigration, OpeningAddsTheColumnsAndKeepsEverythingElse) {
    ASSERT_EQ(userVersion(path), 0);
    QString notice;
    {
        OpenFamily open(path);
        ASSERT_TRUE(open.migration().migrated);
        EXPECT_EQ(open.migration().keptCopy, keptCopy());
        notice = schema_migration::notice(open.migration());
        // The migration is not an undo step: taking it back would break the file's schema.
        EXPECT_FALSE(open.history().canUndo());
    }
    // The user is told where the copy is.
    EXPECT_TRUE(notice.contains(QFileInfo(keptCopy()).fileName())) << notice.toStdString();
    EXPECT_EQ(userVersion(path), kFamilySchemaVersion);
    // The kept copy is the file from before, untouched.
    EXPECT_EQ(baseColumns(keptCopy()), base);
    EXPECT_EQ(userVersion(keptCopy()), 0);

    const QStringList after = baseColumns(path);
    FamilyFile file = FamilyFile::open(path);
    for (int c = 0; c < kColumnCount; ++c) {
        EXPECT_TRUE(file.hasColumn(static_cast<Column>(c))) << c;
    }
    // The old columns keep their names and places.
    FamilyFile::Statement info(file, q("PRAGMA table_info(\"登録\")"));
    for (int c = 0; c < kColumnCount && info.step(); ++c) {
        EXPECT_EQ(info.column(0).toInt(), c);
        EXPECT_EQ(info.column(1).toString(), columnNames()[c]);
        EXPECT_EQ(info.column(2).toString(),
                  c == static_cast<int>(Column::Id) ? q("INTEGER") : q("TEXT"));
    }
    // The added columns are empty, but for one distinct identifier per row.
    QStringList added;
    for (int c = kBaseColumnCount; c < kColumnCount; ++c) {
        if (c != static_cast<int>(Column::PersonUid)) {
            added.append(QStringLiteral("\"%1\" IS NOT NULL").arg(columnNames()[c]));
        }
    }
    FamilyFile::Statement filled(
        file, QStringLiteral("SELECT count(*) FROM \"登録\" WHERE %1").arg(added.join(q(" OR "))));
    ASSERT_TRUE(filled.step());
    EXPECT_EQ(filled.columnInt(0), 0);
    const QRegularExpression uuid(
        q("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    FamilyFile::Statement uids(file, q("SELECT \"識別子\" FROM \"登録\""));
    QSet<QString> seen;
    while (uids.step()) {
        const QString uid = uids.column(0).toString();
        EXPECT_TRUE(uuid.match(uid).hasMatch()) << uid.toStdString();
        seen.insert(uid);
    }
    EXPECT_EQ(seen.size(), base.size());
    // The view still lists every row, in code order, with the new columns.
    FamilyFile::Statement view(file,
                               q("SELECT count(*), count(\"識別子\") FROM \"当事者クエリー\""));
    ASSERT_TRUE(view.step());
    EXPECT_EQ(view.columnInt(0), base.size());
    EXPECT_EQ(view.columnInt(1), base.size());
    // Every old value is where it was, except the empty main-lineage names that the repair
    // on opening fills with "-".
    ASSERT_EQ(after.size(), base.size());
    const int surname = 1 + static_cast<int>(Column::Surname);
    const int given = 1 + static_cast<int>(Column::GivenName);
    for (qsizetype r = 0; r < base.size(); ++r) {
        const QStringList was = base[r].split(QLatin1Char('|'));
        const QStringList now = after[r].split(QLatin1Char('|'));
        ASSERT_EQ(was.size(), now.size());
        for (int c = 0; c < was.size(); ++c) {
            if (was[c] != now[c]) {
                EXPECT_TRUE((c == surname || c == given) && was[c] == q("null:NULL") &&
                            now[c] == q("text:'-'"))
                    << "row " << r << " column " << c << ": " << was[c].left(80).toStdString()
                    << " -> " << now[c].left(80).toStdString();
            }
        }
    }
}

TEST_P(SchemaMigration, ASecondOpeningChangesNothing) {
    { OpenFamily first(path); }
    const QByteArray once = digest(path);
    {
        OpenFamily second(path);
        EXPECT_FALSE(second.migration().migrated);
        EXPECT_TRUE(second.migration().keptCopy.isEmpty());
    }
    EXPECT_EQ(digest(path), once);
    EXPECT_EQ(QDir(family.folder()).entryList(QDir::Files).filter(q("移行前")).size(), 1);
}

TEST_P(SchemaMigration, ReadingAnOlderFileShowsTheAddedColumnsEmptyAndWritesNothing) {
    const QByteArray before = digest(path);
    {
        FamilyFile file = FamilyFile::open(path);
        EXPECT_FALSE(file.hasColumn(Column::Sex));
        Records records(file);
        EXPECT_EQ(records.rowCount(), base.size());
        records.forEachRow([](const Records::RowView& row) {
            for (int c = kBaseColumnCount; c < kColumnCount; ++c) {
                EXPECT_TRUE(row.isNull(static_cast<Column>(c)));
            }
        });
    }
    EXPECT_EQ(digest(path), before);
    EXPECT_FALSE(QFile::exists(keptCopy()));
}

// The writes the migration of `path` makes (the kept copy's and the file's), counted on a
// copy of it.
int writesOfMigration(const QString& path) {
    const QString scratch = path + q(".scratch.mdb");
    QFile::copy(path, scratch);
    int writes = 0;
    {
        FaultyVfs vfs; // first, so that the file's own writes are counted too
        FamilyFile file = FamilyFile::open(scratch);
        vfs.reset();
        schema_migration::migrate(file);
        writes = vfs.writes();
    }
    for (const QString& name : QDir(QFileInfo(path).path()).entryList({q("*.scratch.mdb*")})) {
        QFile::remove(QFileInfo(path).path() + QLatin1Char('/') + name);
    }
    return writes;
}

// Every write of a short migration; of a long one the first and last and some between.
std::vector<int> writesToFail(int total) {
    std::vector<int> chosen;
    for (int write = 1; write <= total; ++write) {
        if (total <= 40 || write <= 12 || write > total - 12 || write % (total / 12) == 0) {
            chosen.push_back(write);
        }
    }
    return chosen;
}

// The syncs the migration of `path` makes (the kept copy's and the file's), counted on a
// copy of it.
int syncsOfMigration(const QString& path) {
    const QString scratch = path + q(".scratch.mdb");
    QFile::copy(path, scratch);
    int syncs = 0;
    {
        FaultyVfs vfs; // first, so that the file's own syncs are counted too
        FamilyFile file = FamilyFile::open(scratch);
        vfs.reset();
        schema_migration::migrate(file);
        syncs = vfs.syncs();
    }
    for (const QString& name : QDir(QFileInfo(path).path()).entryList({q("*.scratch.mdb*")})) {
        QFile::remove(QFileInfo(path).path() + QLatin1Char('/') + name);
    }
    return syncs;
}

// What opening a family under a disk fault gave: the family open, or a refusal.
struct Opening {
    bool opened = false;
    schema_migration::Outcome migration;
    QString refusal;
    StoreError::Effect effect = StoreError::Effect::NotApplied;
};

Opening openUnderFault(const QString& path, FaultyVfs& vfs) {
    Opening opening;
    try {
        OpenFamily open(path);
        opening.opened = true;
        opening.migration = open.migration();
    } catch (const StoreError& error) {
        opening.refusal = error.message();
        opening.effect = error.effect();
    }
    vfs.reset();
    return opening;
}

// A failure is told by what the file holds once it is read back afresh: a migration that
// reached the file counts as done and keeps its copy; one reported as not done left the file
// as it was, without a copy; while that is not known, the copy stays. No part of a copy and
// no journal is ever left.
void expectToldAsTheFileHolds(const Opening& opening, const QString& path,
                              const QStringList& base) {
    const QString folder = QFileInfo(path).absolutePath();
    const int version = userVersion(path);
    const QStringList copies = schema_migration::keptCopiesOf(folder, QFileInfo(path).fileName());
    if (opening.opened && opening.migration.migrated) {
        EXPECT_EQ(version, kFamilySchemaVersion);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(baseColumns(QDir(folder).filePath(copies.first())), base);
        EXPECT_EQ(userVersion(QDir(folder).filePath(copies.first())), 0);
    } else if (opening.opened) {
        const QString& told = opening.migration.failure;
        EXPECT_TRUE(told.contains(q("元のまま"))) << told.toStdString();
        EXPECT_EQ(version, 0) << told.toStdString();
        EXPECT_EQ(copies, QStringList());
        EXPECT_TRUE(opening.migration.keptCopy.isEmpty());
    } else {
        // Refused: the rows could not be read, or what the migration left is not known.
        EXPECT_FALSE(opening.refusal.contains(q("元のまま")) && version != 0)
            << opening.refusal.toStdString();
        if (opening.effect == StoreError::Effect::Unknown) {
            EXPECT_EQ(copies.size(), 1) << opening.refusal.toStdString();
        }
        if (version != 0) {
            EXPECT_EQ(copies.size(), 1) << opening.refusal.toStdString();
        }
    }
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left.filter(q(".part")), QStringList());
    if (opening.opened) {
        // A file the disk would not let be read keeps its journal for the next opening.
        EXPECT_EQ(left.filter(q("journal")), QStringList());
    }
}

// Puts the fixture's file back as it was before the migration, with nothing beside it.
void restoreFrom(const QString& pristine, const QString& path) {
    QDir folder(QFileInfo(path).absolutePath());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
        if (folder.filePath(name) != pristine) {
            QFile::remove(folder.filePath(name));
        }
    }
    QFile::copy(pristine, path);
}

struct WriteFault {
    const char* name;
    std::function<void(FaultyVfs&, int write)> set;
    const char* reason; // a word of the reason the user reads
};

const std::vector<WriteFault> kWriteFaults = {
    {"one_refused_write",
     [](FaultyVfs& vfs, int write) { vfs.failWrite(write, SQLITE_IOERR_WRITE); }, "読み書き"},
    {"one_write_without_room", [](FaultyVfs& vfs, int write) { vfs.failWrite(write, SQLITE_FULL); },
     "空き"},
    {"disk_full_from_then_on", [](FaultyVfs& vfs, int write) { vfs.fillDiskAt(write); }, "空き"},
};

// A write the disk refuses, or a disk that fills up, at any moment of the migration: the
// family opens as the file holds it, in its older form, and the user reads why it could not
// be updated and that nothing changed; no copy is left beside it.
TEST_P(SchemaMigration, AFailedWriteOpensTheFamilyAsItWasAndSaysWhy) {
    const QString pristine = path + q(".pristine");
    ASSERT_TRUE(QFile::copy(path, pristine));
    const int total = writesOfMigration(path);
    ASSERT_GT(total, 2);
    for (const WriteFault& fault : kWriteFaults) {
        for (const int write : writesToFail(total)) {
            SCOPED_TRACE(std::string(fault.name) + " at write " + std::to_string(write));
            restoreFrom(pristine, path);
            FaultyVfs vfs;
            fault.set(vfs, write);
            const Opening opening = openUnderFault(path, vfs);
            ASSERT_TRUE(opening.opened) << opening.refusal.toStdString();
            expectToldAsTheFileHolds(opening, path, base);
            if (!opening.migration.migrated) {
                const QString& told = opening.migration.failure;
                EXPECT_TRUE(told.contains(q(fault.reason))) << told.toStdString();
                EXPECT_FALSE(told.contains(q("disk I/O error"))) << told.toStdString();
            }
        }
    }
    // With the disk well again, the same file migrates.
    restoreFrom(pristine, path);
    OpenFamily open(path);
    EXPECT_TRUE(open.migration().migrated);
}

// A sync that fails on the way, before or after the migration reached the file, also when the
// file cannot be read afterwards: what the user is told is what the file holds.
TEST_P(SchemaMigration, AFailedSyncIsToldAsTheFileHoldsIt) {
    const QString pristine = path + q(".pristine");
    ASSERT_TRUE(QFile::copy(path, pristine));
    const int total = syncsOfMigration(path);
    ASSERT_GT(total, 1);
    int migratedThoughReported = 0;
    for (const bool unreadable : {false, true}) {
        for (int failing = 1; failing <= total; ++failing) {
            SCOPED_TRACE(std::to_string(failing) + (unreadable ? " unreadable" : ""));
            restoreFrom(pristine, path);
            FaultyVfs vfs;
            vfs.reset(failing, unreadable);
            const Opening opening = openUnderFault(path, vfs);
            expectToldAsTheFileHolds(opening, path, base);
            if (opening.migration.migrated && !opening.migration.diskError.isEmpty()) {
                ++migratedThoughReported;
                EXPECT_TRUE(schema_migration::notice(opening.migration).contains(q("保存されて")));
            }
        }
    }
    // The sweep met the failure that comes after the migration reached the file.
    EXPECT_GT(migratedThoughReported, 0);
}

INSTANTIATE_TEST_SUITE_P(Families, SchemaMigration, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SchemaMigrationFile, TheTemplateIsCurrentAndNeedsNoMigration) {
    TempFamily family;
    const QString path = family.write(q("新規.mdb"), {});
    EXPECT_EQ(userVersion(path), kFamilySchemaVersion);
    OpenFamily open(path);
    EXPECT_FALSE(open.migration().migrated);
    EXPECT_FALSE(QFile::exists(path + q(".移行前")));
}

// A family of the schema before (2) gains the index on the codes, and its rows come in the
// same code order through it; reading such a file leaves it without.
TEST(SchemaMigrationFile, AFamilyOfTheSchemaBeforeGainsTheCodeIndex) {
    TempFamily family;
    const QString path = family.write(q("田中家.mdb"), {{q("A0102"), q("田中"), q("二郎")},
                                                        {q("A0101"), q("田中"), q("一郎")},
                                                        {QVariant(), q("田中"), q("不明")},
                                                        {q("A0101"), q("田中"), q("重複")}});
    {
        FamilyFile file = FamilyFile::open(path);
        file.execute(q("DROP INDEX \"登録_当事者\""));
        file.execute(q("PRAGMA user_version = 2"));
    }
    const auto hasIndex = [&path] {
        FamilyFile file = FamilyFile::openForReading(path);
        FamilyFile::Statement select(
            file, q("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                    "tbl_name = '登録' AND sql LIKE '%\"当事者\"%'"));
        return select.step() && select.columnInt(0) == 1;
    };
    const auto codeOrder = [&path] {
        FamilyFile file = FamilyFile::openForReading(path);
        Records records(file);
        QStringList names;
        records.forEachRowInCodeOrder([&names](const Records::RowView& row) {
            names.append(row.text(Column::GivenName).toString());
        });
        return names;
    };
    const QStringList before = codeOrder();
    EXPECT_EQ(before, QStringList({q("不明"), q("-"), q("一郎"), q("重複"), q("二郎")}));
    EXPECT_FALSE(hasIndex());
    {
        OpenFamily open(path);
        ASSERT_TRUE(open.migration().migrated);
    }
    EXPECT_EQ(userVersion(path), kFamilySchemaVersion);
    EXPECT_EQ(userVersion(path + q(".移行前")), 2);
    EXPECT_TRUE(hasIndex());
    EXPECT_EQ(codeOrder(), before);
}

// A family that already records the person facts (schema 1) gains the adoption's dates and
// keeps every fact it held, its identifiers included.
TEST(SchemaMigrationFile, AFamilyWithThePersonFactsGainsTheAdoptionDates) {
    TempFamily family;
    const QString path = family.write(q("佐藤家.mdb"), {{q("A0101"), q("佐藤"), q("守")}});
    QStringList facts;
    {
        FamilyFile file = FamilyFile::open(path);
        file.execute(q("UPDATE \"登録\" SET \"養子\" = '1', \"性別\" = '男' "
                       "WHERE \"当事者\" = 'A0101'"));
        file.execute(q("UPDATE \"登録\" SET \"識別子\" = "
                       "'00000000-0000-4000-8000-' || printf('%012d', rowid)"));
        for (const Column column : {Column::AdoptionDate, Column::DissolutionDate}) {
            file.execute(
                QStringLiteral("ALTER TABLE \"登録\" DROP COLUMN \"%1\"").arg(columnName(column)));
        }
        file.execute(q("PRAGMA user_version = 1"));
    }
    const QString older = q("SELECT \"当事者\", \"性別\", \"養子\", \"識別子\" FROM \"登録\" "
                            "ORDER BY rowid");
    const auto rowsOf = [&older](const QString& file) {
        FamilyFile opened = FamilyFile::openForReading(file);
        FamilyFile::Statement select(opened, older);
        QStringList rows;
        while (select.step()) {
            rows.append(QStringList{select.column(0).toString(), select.column(1).toString(),
                                    select.column(2).toString(), select.column(3).toString()}
                            .join(u'|'));
        }
        return rows;
    };
    const QStringList before = rowsOf(path);
    {
        OpenFamily open(path);
        ASSERT_TRUE(open.migration().migrated);
        EXPECT_EQ(open.migration().keptCopy, path + q(".移行前"));
    }
    EXPECT_EQ(userVersion(path), kFamilySchemaVersion);
    EXPECT_EQ(userVersion(path + q(".移行前")), 1);
    EXPECT_EQ(rowsOf(path), before);
    FamilyFile file = FamilyFile::open(path);
    EXPECT_TRUE(file.hasColumn(Column::AdoptionDate));
    EXPECT_TRUE(file.hasColumn(Column::DissolutionDate));
    FamilyFile::Statement empty(
        file, q("SELECT count(*) FROM \"登録\" WHERE \"養子縁組年月日\" IS NOT NULL OR "
                "\"離縁年月日\" IS NOT NULL"));
    ASSERT_TRUE(empty.step());
    EXPECT_EQ(empty.columnInt(0), 0);
}

// A family with the adoption's dates (schema 2) gains 戒名, 墓所, 菩提寺 and 宗派, empty, and
// keeps every value it held.
TEST(SchemaMigrationFile, AFamilyWithTheAdoptionDatesGainsTheMemorialFacts) {
    TempFamily family;
    const QString path = family.write(q("佐藤家.mdb"), {{q("A0101"), q("佐藤"), q("守")}});
    const std::array memorial = {Column::BuddhistName, Column::Grave, Column::FamilyTemple,
                                 Column::Sect};
    {
        FamilyFile file = FamilyFile::open(path);
        file.execute(q("UPDATE \"登録\" SET \"養子縁組年月日\" = 'S50.4.1', \"性別\" = '男', "
                       "\"没年月日\" = '平成12年3月12日' WHERE \"当事者\" = 'A0101'"));
        file.execute(q("UPDATE \"登録\" SET \"識別子\" = "
                       "'00000000-0000-4000-8000-' || printf('%012d', rowid)"));
        for (const Column column : memorial) {
            file.execute(
                QStringLiteral("ALTER TABLE \"登録\" DROP COLUMN \"%1\"").arg(columnName(column)));
        }
        file.execute(q("PRAGMA user_version = 2"));
    }
    const QString older = q("SELECT \"当事者\", \"性別\", \"養子縁組年月日\", \"没年月日\", "
                            "\"識別子\" FROM \"登録\" ORDER BY rowid");
    const auto rowsOf = [&older](const QString& file) {
        FamilyFile opened = FamilyFile::openForReading(file);
        FamilyFile::Statement select(opened, older);
        QStringList rows;
        while (select.step()) {
            QStringList values;
            for (int c = 0; c < 5; ++c) {
                values.append(select.column(c).toString());
            }
            rows.append(values.join(u'|'));
        }
        return rows;
    };
    const QStringList before = rowsOf(path);
    {
        FamilyFile file = FamilyFile::openForReading(path);
        EXPECT_FALSE(file.hasColumn(Column::BuddhistName)) << "reading never migrates";
    }
    {
        OpenFamily open(path);
        ASSERT_TRUE(open.migration().migrated);
    }
    EXPECT_EQ(userVersion(path), kFamilySchemaVersion);
    EXPECT_EQ(userVersion(path + q(".移行前")), 2);
    EXPECT_EQ(rowsOf(path), before);
    FamilyFile file = FamilyFile::open(path);
    for (const Column column : memorial) {
        EXPECT_TRUE(file.hasColumn(column)) << columnName(column).toStdString();
        FamilyFile::Statement empty(
            file, QStringLiteral("SELECT count(*) FROM \"登録\" WHERE \"%1\" IS NOT NULL")
                      .arg(columnName(column)));
        ASSERT_TRUE(empty.step());
        EXPECT_EQ(empty.columnInt(0), 0);
    }
}

TEST(SchemaMigrationFile, TheKeptCopyIsNoFamilyAndAnEarlierOneStays) {
    TempFamily family;
    const QString path = family.write(q("佐藤家.mdb"), {});
    TempFamily::makeOlder(path);
    // A copy from an earlier migration of a file the user put back from a backup.
    QFile::copy(path, path + q(".移行前"));
    const QByteArray earlier = digest(path + q(".移行前"));
    QString kept;
    {
        OpenFamily open(path);
        kept = open.migration().keptCopy;
    }
    EXPECT_EQ(kept, path + q(".移行前-2"));
    EXPECT_EQ(digest(path + q(".移行前")), earlier);
    // The menu lists families only: the copies are not among them.
    EXPECT_EQ(data_folder::familyFiles(family.folder()), QStringList{q("佐藤家.mdb")});
}

// Names up to the longest a family may have (its journal's name, 8 bytes longer, must fit the
// file system's limit of 255 bytes): the copy, its part and the part's journal fit beside it,
// and each family finds its own copies, also of two families whose long names begin alike.
TEST(SchemaMigrationFile, AFamilyWithALongNameKeepsACopyThatFits) {
    struct Case {
        const char* name;
        int characters; // three bytes each, then ".mdb"
        QChar last;
    };
    const Case cases[] = {{"short", 20, u'一'},
                          {"longest_with_whole_name", 73, u'一'},
                          {"shortened", 74, u'一'},
                          {"longest", 81, u'一'},
                          {"longest_alike", 81, u'二'}};
    TempFamily family;
    std::vector<QString> files;
    for (const Case& c : cases) {
        const QString file = QString(c.characters - 1, QChar(u'長')) + c.last + q(".mdb");
        // Written under a short name: writing the template needs a longer scratch name.
        const QString written = family.write(q("短.mdb"), {});
        TempFamily::makeOlder(written);
        ASSERT_TRUE(QFile::rename(written, family.folder() + file)) << c.name;
        files.push_back(file);
    }
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Once, and again after the file was put back in its older form.
        for (int round = 1; round <= 2; ++round) {
            const QString path = family.folder() + files[i];
            if (round == 2) {
                TempFamily::makeOlder(path);
            }
            OpenFamily open(path);
            ASSERT_TRUE(open.migration().migrated) << open.migration().failure.toStdString();
            const QString kept = QFileInfo(open.migration().keptCopy).fileName();
            EXPECT_LE(QFile::encodeName(kept + q(".part-journal")).size(), 255);
            EXPECT_TRUE(QFileInfo::exists(open.migration().keptCopy));
            EXPECT_TRUE(schema_migration::keptCopiesOf(family.folder(), files[i]).contains(kept));
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(schema_migration::keptCopiesOf(family.folder(), files[i]).size(), 2)
            << cases[i].name;
    }
    QStringList families = data_folder::familyFiles(family.folder());
    QStringList expected(files.begin(), files.end());
    families.sort();
    expected.sort();
    EXPECT_EQ(families, expected);
}

// The copy is in its folder for good (the folder synced after the rename) before the
// migration writes anything to the family file or its journal: a power cut then cannot leave
// a migrated file without its copy.
TEST(SchemaMigrationFile, TheCopyIsSyncedIntoItsFolderBeforeTheFileChanges) {
    TempFamily family;
    const QString path = family.write(q("佐藤家.mdb"), {});
    TempFamily::makeOlder(path);
    const QString folder = QFileInfo(path).canonicalPath();
    bool syncedBeforeWriting = false;
    {
        FolderSyncs syncs([&](const QString& synced) {
            if (synced == folder && QFile::exists(path + q(".移行前")) &&
                !QFile::exists(path + q("-journal"))) {
                syncedBeforeWriting = true;
            }
        });
        OpenFamily open(path);
        ASSERT_TRUE(open.migration().migrated);
    }
    EXPECT_TRUE(syncedBeforeWriting);
}

} // namespace

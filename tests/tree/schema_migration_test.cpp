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
#include "support/temp_family.h"
#include "tree/open_family.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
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
        FamilyFile file = FamilyFile::open(scratch);
        FaultyVfs vfs;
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

TEST_P(SchemaMigration, AFailedWriteLeavesTheFileAsItWas) {
    const QByteArray before = digest(path);
    const int total = writesOfMigration(path);
    ASSERT_GT(total, 2);
    for (const int write : writesToFail(total)) {
        SCOPED_TRACE(write);
        FaultyVfs vfs;
        vfs.failWrite(write, write % 2 == 1 ? SQLITE_FULL : SQLITE_IOERR_WRITE);
        QString message;
        try {
            OpenFamily open(path);
        } catch (const StoreError& error) {
            message = error.message();
        }
        ASSERT_TRUE(vfs.failedOne());
        vfs.reset();
        ASSERT_FALSE(message.isEmpty());
        EXPECT_TRUE(message.contains(q("元のまま"))) << message.toStdString();
        EXPECT_TRUE(message.contains(write % 2 == 1 ? q("空き") : q("読み書き")))
            << message.toStdString();
        // Opening again rolls back whatever the failed commit left in its journal.
        EXPECT_EQ(userVersion(path), 0);
        EXPECT_EQ(digest(path), before);
        const QStringList left = QDir(family.folder()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left.filter(q("移行前")), QStringList());
        EXPECT_EQ(left.filter(q("journal")), QStringList());
    }
    // With the disk well again, the same file migrates.
    OpenFamily open(path);
    EXPECT_TRUE(open.migration().migrated);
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

} // namespace

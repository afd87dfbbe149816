// Where a family is shared, kept in its file: a family of the version before gains the table
// when opened for editing, and the values stay as written.
#include "store/family_file.h"
#include "store/schema_migration.h"
#include "store/sharing_tables.h"
#include "support/temp_family.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

TEST(SharingTables, AFamilyOfTheVersionBeforeGainsTheTable) {
    TempFamily family;
    const QString path = family.write(q("佐藤家.mdb"), {{q("A0101"), q("佐藤"), q("守")}});
    {
        FamilyFile file = FamilyFile::open(path);
        file.execute(q("DROP TABLE \"共有\""));
        file.execute(q("PRAGMA user_version = 7"));
    }
    FamilyFile file = FamilyFile::open(path);
    EXPECT_FALSE(sharing_tables::present(file));
    EXPECT_FALSE(sharing_tables::value(file, sharing_tables::kServerKey).has_value());
    const schema_migration::Outcome outcome = schema_migration::migrate(file);
    ASSERT_TRUE(outcome.failure.isEmpty()) << outcome.failure.toStdString();
    EXPECT_EQ(schema_migration::schemaVersion(file), kFamilySchemaVersion);
    EXPECT_TRUE(sharing_tables::present(file));
    sharing_tables::setValue(file, sharing_tables::kPulledKey, q("12"));
    sharing_tables::setValue(file, sharing_tables::kPulledKey, q("13"));
    EXPECT_EQ(sharing_tables::value(file, sharing_tables::kPulledKey), q("13"));
    EXPECT_FALSE(sharing_tables::value(file, sharing_tables::kServerKey).has_value());
}

} // namespace

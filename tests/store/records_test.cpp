/*
 * Exercises Records as a cursor over the table "登録". The table source walks in file order, and the
 * code-order source puts null first. Locating finds the first row with an exact code. Rows are
 * added, re-coded and deleted through setField and update, and the changes reach the file. It also
 * checks that empty text and null are written apart, that a Transaction dropped without commit
 * restores file and cursor, and that update writes nothing for an unchanged row.
 */
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"

#include <gtest/gtest.h>

namespace {

using P = TempFamily::Person;

// Lists codes in the cursor's current order, writing null as "<null>" to keep it apart from empty
// text; the cursor is left at the end.
QStringList codesInOrder(Records& records) {
    QStringList codes;
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        const QVariant code = records.field(Column::Code);
        codes.append(code.isNull() ? QStringLiteral("<null>") : code.toString());
    }
    return codes;
}

class RecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Table order deliberately differs from code order; one row has no code.
        path = family.write(
            QStringLiteral("test.mdb"),
            {P{QStringLiteral("A0102"), QStringLiteral("佐藤"), QStringLiteral("次郎")},
             P{QVariant(), QStringLiteral("無番"), QVariant()},
             P{QStringLiteral("A0101"), QStringLiteral("佐藤"), QStringLiteral("一郎")},
             P{QStringLiteral("BA0101_010101"), QStringLiteral("鈴木"), QStringLiteral("花子")}});
    }
    TempFamily family;
    QString path;
};

TEST_F(RecordsTest, SourcesWalkTheirOwnOrder) {
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    records.openRecords(Records::kTableSource);
    // The "A01" row is not listed in SetUp, yet the tests expect it first; the written family
    // holds it ahead of the listed people.
    EXPECT_EQ(codesInOrder(records),
              QStringList({"A01", "A0102", "<null>", "A0101", "BA0101_010101"}));
    records.openRecords(Records::kCodeOrderSource);
    EXPECT_EQ(codesInOrder(records),
              QStringList({"<null>", "A01", "A0101", "A0102", "BA0101_010101"}));
    // A source name other than the two constants is refused with StoreError.
    EXPECT_THROW(records.openRecords(QStringLiteral("他の表")), StoreError);
}

TEST_F(RecordsTest, LocateCodeFindsExactCodesAndSkipsNullCodes) {
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    records.openRecords(Records::kTableSource);
    ASSERT_TRUE(records.locateCode(QStringLiteral("A0101")));
    EXPECT_EQ(records.text(Column::GivenName), QStringLiteral("一郎"));
    EXPECT_FALSE(records.locateCode(QStringLiteral("a0101"))); // case matters
    EXPECT_TRUE(records.atEnd());
    // A null query finds nothing, so the row without a code is never reached by locating.
    EXPECT_FALSE(records.locateCode(QString()));
    EXPECT_FALSE(records.locateCode(QStringLiteral("A09")));
    EXPECT_TRUE(records.atEnd());
    // After a failed locate the cursor is past the end, and a field such as the surname reads as
    // null.
    EXPECT_TRUE(records.field(Column::Surname).isNull());
}

TEST_F(RecordsTest, LocateCodeReturnsTheFirstOfDuplicatesInSourceOrder) {
    {
        FamilyFile file = FamilyFile::open(path);
        file.execute(
            QStringLiteral("INSERT INTO \"登録\" (\"当事者\", \"名\") VALUES ('A0101', '二人目')"));
    }
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    records.openRecords(Records::kTableSource);
    // With two rows coded A0101, the one earlier in table order (一郎) is found rather than the
    // inserted 二人目.
    ASSERT_TRUE(records.locateCode(QStringLiteral("A0101")));
    EXPECT_EQ(records.text(Column::GivenName), QStringLiteral("一郎"));
}

TEST_F(RecordsTest, RowsAddedChangedAndDeletedThroughTheCursorAreSeenAndWritten) {
    {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        records.openRecords(Records::kTableSource);

        records.addNew();
        records.setField(Column::Code, QStringLiteral("A0103"));
        // A field can also be set by its column name in the table.
        records.setField(QStringLiteral("名"), QStringLiteral("三郎"));
        records.update();
        EXPECT_EQ(records.text(Column::Code), QStringLiteral("A0103")); // stands on the new row
        ASSERT_TRUE(records.locateCode(QStringLiteral("A0103")));

        ASSERT_TRUE(records.locateCode(QStringLiteral("A0102")));
        records.setField(Column::Code, QStringLiteral("A0104"));
        records.update();
        // Once update has written the new code, the old one no longer leads anywhere.
        EXPECT_FALSE(records.locateCode(QStringLiteral("A0102")));
        EXPECT_TRUE(records.locateCode(QStringLiteral("A0104")));

        ASSERT_TRUE(records.locateCode(QStringLiteral("A0101")));
        records.deleteCurrent();
        records.moveNext(); // goes on after the deleted row
        EXPECT_EQ(records.text(Column::Code), QStringLiteral("BA0101_010101"));
        EXPECT_FALSE(records.locateCode(QStringLiteral("A0101")));
        // The added A0103 row sits last in table order, and the re-coded row keeps its place as
        // A0104.
        EXPECT_EQ(codesInOrder(records),
                  QStringList({"A01", "A0104", "<null>", "BA0101_010101", "A0103"}));
    }
    // Read after the file is closed, the column shows that the cursor's changes were written to
    // the file.
    EXPECT_EQ(TempFamily::column(path, QStringLiteral("当事者")),
              QStringList({"A01", "A0104", "<null>", "BA0101_010101", "A0103"}));
    EXPECT_EQ(TempFamily::column(path, QStringLiteral("名")),
              QStringList({"-", "次郎", "<null>", "花子", "三郎"}));
}

TEST_F(RecordsTest, EmptyTextAndNullStayDistinct) {
    {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        records.openRecords(Records::kTableSource);
        ASSERT_TRUE(records.locateCode(QStringLiteral("A0101")));
        records.setField(Column::Remarks, QString(""));
        records.setField(Column::Surname, QVariant());
        records.update();
    }
    const QStringList remarks = TempFamily::column(path, QStringLiteral("備考"));
    // Index 3 is the A0101 row, after A01, A0102 and the null-coded row; its remarks keep empty
    // text while its surname becomes null.
    EXPECT_EQ(remarks[3], QString(""));
    EXPECT_EQ(TempFamily::column(path, QStringLiteral("氏名(姓)"))[3], QStringLiteral("<null>"));
}

TEST_F(RecordsTest, RolledBackTransactionLeavesFileAndCursorAsBefore) {
    {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        records.openRecords(Records::kTableSource);
        {
            Records::Transaction transaction(records);
            ASSERT_TRUE(records.locateCode(QStringLiteral("A0101")));
            records.deleteCurrent();
            records.addNew();
            records.setField(Column::Code, QStringLiteral("A0199"));
            records.update();
            // no commit: as if the command failed half-way
        }
        // Leaving the scope without commit rolls back both the delete and the add, so locating
        // sees the rows as before.
        EXPECT_TRUE(records.locateCode(QStringLiteral("A0101")));
        EXPECT_FALSE(records.locateCode(QStringLiteral("A0199")));
    }
    EXPECT_EQ(TempFamily::column(path, QStringLiteral("当事者")),
              QStringList({"A01", "A0102", "<null>", "A0101", "BA0101_010101"}));
}

TEST_F(RecordsTest, UnchangedRowIsNotWritten) {
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    records.openRecords(Records::kTableSource);
    // The temporary trigger, created after the Records is open, counts every UPDATE on 登録. Setting
    // the surname to the value it already holds must leave the count at zero.
    file.execute(QStringLiteral("CREATE TEMP TABLE writes (n INTEGER)"));
    file.execute(QStringLiteral("CREATE TEMP TRIGGER count_writes AFTER UPDATE ON \"登録\" "
                                "BEGIN INSERT INTO writes VALUES (1); END"));
    ASSERT_TRUE(records.locateCode(QStringLiteral("A0101")));
    records.setField(Column::Surname, QStringLiteral("佐藤"));
    records.update();
    FamilyFile::Statement count(file, QStringLiteral("SELECT count(*) FROM writes"));
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.columnInt(0), 0);
}

} // namespace

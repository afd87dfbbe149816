/*
 * Tests the overwrite save of the person tables. SaveTest writes a four-row family, opens it
 * through FamilyFile and Records, and fills table 0 with A01 and table 1 with CA01_010101 through
 * Selection. Each test types into a PersonGridModel, passes editsOf that table to saveEdits, and
 * checks the result in the records or in the file. The cases are: retyped cells keep their stored
 * type whatever the birth date looks like, a husband edited in a wife's table keeps his links, a
 * stale second table does not revert the first table's save, emptied cells become NULL, and a
 * failed save writes nothing.
 */
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "tree/family_trees.h"
#include "tree/grid_rows.h"
#include "tree/overwrite_save.h"
#include "tree/selection.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}
using R = TempFamily::Row;

// Every column of every row, as the file holds it (type included), in table order.
QStringList wholeFile(const QString& path) {
    FamilyFile file = FamilyFile::open(path);
    FamilyFile::Statement select(
        file, QStringLiteral("SELECT %1 FROM \"登録\" ORDER BY rowid").arg(quotedColumnList()));
    QStringList rows;
    while (select.step()) {
        QStringList values;
        for (int c = 0; c < kColumnCount; ++c) {
            const QVariant value = select.column(c);
            // Each value carries its QVariant type name, so a cell rewritten with the same text
            // but a different type still shows as a change.
            values.append(value.isNull() ? q("<null>")
                                         : value.typeName() + q(":") + value.toString());
        }
        rows.append(values.join(q("|")));
    }
    return rows;
}

// A01 married twice: 花 (slot 1) and 桜 (slot 2), whose family is open below.
class SaveTest : public ::testing::Test {
protected:
    void open(const QVariant& birth) {
        // Each call writes a new file (SATO1.mdb, SATO2.mdb, …), so the date loop gets a fresh
        // family on every pass.
        path = family.writeRows(
            QStringLiteral("SATO%1.mdb").arg(++files),
            {R{q("A01"),
               q("佐藤"),
               q("一郎"),
               {{q("BA01_010101"), q("花")}, {q("CA01_010101"), q("桜")}},
               birth},
             R{q("BA01_010101"), q("鈴木"), q("花"), {{q("A01"), q("一郎")}}, birth},
             R{q("CA01_010101"), q("田中"), q("桜"), {{q("A01"), q("一郎")}}, birth},
             R{q("CA01_0101"), q("先代")}});
        // The snapshot is taken before the file is opened for editing.
        before = wholeFile(path);
        file = std::make_unique<FamilyFile>(FamilyFile::open(path));
        records = std::make_unique<Records>(*file);
        records->openRecords(Records::kTableSource);
        trees.setRecords(records.get());
        trees.setUpDetailsTables();
        selection.setRecords(records.get());
        selection.fillTable(0, q("A01"));
        selection.fillTable(1, q("CA01_010101"));
    }
    void close() {
        // The records are released before the FamilyFile they were built on.
        records.reset();
        file.reset();
    }
    // What the entry panel does with a column: the typed texts go into the cells.
    static void type(PersonGridModel& table, int row, int column, const QString& text) {
        table.setEditedText(row, column, text);
    }

    TempFamily family;
    QString path;
    QStringList before;
    int files = 0;
    std::unique_ptr<FamilyFile> file;
    std::unique_ptr<Records> records;
    AppState state;
    KinshipCache kinship;
    FamilyTrees trees{state, kinship};
    Selection selection{state, trees};
};

TEST_F(SaveTest, OnlyTheEditedCellIsWrittenWhateverTheDatesLookLike) {
    const QVariant dates[] = {q("1970-03-12"), q("昭和45年3月12日"), q("3/12"),
                              q("S45/3/12"),   q("1970/3"),          q("１９７０／３／１２"),
                              q("不明"),       QVariant(),           QVariant(qlonglong(19700312))};
    for (const QVariant& birth : dates) {
        SCOPED_TRACE(birth.toString().toStdString());
        open(birth);
        // Copied on each pass, because the next open replaces before.
        const QStringList expected = before;
        PersonGridModel& upper = trees.details(0);
        // The user opens every column and stores it unchanged, then changes one address.
        for (int column = 1; column <= 3; ++column) {
            for (int row = grid_row::kFirstField; row <= grid_row::kLastField; ++row) {
                type(upper, row, column, upper.text(row, column));
            }
        }
        type(upper, grid_row::kAddress, 2, q("京都市"));
        EXPECT_EQ(saveEdits(*records, editsOf(upper)), QStringList({"BA01_010101"}));
        close();
        const QStringList after = wholeFile(path);
        for (int i = 0; i < expected.size(); ++i) {
            // Index 1 in rowid order is BA01_010101, the one row allowed to differ.
            if (i != 1) {
                EXPECT_EQ(after[i], expected[i]);
            }
        }
        EXPECT_TRUE(after[1].contains(q("QString:京都市")));
        // Putting <null> back in place of the new address must reproduce the old row, which shows
        // that the address was NULL and that nothing else in the row changed.
        EXPECT_EQ(QString(after[1]).replace(q("QString:京都市"), q("<null>")), expected[1]);
    }
}

TEST_F(SaveTest, EditingTheHusbandInHisSecondWifesTableKeepsHisLinks) {
    open(QVariant());
    PersonGridModel& lower = trees.details(1);
    ASSERT_EQ(lower.text(grid_row::kCode, 2), q("A01")); // he stands in her spouse column
    type(lower, grid_row::kRemarks, 2, q("次男"));
    type(lower, grid_row::kGivenName, 2, q("市郎"));
    saveEdits(*records, editsOf(lower));
    close();
    const auto rows = TempFamily::rows(path);
    // His first two link slots still name both wives with their given names.
    EXPECT_EQ(rows.at(q("A01")).links.mid(0, 2), QStringList({"BA01_010101:花", "CA01_010101:桜"}));
    // His new given name reaches every link that names him, in both wives' rows.
    EXPECT_EQ(rows.at(q("BA01_010101")).links.front(), q("A01:市郎"));
    EXPECT_EQ(rows.at(q("CA01_010101")).links.front(), q("A01:市郎"));
    EXPECT_EQ(rows.at(q("A01")).givenName, q("市郎"));
}

TEST_F(SaveTest, AStaleLowerTableDoesNotRevertTheUpperTablesSave) {
    open(QVariant());
    selection.fillTable(1, q("A01")); // the same person in both tables
    type(trees.details(0), grid_row::kAddress, 1, q("東京都"));
    saveEdits(*records, editsOf(trees.details(0)));
    type(trees.details(1), grid_row::kRemarks, 1, q("長男"));
    // The lower table still holds A01's old address, but saving its remarks must not write that
    // address back.
    saveEdits(*records, editsOf(trees.details(1)));
    records->locateCode(q("A01"));
    EXPECT_EQ(records->text(Column::Address), q("東京都"));
    EXPECT_EQ(records->text(Column::Remarks), q("長男"));
}

TEST_F(SaveTest, AnEmptiedCellIsStoredAsNull) {
    open(q("1970/3/12"));
    type(trees.details(0), grid_row::kBirth, 1, QString());
    saveEdits(*records, editsOf(trees.details(0)));
    records->locateCode(q("A01"));
    // The emptied cell is stored as NULL, not as an empty string.
    EXPECT_TRUE(records->field(Column::Birth).isNull());
}

TEST_F(SaveTest, AFailedSaveWritesNothing) {
    open(QVariant());
    type(trees.details(0), grid_row::kAddress, 1, q("東京都"));
    type(trees.details(0), grid_row::kAddress, 3, q("大阪府"));
    // The trigger aborts any update of CA01_010101's row, so the whole save must fail, including
    // A01's edit in column 1.
    file->execute(q("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON \"登録\" "
                    "WHEN old.\"当事者\" = 'CA01_010101' BEGIN SELECT RAISE(ABORT, 'no'); END"));
    EXPECT_THROW(saveEdits(*records, editsOf(trees.details(0))), StoreError);
    records->locateCode(q("A01"));
    // A01's address is still NULL both in the records and, after closing, in the file.
    EXPECT_TRUE(records->field(Column::Address).isNull());
    close();
    EXPECT_FALSE(TempFamily::column(path, q("現住所")).contains(q("東京都")));
}

} // namespace

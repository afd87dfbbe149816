// The person facts in a details table: how the stored facts show, which rows a person has no
// use for, and writing the facts edited there as one undo step.
#include "store/change_history.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/temp_family.h"
#include "tree/fact_rows.h"
#include "tree/grid_rows.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"
#include "tree/person_grid_model.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}
using R = TempFamily::Row;

// 一郎 (A01) married 花子 and 桜; 次郎 (A0101) is 桜's adopted son. 花子 married in on
// 1970/3/12 (typed "S45.3.12") and left at a time nobody wrote as a date.
class FactRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = family.writeRows(q("sato.mdb"),
                                {R{q("A01"),
                                   q("佐藤"),
                                   q("一郎"),
                                   {{q("BA01_010101"), q("花子")}, {q("CA01_010101"), q("桜")}}},
                                 R{q("A0101"), q("佐藤"), q("次郎")},
                                 R{q("BA01_010101"), q("鈴木"), q("花子"), {{q("A01"), q("一郎")}}},
                                 R{q("CA01_010101"), q("田中"), q("桜"), {{q("A01"), q("一郎")}}}});
        FamilyFile file = FamilyFile::open(path);
        const auto set = [&file](const char* code, Column column, const char* value) {
            file.execute(
                q("UPDATE \"登録\" SET \"%1\" = ? WHERE \"当事者\" = ?").arg(columnName(column)),
                {q(value), q(code)});
        };
        set("A01", Column::Sex, "男");
        set("A01", Column::SurnameReading, "さとう");
        set("A0101", Column::OtherParentSlot, "2");
        set("A0101", Column::Adopted, "1");
        // Written by another program on a person whom marriage dates do not concern.
        set("A0101", Column::MarriageDate, "2000/1/1");
        set("BA01_010101", Column::MarriageDate, "S45.3.12");
        set("BA01_010101", Column::DivorceDate, "いつか");
    }

    // Fills column `column` of `grid` with the person `code` as the details table does.
    static void show(PersonGridModel& grid, int column, Records& records, const char* code) {
        records.openRecords(Records::kTableSource);
        ASSERT_TRUE(records.locateCode(q(code)));
        fact_rows::fill(grid, column, records);
    }

    TempFamily family;
    QString path;
};

TEST_F(FactRowsTest, StoredFactsShowByTheirMeaningAndRowsWithoutUseAreDisabled) {
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    PersonGridModel grid;
    show(grid, 1, records, "A01");
    show(grid, 2, records, "BA01_010101");
    show(grid, 3, records, "A0101");

    struct Expected {
        int row;
        int column;
        const char* text; // what the cell holds, and a save would write
        const char* shown;
        bool enabled;
    };
    const Expected expected[] = {
        {grid_row::kSex, 1, "男", "男", true},
        {grid_row::kSurnameReading, 1, "さとう", "さとう", true},
        // The top person hangs under nobody; only spouses have marriage dates.
        {grid_row::kOtherParent, 1, "", "", false},
        {grid_row::kMarriage, 1, "", "", false},
        {grid_row::kMarriage, 2, "S45.3.12", "S45.3.12", true},
        {grid_row::kDivorce, 2, "いつか", "いつか", true},
        {grid_row::kOtherParent, 3, "2", "桜（配偶者2）", true},
        {grid_row::kAdopted, 3, "1", "養子", true},
        {grid_row::kMarriage, 3, "", "", false},
        {grid_row::kDisclosure, 3, "", "", true},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(testing::Message() << "row " << e.row << " column " << e.column);
        EXPECT_EQ(grid.text(e.row, e.column), q(e.text));
        EXPECT_EQ(grid.indexAt(e.row, e.column).data(Qt::DisplayRole).toString(), q(e.shown));
        EXPECT_EQ(grid.isCellEnabled(e.row, e.column), e.enabled);
        EXPECT_EQ(grid.flags(grid.indexAt(e.row, e.column)).testFlag(Qt::ItemIsEnabled), e.enabled);
    }
    // Marriage dates tell the other calendar, and why a text is no date, as the life dates do.
    EXPECT_EQ(grid.toolTip(grid_row::kMarriage, 2), q("S45.3.12（1970）"));
    EXPECT_FALSE(grid.foreground(grid_row::kMarriage, 2).isValid());
    EXPECT_TRUE(grid.toolTip(grid_row::kDivorce, 2).contains(q("日付")));
    EXPECT_TRUE(grid.foreground(grid_row::kDivorce, 2).isValid());

    // A date emptied by the user, or by the next person shown, leaves no tooltip and no colour
    // of the text that was there.
    const fact_rows::FactContext spouse = fact_rows::contextOf(records, q("BA01_010101"));
    for (const char* emptied : {"", "  ", "　"}) {
        SCOPED_TRACE(emptied);
        fact_rows::setEdited(grid, 2, Column::DivorceDate, q("いつか"), spouse);
        ASSERT_TRUE(grid.foreground(grid_row::kDivorce, 2).isValid());
        fact_rows::setEdited(grid, 2, Column::DivorceDate, q(emptied), spouse);
        EXPECT_TRUE(grid.toolTip(grid_row::kDivorce, 2).isEmpty());
        EXPECT_FALSE(grid.foreground(grid_row::kDivorce, 2).isValid());
    }

    // Emptying the column forgets what the person was: a new spouse's facts may be entered.
    grid.clearPersonColumn(3, true);
    EXPECT_TRUE(grid.isCellEnabled(grid_row::kMarriage, 3));
    EXPECT_EQ(grid.indexAt(grid_row::kOtherParent, 3).data(Qt::DisplayRole).toString(), QString());
}

TEST_F(FactRowsTest, AnOlderFamilyShowsNoFactsAndOffersNone) {
    TempFamily::makeOlder(path);
    {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        PersonGridModel grid;
        show(grid, 2, records, "BA01_010101");
        for (int row = grid_row::kFirstFact; row <= grid_row::kLastFact; ++row) {
            EXPECT_EQ(grid.text(row, 2), QString()) << row;
            EXPECT_FALSE(grid.isCellEnabled(row, 2)) << row;
        }
        EXPECT_FALSE(file.hasColumn(Column::Sex)) << "showing a family does not change it";
        // The first program's fields are saved as ever.
        grid.setEditedText(grid_row::kGivenName, 2, q("花"));
        grid.setText(grid_row::kCode, 2, q("BA01_010101"));
        saveEdits(records, editsOf(grid));
    }
    EXPECT_TRUE(TempFamily::column(path, columnName(Column::GivenName)).contains(q("花")));
}

TEST_F(FactRowsTest, FactsSavedFromTheTableAreOneStepThatUndoTakesBack) {
    OpenFamily open(path);
    Records& records = open.records();
    PersonGridModel grid;
    show(grid, 1, records, "A0101");
    grid.setText(grid_row::kCode, 1, q("A0101"));
    const fact_rows::FactContext context = fact_rows::contextOf(records, q("A0101"));
    ASSERT_EQ(context.parentSpouses.size(), 2U);
    fact_rows::setEdited(grid, 1, Column::Sex, q("男"), context);
    fact_rows::setEdited(grid, 1, Column::OtherParentSlot, q("1"), context);
    fact_rows::setEdited(grid, 1, Column::GivenNameReading, q("じろう"), context);
    // Not his to have: never written.
    fact_rows::setEdited(grid, 1, Column::MarriageDate, q("1999/9/9"), context);
    EXPECT_EQ(grid.indexAt(grid_row::kOtherParent, 1).data(Qt::DisplayRole).toString(),
              q("花子（配偶者1）"));

    const auto facts = [&records] {
        records.openRecords(Records::kTableSource);
        records.locateCode(q("A0101"));
        QStringList values;
        for (Column column : {Column::Sex, Column::OtherParentSlot, Column::GivenNameReading,
                              Column::MarriageDate, Column::Adopted}) {
            values.append(records.text(column));
        }
        return values;
    };
    const QStringList before = facts();
    {
        HistoryStep step(records, q("上書登録"), q("A0101"));
        saveEdits(records, editsOf(grid));
    }
    EXPECT_EQ(facts(), (QStringList{q("男"), q("1"), q("じろう"), q("2000/1/1"), q("1")}));
    ASSERT_EQ(open.history().undo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(facts(), before);
    EXPECT_FALSE(open.history().canUndo()) << "the save was one step";
}

} // namespace

/*
 * Tests that opening a family with OpenFamily mends it, outside the undo history: codes still
 * carrying the "chek" reorder marker lose it, and empty names in the main lineage get "-"
 * placeholders. Each test opens the six-row family that SetUp writes, either in its own scope or
 * for its whole body. One test makes each of the first three disk writes fail in turn and expects
 * the file to keep its codes and names. Another test expects a later save of an empty main-lineage
 * surname to keep the placeholder and to be undone as a single step.
 */
#include "store/change_history.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/faulty_vfs.h"
#include "support/temp_family.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// A null QVariant, so the rows passed to family.write get NULL cells where it appears.
const QVariant null;

// A family written by an older program: names left empty in the main lineage and in a
// spouse's family, and two codes marked by a reorder that stopped half way.
class OpenFamilyTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = family.write(q("SATO.mdb"), {
                                               {q("A0101"), null, null},
                                               {q("A0102"), q("佐藤"), null},
                                               {q("chekA0103"), q("佐藤"), q("三郎")},
                                               {q("chekA010301"), q("佐藤"), q("孫")},
                                               {q("BA0102_0101"), q("先代"), null},
                                               {q("CA0101_010101"), null, null},
                                           });
    }
    QStringList column(const char* name) const { return TempFamily::column(path, q(name)); }

    TempFamily family;
    QString path;
};

TEST_F(OpenFamilyTest, OpeningMendsTheFamilyOutsideTheHistory) {
    {
        OpenFamily open(path);
        // Both chekA0103 and chekA010301 count here, and namesFilled is 2 for the rows A0101 and
        // A0102, although three cells receive "-" below.
        EXPECT_EQ(open.repair().markedCodesRepaired, 2);
        EXPECT_EQ(open.repair().namesFilled, 2);
        EXPECT_TRUE(open.repair().failure.isEmpty());
        // Taking the repair back would hide the marked persons again.
        EXPECT_FALSE(open.history().canUndo());
    }
    // Read only after OpenFamily has left its scope, so the checks see what reached the file and
    // not what the records hold in memory.
    const QStringList codes = column("当事者");
    const QStringList surnames = column("氏名(姓)");
    const QStringList given = column("名");
    const auto at = [&](const char* code) { return codes.indexOf(q(code)); };
    EXPECT_EQ(codes.filter(q("chek")), QStringList());
    EXPECT_EQ(surnames[at("A0101")], q("-"));
    EXPECT_EQ(given[at("A0101")], q("-"));
    EXPECT_EQ(given[at("A0102")], q("-"));
    // Only the main lineage carries placeholders.
    EXPECT_EQ(given[at("BA0102_0101")], q("<null>"));
    EXPECT_EQ(surnames[at("CA0101_010101")], q("<null>"));
}

TEST_F(OpenFamilyTest, ARepairTheDiskRefusesLeavesTheFileAsItWas) {
    // The three columns are joined into one list, so a single comparison covers the codes and both
    // name columns.
    const QStringList before = column("当事者") + column("氏名(姓)") + column("名");
    // Each failing write in turn: the journal's and the file's.
    for (int write = 1; write <= 3; ++write) {
        SCOPED_TRACE(write);
        FaultyVfs vfs;
        // Odd write numbers fail with SQLITE_FULL and even ones with SQLITE_IOERR_WRITE, so passes
        // 1 and 3 simulate a full disk and pass 2 an I/O error.
        vfs.failWrite(write, write % 2 == 1 ? SQLITE_FULL : SQLITE_IOERR_WRITE);
        try {
            OpenFamily open(path);
            EXPECT_FALSE(open.repair().failure.isEmpty());
            EXPECT_EQ(open.records().rowCount(), 7);
        } catch (const StoreError& error) {
            // Only when the rows could not be read back at all.
            EXPECT_EQ(error.effect(), StoreError::Effect::Unknown);
        }
        // Without this check, a pass in which no write failed would make the comparison below
        // prove nothing.
        ASSERT_TRUE(vfs.failedOne());
        vfs.reset();
        EXPECT_EQ(column("当事者") + column("氏名(姓)") + column("名"), before);
    }
}

TEST_F(OpenFamilyTest, ASavedEmptyMainNameKeepsItsPlaceholderInTheSameStep) {
    OpenFamily open(path);
    Records& records = open.records();
    {
        // Both edits are saved inside one HistoryStep, so the single undo at the end has to
        // reverse the save and the placeholder together.
        HistoryStep step(records, q("上書登録"), q("A0102"));
        saveEdits(records, {PersonEdit{q("A0102"), {{Column::Surname, QString()}}},
                            PersonEdit{q("BA0102_0101"), {{Column::Surname, QString()}}}});
    }
    ASSERT_TRUE(records.locateCode(q("A0102")));
    // The main-lineage surname saved as empty comes back as "-", while the spouse family's surname
    // below stays NULL.
    EXPECT_EQ(records.field(Column::Surname).toString(), q("-"));
    ASSERT_TRUE(records.locateCode(q("BA0102_0101")));
    EXPECT_TRUE(records.field(Column::Surname).isNull());
    ASSERT_EQ(open.history().undo().outcome, ChangeHistory::Outcome::Done);
    ASSERT_TRUE(records.locateCode(q("A0102")));
    EXPECT_EQ(records.field(Column::Surname).toString(), q("佐藤"));
}

} // namespace

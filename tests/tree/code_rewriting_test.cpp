#include "store/family_file.h"
#include "store/records.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "tree/code_rewriting.h"

#include <gtest/gtest.h>

namespace {

using namespace code_rewriting;
QString q(const char* text) {
    return QString::fromUtf8(text);
}
using R = TempFamily::Row;

TEST(CodeRewriting, SiblingRenamingMovesOnlyWhatLiesBelowTheSibling) {
    const auto rename =
        renameSiblings(q("A01"), {{q("A0102"), q("A0101")}, {q("A0101"), q("A0102")}});
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        {"A0102", "A0101"},
        {"A010201", "A010101"},
        {"BA0102_010101", "BA0101_010101"},
        {"KBA0101_010102", "KBA0102_010102"},
        {"A0103", "A0103"},
        {"A01", "A01"},
        {"BA01_010102", "BA01_010102"}, // a member of the top person's wife's family
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rename(q(c.before)), q(c.after)) << c.before;
    }
    // In a family whose placeholder has a spouse: the spouses of the placeholder and of its
    // children share the beginning of their codes, but only the children's move.
    const auto inFamily = renameSiblings(q("BA01_0101"), {{q("BA01_010102"), q("BA01_010101")},
                                                          {q("BA01_010101"), q("BA01_010102")}});
    EXPECT_EQ(inFamily(q("KBA01_0101")), q("KBA01_0101"));
    EXPECT_EQ(inFamily(q("KBA01_010102")), q("KBA01_010101"));
    EXPECT_EQ(inFamily(q("LBA01_010101")), q("LBA01_010102"));
}

// Markers left by a reorder of an older version that stopped half-way.
TEST(MarkerRepair, StripsEveryMarkerWhenNoCodeCollides) {
    TempFamily family;
    const QString path = family.writeRows(
        q("chek.mdb"), {R{q("A01"), q("上")},
                        R{q("chekA0101"), q("二"), q("二"), {{q("chekBA0101_010101"), q("花")}}},
                        R{q("chekBA0101_010101"), q("花"), q("花"), {{q("chekA0101"), q("二")}}},
                        R{q("chekA0102"), q("一")}});
    MarkerRepair repair;
    {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        Records::Transaction transaction(records);
        repair = repairReorderMarkers(records);
        transaction.commit();
    }
    EXPECT_TRUE(repair.unresolved.isEmpty());
    EXPECT_EQ(repair.rowsRepaired, 3);
    EXPECT_EQ(TempFamily::column(path, q("当事者")),
              QStringList({"A01", "A0101", "BA0101_010101", "A0102"}));
    EXPECT_EQ(TempFamily::column(path, q("連帯者(1)")),
              QStringList({"<null>", "BA0101_010101", "A0101", "<null>"}));
}

TEST(MarkerRepair, ChangesNothingWhenStrippingWouldMakeTwoPersonsOne) {
    // Stopped after its first turn: chekA0101 came from A0102 while A0101 was not yet moved.
    // Unmarking chekA0103 alone would be safe, but then A0101's children could no longer be
    // told from the moved ones; the whole file is left for the user to look at.
    TempFamily family;
    const QString path = family.writeRows(
        q("chek2.mdb"), {R{q("A01"), q("上")}, R{q("chekA0101"), q("二")}, R{q("A0101"), q("一")},
                         R{q("chekA010101"), q("二の子")}, R{q("A010101"), q("一の子")},
                         R{q("chekA0103"), q("三")}});
    MarkerRepair repair;
    {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        repair = repairReorderMarkers(records);
    }
    EXPECT_EQ(repair.unresolved, QStringList({"chekA0101", "chekA010101"}));
    EXPECT_EQ(repair.rowsRepaired, 0);
    EXPECT_EQ(TempFamily::column(path, q("当事者")),
              QStringList({"A01", "chekA0101", "A0101", "chekA010101", "A010101", "chekA0103"}));
}

} // namespace

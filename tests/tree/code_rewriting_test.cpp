#include "store/family_file.h"
#include "store/records.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "tree/code_rewriting.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

using namespace code_rewriting;
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The reordering as first described: one full pass per turn that marks what it rewrote,
// then a pass that strips the marks. The one-pass rewrite must give the same codes.
QStringList markedPasses(QStringList values, const std::vector<Turn>& turns) {
    for (const auto& [from, to] : turns) {
        for (QString& value : values) {
            if (value.contains(from) && !value.contains(kReorderMarker)) {
                value = kReorderMarker + QString(value).replace(from, to);
            }
        }
    }
    for (QString& value : values) {
        if (value.contains(kReorderMarker)) {
            value = value.mid(kReorderMarker.size());
        }
    }
    return values;
}

// Children of A01 with descendants, spouses, spouse families (with their own members and
// spouses) and links, all of which must follow their sibling.
const QStringList kFamilyCodes = {"A01",           "A0101",           "A010101",
                                  "A01010101",     "A0102",           "A010201",
                                  "A0103",         "A0104",           "A010401",
                                  "BA0101_01",     "BA0101_0101",     "BA0101_010101",
                                  "BA0101_010102", "KBA0101_010102",  "LBA0101_010101",
                                  "CA0101_010101", "BA010101_010101", "BA0102_010101",
                                  "BA0103_010101", "BA0103_01010101", "KBA0103_01010101",
                                  "DA0104_010101", "BA01040_1"};

TEST(CodeRewriting, OnePassReorderEqualsTheMarkedPasses) {
    const std::vector<std::vector<Turn>> orders = {
        {{"A0102", "A0101"}, {"A0101", "A0102"}},                     // swap
        {{"A0103", "A0101"}, {"A0101", "A0102"}, {"A0102", "A0103"}}, // rotation
        {{"A0104", "A0101"},
         {"A0101", "A0102"},
         {"A0103", "A0103"},
         {"A0102", "A0104"}},                     // cycle with a fixed point
        {{"A0101", "A0101"}, {"A0102", "A0102"}}, // the same order
        {{"BA0101_010102", "BA0101_010101"}, {"BA0101_010101", "BA0101_010102"}}, // in a family
    };
    for (const auto& turns : orders) {
        QStringList onePass;
        for (const QString& code : kFamilyCodes) {
            onePass.append(reordered(code, turns));
        }
        EXPECT_EQ(onePass, markedPasses(kFamilyCodes, turns)) << turns.front().first.toStdString();
    }
}

TEST(CodeRewriting, WorkedSwapMovesWholeBranches) {
    const std::vector<Turn> swap = {{"A0102", "A0101"}, {"A0101", "A0102"}};
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"A0102", "A0101"},
        {"A010201", "A010101"},
        {"A0101", "A0102"},
        {"A010101", "A010201"},
        {"BA0102_010101", "BA0101_010101"},
        {"KBA0101_010102", "KBA0102_010102"},
        {"A0103", "A0103"},
        {"A01", "A01"},
    };
    for (const auto& [before, after] : cases) {
        EXPECT_EQ(reordered(q(before), swap), q(after)) << before;
    }
}

TEST(CodeRewriting, RenumberingAfterAGapMovesEachYoungerSiblingUpOne) {
    // A0102 of four children was deleted: 03 becomes 02, 04 becomes 03.
    const std::vector<Turn> turns = {{"A0103", "A0102"}, {"A0104", "A0103"}};
    EXPECT_EQ(renumbered(q("A0103"), turns), q("A0102"));
    EXPECT_EQ(renumbered(q("CA0103_010101"), turns), q("CA0102_010101"));
    EXPECT_EQ(renumbered(q("A010401"), turns), q("A010301"));
    EXPECT_EQ(renumbered(q("A0101"), turns), q("A0101"));
}

TEST(CodeRewriting, SiblingOrderIsWrittenToCodesAndLinks) {
    TempFamily family;
    using P = TempFamily::Person;
    const QString path = family.write(
        q("order.mdb"), {P{q("A0101"), q("佐藤"), q("一"), q("花"), {}, q("BA0101_010101")},
                         P{q("A0102"), q("佐藤"), q("二")}, P{q("A0103"), q("佐藤"), q("三")},
                         P{q("A010101"), q("佐藤"), q("孫")},
                         P{q("BA0101_010101"), q("鈴木"), q("花"), {}, {}, q("A0101")}});
    {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        Records::Transaction transaction(records);
        // Rotation: 三 first, then 一, then 二.
        applySiblingOrder(records, q("A01"),
                          {{"A0103", "A0101"}, {"A0101", "A0102"}, {"A0102", "A0103"}});
        transaction.commit();
    }
    EXPECT_EQ(TempFamily::column(path, q("当事者")),
              QStringList({"A01", "A0102", "A0103", "A0101", "A010201", "BA0102_010101"}));
    EXPECT_EQ(TempFamily::column(path, q("連帯者(1)")),
              QStringList({"<null>", "BA0102_010101", "<null>", "<null>", "<null>", "A0102"}));
}

TEST(CodeRewriting, MarkersOfAnInterruptedReorderAreRepairedWhereSafe) {
    TempFamily family;
    using P = TempFamily::Person;
    // Stopped after its first turn: chekA0101 came from A0102, while A0101 was not yet moved;
    // chekA0103 unmarks safely, and so does the link to it.
    const QString path =
        family.write(q("chek.mdb"), {P{q("chekA0101"), q("二"), {}}, P{q("A0101"), q("一"), {}},
                                     P{q("chekA0103"), q("三"), {}, {}, {}, q("chekBA0103_010101")},
                                     P{q("chekBA0103_010101"), q("花"), {}, {}, {}, q("chekA0103")},
                                     P{q("BA0101_010101"), q("妻"), {}, {}, {}, q("chekA0101")}});
    MarkerRepair repair;
    {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        repair = repairReorderMarkers(records);
    }
    EXPECT_EQ(repair.unresolved, QStringList({"chekA0101"}));
    EXPECT_EQ(repair.rowsRepaired, 2);
    EXPECT_EQ(
        TempFamily::column(path, q("当事者")),
        QStringList({"A01", "chekA0101", "A0101", "A0103", "BA0103_010101", "BA0101_010101"}));
    EXPECT_EQ(TempFamily::column(path, q("連帯者(1)")),
              QStringList({"<null>", "<null>", "<null>", "BA0103_010101", "A0103", "chekA0101"}));
}

} // namespace

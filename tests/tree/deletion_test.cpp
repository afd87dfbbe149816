/*
 * Checks deletion::deleteSubtree and deletion::deleteSpouse on small families written with
 * TempFamily, reading the whole file back after each command. Each command runs through run(),
 * which opens the path afresh, and the tests compare codes, surnames and link texts with what was
 * written. Codes nest: a child adds two digits to its parent (A01 to A0102), a spouse's rows carry
 * a letter, the partner's code, "_" and digits, and a spouse of such a person takes one more
 * letter in front. The cases cover younger siblings moving up, later spouses shifting, codes that
 * are prefixes of others, malformed codes and failed writes.
 */
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "tree/deletion.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}
using R = TempFamily::Row;

// TempFamily::rows yields a std::map keyed by code, so the list comes out in code order; every
// expected list below is written in that order.
QStringList codes(const QString& path) {
    QStringList all;
    for (const auto& [code, row] : TempFamily::rows(path)) {
        all.append(code);
    }
    return all;
}

// The FamilyFile and Records live only for the call, so each command works on a file opened just
// for it, and TempFamily::rows afterwards reads what the command left behind.
template <typename Command> CodeChanges run(const QString& path, Command command) {
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    return command(records);
}

TEST(SubtreeDeletion, RemovesEverythingBelowAndMovesYoungerSiblingsUp) {
    TempFamily family;
    const QString path = family.writeRows(
        q("del.mdb"), {R{q("A01"), q("上")}, R{q("A0101"), q("一")},
                       R{q("A0102"), q("二"), q("二"), {{q("BA0102_010101"), q("花")}}},
                       R{q("A010201"), q("二の子")},
                       R{q("BA0102_010101"), q("花"), q("花"), {{q("A0102"), q("二")}}},
                       R{q("BA0102_01"), q("先々代")}, R{q("KBA0102_010101"), q("花の夫")},
                       R{q("A0103"), q("三"), q("三"), {{q("CA0103_010101"), q("桜")}}},
                       R{q("CA0103_010101"), q("桜"), q("桜"), {{q("A0103"), q("三")}}},
                       R{q("A0104"), q("四")}, R{q("A010401"), q("四の子")}});
    // A0102's subtree is five rows: A0102, A010201, BA0102_010101, BA0102_01 and KBA0102_010101.
    // A0103 becomes A0102, its spouse CA0103_010101 becomes CA0102_010101, and A0104 with A010401
    // become A0103 and A010301.
    const CodeChanges changes =
        run(path, [](Records& r) { return deletion::deleteSubtree(r, q("A0102")); });
    EXPECT_EQ(codes(path),
              QStringList({"A01", "A0101", "A0102", "A0103", "A010301", "CA0102_010101"}));
    const auto rows = TempFamily::rows(path);
    // The row now at A0102 is the former A0103, so its surname and its link to the renamed spouse
    // are checked, and the spouse's link back names the new code.
    EXPECT_EQ(rows.at(q("A0102")).surname, q("三"));
    EXPECT_EQ(rows.at(q("A0102")).links.front(), q("CA0102_010101:桜"));
    EXPECT_EQ(rows.at(q("CA0102_010101")).links.front(), q("A0102:三"));
    EXPECT_EQ(rows.at(q("A010301")).surname, q("四の子"));
    EXPECT_EQ(changes.removals().size(), 5);
    // CodeChanges maps each old code to where it now is: a moved person to the new code, a deleted
    // one to nullopt, an untouched one to itself.
    EXPECT_EQ(changes.current(q("A0103")), q("A0102"));
    EXPECT_EQ(changes.current(q("A0102")), std::nullopt);
    EXPECT_EQ(changes.current(q("A0101")), q("A0101"));
}

TEST(SubtreeDeletion, GapsInChildNumbersStayAndNobodyIsMergedIntoAnother) {
    TempFamily family;
    const QString path =
        family.writeRows(q("gap.mdb"), {R{q("A01"), q("上")}, R{q("A0101"), q("一")},
                                        R{q("A0102"), q("二")}, R{q("A0104"), q("四")},
                                        R{q("A010401"), q("四の子")}, R{q("A0105"), q("五")}});
    // Only the siblings after the deleted one move, each down by one: A0104 to A0103 and A0105 to
    // A0104. Number 03 was empty, so A0104 lands on a free code and the gap simply moves along.
    run(path, [](Records& r) { return deletion::deleteSubtree(r, q("A0102")); });
    const auto rows = TempFamily::rows(path);
    EXPECT_EQ(codes(path), QStringList({"A01", "A0101", "A0103", "A010301", "A0104"}));
    EXPECT_EQ(rows.at(q("A0103")).surname, q("四"));
    EXPECT_EQ(rows.at(q("A0104")).surname, q("五"));
}

TEST(SubtreeDeletion, YoungestSiblingRenumbersNothing) {
    TempFamily family;
    const QString path = family.writeRows(
        q("young.mdb"), {R{q("A01"), q("上")}, R{q("A0101"), q("一")}, R{q("A0102"), q("二")}});
    // No sibling follows A0102, so the command only removes it and nothing is renamed.
    run(path, [](Records& r) { return deletion::deleteSubtree(r, q("A0102")); });
    EXPECT_EQ(codes(path), QStringList({"A01", "A0101"}));
}

// 先代 of a spouse's family has two spouses of its own; so have the spouse and her sister.
// Their codes share beginnings: KBA0101_0101 is a prefix of KBA0101_010102, LBA0101_0101 of
// LBA0101_010101.
class PrefixFamily : public ::testing::Test {
protected:
    void SetUp() override {
        path = family.writeRows(
            q("prefix.mdb"),
            {R{q("A01"), q("上")}, R{q("A0101"), q("夫"), q("夫"), {{q("BA0101_010101"), q("花")}}},
             R{q("BA0101_01"), q("先々代")},
             R{q("BA0101_0101"),
               q("先代"),
               q("先代"),
               {{q("KBA0101_0101"), q("父1")}, {q("LBA0101_0101"), q("父2")}}},
             R{q("KBA0101_0101"), q("父1"), q("父1"), {{q("BA0101_0101"), q("先代")}}},
             R{q("LBA0101_0101"), q("父2"), q("父2"), {{q("BA0101_0101"), q("先代")}}},
             R{q("BA0101_010101"),
               q("花"),
               q("花"),
               {{q("A0101"), q("夫")}, {q("LBA0101_010101"), q("花の夫")}}},
             R{q("LBA0101_010101"), q("花の夫"), q("花の夫"), {{q("BA0101_010101"), q("花")}}},
             R{q("BA0101_010102"), q("妹"), q("妹"), {{q("KBA0101_010102"), q("妹の夫")}}},
             R{q("KBA0101_010102"), q("妹の夫"), q("妹の夫"), {{q("BA0101_010102"), q("妹")}}}});
        // The whole file before the command, so that each test can state its result as a few edits
        // of this map.
        before = TempFamily::rows(path);
    }
    TempFamily family;
    QString path;
    std::map<QString, TempFamily::Stored> before;
};

TEST_F(PrefixFamily, DeletingASpouseOfThePlaceholderTouchesNoOtherSpouse) {
    // Slot 1 of BA0101_0101 holds KBA0101_0101. It is removed and the slot-2 spouse LBA0101_0101
    // takes the K letter, while KBA0101_010102, which begins with the removed code, must stay as
    // it is.
    run(path, [](Records& r) { return deletion::deleteSpouse(r, q("BA0101_0101"), 1); });
    auto expected = before;
    expected.erase(q("KBA0101_0101"));
    // The row under the K code is the former L row, unchanged apart from its code.
    expected[q("KBA0101_0101")] = before.at(q("LBA0101_0101")); // the second moved to slot 1
    expected.erase(q("LBA0101_0101"));
    // The placeholder's links close up: slot 1 now names the moved spouse and slot 2 is empty.
    expected[q("BA0101_0101")].links[0] = q("KBA0101_0101:父2");
    expected[q("BA0101_0101")].links[1] = QString();
    EXPECT_EQ(TempFamily::rows(path), expected);
}

TEST_F(PrefixFamily, DeletingTheSistersSubtreeKeepsThePlaceholdersSpouses) {
    // The sister is the youngest child, so only she and her spouse KBA0101_010102 go;
    // KBA0101_0101, a prefix of that spouse's code, must stay.
    run(path, [](Records& r) { return deletion::deleteSubtree(r, q("BA0101_010102")); });
    auto expected = before;
    expected.erase(q("BA0101_010102"));
    expected.erase(q("KBA0101_010102"));
    EXPECT_EQ(TempFamily::rows(path), expected);
}

// A principal with three spouses in the main lineage.
class SpouseDeletion : public ::testing::Test {
protected:
    void SetUp() override {
        path = family.writeRows(
            q("sp.mdb"),
            {R{q("A01"), q("上")},
             R{q("A0102"),
               q("佐藤"),
               q("二"),
               {{q("BA0102_010101"), q("花")},
                {q("CA0102_010101"), q("桜")},
                {q("DA0102_010101"), q("菊")}}},
             R{q("BA0102_010101"), q("一"), q("花"), {{q("A0102"), q("二")}}},
             R{q("BA0102_01"), q("先々代")},
             R{q("CA0102_010101"),
               q("二"),
               q("桜"),
               {{q("A0102"), q("二")}, {q("LCA0102_010101"), q("桜の夫")}}},
             R{q("CA0102_0101"), q("先代")},
             R{q("LCA0102_010101"), q("桜の夫"), q("桜の夫"), {{q("CA0102_010101"), q("桜")}}},
             R{q("DA0102_010101"), q("三"), q("菊"), {{q("A0102"), q("二")}}}});
    }
    TempFamily family;
    QString path;
};

TEST_F(SpouseDeletion, DropsTheFamilyRenamesTheLaterOnesAndFixesTheLinksAtOnce) {
    const CodeChanges changes =
        run(path, [](Records& r) { return deletion::deleteSpouse(r, q("A0102"), 1); });
    const auto rows = TempFamily::rows(path);
    EXPECT_EQ(codes(path), QStringList({"A01", "A0102", "BA0102_0101", "BA0102_010101",
                                        "CA0102_010101", "LBA0102_010101"}));
    EXPECT_EQ(rows.at(q("BA0102_010101")).surname, q("二")); // was CA…
    EXPECT_EQ(rows.at(q("BA0102_010101")).links[1], q("LBA0102_010101:桜の夫"));
    EXPECT_EQ(rows.at(q("LBA0102_010101")).links[0], q("BA0102_010101:桜"));
    EXPECT_EQ(rows.at(q("CA0102_010101")).surname, q("三")); // was DA…
    // The principal's links close the gap in the same transaction.
    EXPECT_EQ(rows.at(q("A0102")).links,
              QStringList({"BA0102_010101:桜", "CA0102_010101:菊", "", "", "", "", "", "", ""}));
    EXPECT_EQ(changes.current(q("CA0102_010101")), q("BA0102_010101"));
    EXPECT_EQ(changes.current(q("BA0102_010101")), std::nullopt);
}

TEST_F(SpouseDeletion, TheOnlySpouseLeavesEveryLinkEmpty) {
    // Each call takes the last spouse still present (3, then 2, then 1), so no later family has to
    // be renamed in between.
    run(path, [](Records& r) { return deletion::deleteSpouse(r, q("A0102"), 3); });
    run(path, [](Records& r) { return deletion::deleteSpouse(r, q("A0102"), 2); });
    run(path, [](Records& r) { return deletion::deleteSpouse(r, q("A0102"), 1); });
    EXPECT_EQ(codes(path), QStringList({"A01", "A0102"}));
    EXPECT_EQ(TempFamily::rows(path).at(q("A0102")).links, QStringList(9, QString()));
}

TEST_F(SpouseDeletion, SubLineageDeletesOnlyTheSpouseAndShiftsTheLetter) {
    {
        FamilyFile file = FamilyFile::open(path);
        // Gives CA0102_010101 a third link slot and a row for it, so that deleting slot 2 has a
        // later sub-lineage spouse to move. The block destroys this FamilyFile before run() opens
        // the path again.
        file.execute(q("UPDATE \"登録\" SET \"連帯者(3)\" = 'MCA0102_010101', \"連帯者(3)名\" = "
                       "'三人目' WHERE \"当事者\" = 'CA0102_010101'"));
        file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"連帯者(1)\") VALUES "
                       "('MCA0102_010101', '三人目', 'CA0102_010101')"));
    }
    // Slot 1 of CA0102_010101 holds its partner A0102, so slot 2 is LCA0102_010101. It is deleted
    // and the M spouse takes the L code; a sub-lineage deletion keeps the spouse family's rows
    // such as CA0102_0101.
    run(path, [](Records& r) { return deletion::deleteSpouse(r, q("CA0102_010101"), 2); });
    const auto rows = TempFamily::rows(path);
    EXPECT_FALSE(rows.count(q("MCA0102_010101")));
    EXPECT_EQ(rows.at(q("LCA0102_010101")).surname, q("三人目"));
    EXPECT_EQ(rows.at(q("CA0102_010101")).links[1], q("LCA0102_010101:三人目"));
    EXPECT_EQ(rows.at(q("CA0102_010101")).links[2], QString());
    EXPECT_TRUE(rows.count(q("CA0102_0101"))); // the family itself stays
}

TEST_F(SpouseDeletion, MalformedCodesAreRefusedAndNothingIsDeleted) {
    {
        // A link without "_" would name no family key at all: every row would match.
        FamilyFile file = FamilyFile::open(path);
        // Slot 1 of A0102 now names a code without "_".
        file.execute(q("UPDATE \"登録\" SET \"連帯者(1)\" = 'BA0102' WHERE \"当事者\" = 'A0102'"));
    }
    const auto before = TempFamily::rows(path);
    const struct {
        const char* what;
        std::function<void(Records&)> command;
    } cases[] = {
        {"spouse without _", [](Records& r) { deletion::deleteSpouse(r, q("A0102"), 1); }},
        {"later spouse moved past it",
         [](Records& r) { deletion::deleteSpouse(r, q("A0102"), 1); }},
        {"subtree of a half code", [](Records& r) { deletion::deleteSubtree(r, q("A010")); }},
        {"subtree of the top person", [](Records& r) { deletion::deleteSubtree(r, q("A01")); }},
        {"subtree of a sub-lineage spouse",
         [](Records& r) { deletion::deleteSubtree(r, q("LCA0102_010101")); }},
    };
    // Each case opens the file anew, so a command that wrote before refusing would show in the
    // final comparison with `before`.
    for (const auto& c : cases) {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        try {
            c.command(records);
            ADD_FAILURE() << c.what << ": not refused";
        } catch (const StoreError& error) {
            // The refusal must be a StoreError whose message contains this text; any other
            // exception type escapes and fails the test.
            EXPECT_TRUE(error.message().contains(q("正しい形ではない"))) << c.what;
        }
    }
    EXPECT_EQ(TempFamily::rows(path), before);
}

TEST_F(SpouseDeletion, AFailedWriteLeavesTheFileAsItWas) {
    const auto before = TempFamily::rows(path);
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    // Every update is refused, and the deletion of the last row of the subtree, so that
    // both commands fail after they have changed other rows.
    file.execute(q("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON \"登録\" "
                   "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    file.execute(q("CREATE TEMP TRIGGER refuseLast BEFORE DELETE ON \"登録\" "
                   "WHEN old.\"当事者\" = 'DA0102_010101' BEGIN SELECT RAISE(ABORT, 'no'); END"));
    EXPECT_THROW(deletion::deleteSpouse(records, q("A0102"), 1), StoreError);
    EXPECT_THROW(deletion::deleteSubtree(records, q("A0102")), StoreError);
    // The cursor shows the file as it is.
    EXPECT_TRUE(records.locateCode(q("BA0102_010101")));
    EXPECT_TRUE(records.locateCode(q("DA0102_010101")));
    EXPECT_EQ(records.rowCount(), static_cast<int>(before.size()));
}

} // namespace

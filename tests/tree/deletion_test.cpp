#include "store/family_file.h"
#include "store/records.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "tree/deletion.h"
#include "tree/person_grid_model.h"

#include <QHash>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}
using P = TempFamily::Person;

// Code -> its first link, for every row: enough to see codes and links move together.
QHash<QString, QString> codesAndLinks(const QString& path) {
    const QStringList codes = TempFamily::column(path, q("当事者"));
    const QStringList links = TempFamily::column(path, q("連帯者(1)"));
    QHash<QString, QString> rows;
    for (int i = 0; i < codes.size(); ++i) {
        rows.insert(codes[i], links[i]);
    }
    return rows;
}

TEST(SubtreeDeletion, RemovesEverythingBelowAndRenumbersYoungerSiblings) {
    TempFamily family;
    const QString path = family.write(
        q("del.mdb"),
        {P{q("A0101"), q("一"), {}}, P{q("A0102"), q("二"), {}, {}, {}, q("BA0102_010101")},
         P{q("A010201"), q("二の子"), {}},
         P{q("BA0102_010101"), q("二の妻"), {}, {}, {}, q("A0102")},
         P{q("BA0102_01"), q("先々代"), {}}, P{q("KBA0102_010101"), q("妻の夫"), {}},
         P{q("A0103"), q("三"), {}, {}, {}, q("CA0103_010101")},
         P{q("CA0103_010101"), q("三の妻"), {}, {}, {}, q("A0103")},
         P{q("CA0103_0101"), q("先代"), {}}, P{q("A0104"), q("四"), {}},
         P{q("A010401"), q("四の子"), {}, {}, {}, q("BA010401_010101")},
         P{q("BA010401_010101"), q("四の子の妻"), {}, {}, {}, q("A010401")}});
    {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        EXPECT_EQ(deletion::deleteSubtree(records, q("A0102"), 4), 5);
    }
    const QHash<QString, QString> expected = {
        {"A01", "<null>"},
        {"A0101", "<null>"},
        {"A0102", "CA0102_010101"},
        {"CA0102_010101", "A0102"},
        {"CA0102_0101", "<null>"},
        {"A0103", "<null>"},
        {"A010301", "BA010301_010101"},
        {"BA010301_010101", "A010301"},
    };
    EXPECT_EQ(codesAndLinks(path), expected);
}

TEST(SubtreeDeletion, YoungestSiblingRenumbersNothing) {
    TempFamily family;
    const QString path =
        family.write(q("young.mdb"), {P{q("A0101"), q("一"), {}}, P{q("A0102"), q("二"), {}}});
    {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        deletion::deleteSubtree(records, q("A0102"), 2);
    }
    EXPECT_EQ(TempFamily::column(path, q("当事者")), QStringList({"A01", "A0101"}));
}

// A principal with three spouses in the main table; deleting spouse 1 closes the gap.
class SpouseDeletion : public ::testing::Test {
protected:
    void SetUp() override {
        path = family.write(q("sp.mdb"),
                            {P{q("A0102"), q("佐藤"), q("二")},
                             P{q("BA0102_010101"), q("一"), q("花"), {}, {}, q("A0102")},
                             P{q("BA0102_01"), q("先々代"), {}},
                             P{q("CA0102_010101"), q("二"), q("桜"), {}, {}, q("A0102")},
                             P{q("CA0102_0101"), q("先代"), {}},
                             P{q("KCA0102_010101"), q("桜の夫"), {}, {}, {}, q("CA0102_010101")},
                             P{q("DA0102_010101"), q("三"), q("菊"), {}, {}, q("A0102")}});
        const char* codes[] = {"A0102", "BA0102_010101", "CA0102_010101", "DA0102_010101"};
        const char* names[] = {"二", "花", "桜", "菊"};
        for (int column = 1; column <= 4; ++column) {
            table.setText(2, column, q(names[column - 1]));
            table.setText(11, column, q(codes[column - 1]));
            table.setText(12, column, column == 1 ? QString() : q("A0102"));
        }
        for (int slot = 1; slot <= 3; ++slot) {
            table.setText(11 + slot, 1, table.text(11, slot + 1));
            table.setText(20 + slot, 1, table.text(2, slot + 1));
        }
        table.setText(10, 2, q("　　配偶者1の系図"));
    }
    TempFamily family;
    QString path;
    PersonGridModel table;
};

TEST_F(SpouseDeletion, MainTableDropsTheFamilyAndRenamesTheSpousesAfterIt) {
    {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        deletion::deleteSpouse(table, 0, 2, q("BA0102_010101"), records, QString());
    }
    const QHash<QString, QString> expected = {
        {"A01", "<null>"},
        {"A0102", "<null>"},
        {"BA0102_010101", "A0102"}, // was CA…
        {"BA0102_0101", "<null>"},
        {"KBA0102_010101", "BA0102_010101"}, // the link follows the renamed spouse
        {"CA0102_010101", "A0102"},          // was DA…
    };
    EXPECT_EQ(codesAndLinks(path), expected);
    EXPECT_EQ(table.text(2, 2), q("桜"));
    EXPECT_EQ(table.text(11, 2), q("BA0102_010101"));
    EXPECT_EQ(table.text(12, 2), q("A0102"));
    EXPECT_EQ(table.text(2, 3), q("菊"));
    EXPECT_EQ(table.text(11, 3), q("CA0102_010101"));
    EXPECT_TRUE(table.text(11, 4).isEmpty());
    EXPECT_EQ(table.text(12, 1), q("BA0102_010101"));
    EXPECT_EQ(table.text(13, 1), q("CA0102_010101"));
    EXPECT_TRUE(table.text(14, 1).isEmpty());
    EXPECT_EQ(table.text(21, 1), q("桜"));
    EXPECT_TRUE(table.text(23, 1).isEmpty());
    EXPECT_EQ(table.text(10, 2), q("　　配偶者1の系図")); // family-tree cells stay
}

TEST_F(SpouseDeletion, OnlySpouseLeavesTheColumnsAndLinkEmpty) {
    PersonGridModel single;
    single.setText(11, 1, q("A0102"));
    single.setText(11, 2, q("BA0102_010101"));
    single.setText(2, 2, q("花"));
    single.setText(12, 1, q("BA0102_010101"));
    single.setText(21, 1, q("花"));
    {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        deletion::deleteSpouse(single, 0, 2, q("BA0102_010101"), records, QString());
    }
    for (int column = 2; column <= 10; ++column) {
        EXPECT_TRUE(single.text(2, column).isEmpty());
        EXPECT_TRUE(single.text(11, column).isEmpty());
    }
    EXPECT_TRUE(single.text(12, 1).isEmpty());
    EXPECT_TRUE(single.text(21, 1).isEmpty());
}

TEST_F(SpouseDeletion, SubTableDeletesOnlyTheSpouseAndShiftsLetters) {
    PersonGridModel sub;
    sub.setText(11, 1, q("CA0102_010101"));
    sub.setText(11, 2, q("KCA0102_010101"));
    sub.setText(11, 3, q("LCA0102_010101"));
    sub.setText(12, 1, q("KCA0102_010101"));
    sub.setText(13, 1, q("LCA0102_010101"));
    {
        FamilyFile file = FamilyFile::open(path);
        file.execute(q("INSERT INTO \"登録\" (\"当事者\") VALUES ('LCA0102_010101')"));
    }
    {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        deletion::deleteSpouse(sub, 1, 2, q("KCA0102_010101"), records, QString());
    }
    const QStringList codes = TempFamily::column(path, q("当事者"));
    EXPECT_TRUE(codes.contains(q("KCA0102_010101"))); // the former spouse 2, renamed
    EXPECT_FALSE(codes.contains(q("LCA0102_010101")));
    EXPECT_TRUE(codes.contains(q("CA0102_010101"))); // the family itself stays
    EXPECT_EQ(codes.size(), 8);
    EXPECT_EQ(sub.text(11, 2), q("KCA0102_010101"));
    EXPECT_TRUE(sub.text(11, 3).isEmpty());
}

TEST_F(SpouseDeletion, FailedWriteChangesNeitherFileNorTable) {
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    file.execute(q("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON \"登録\" "
                   "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    EXPECT_ANY_THROW(deletion::deleteSpouse(table, 0, 2, q("BA0102_010101"), records, QString()));
    EXPECT_EQ(table.text(11, 2), q("BA0102_010101"));
    EXPECT_TRUE(records.locateCode(q("BA0102_010101")));
    EXPECT_TRUE(records.locateCode(q("DA0102_010101")));
}

} // namespace

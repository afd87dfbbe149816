/*
 * Tests the print-privacy pass on a lineage tree and on a details grid. The fixture writes a
 * family file, gives death dates to some rows, and then builds Records, FamilyGraph and Kinship in
 * that order, each from the one before. A PrivacyFilter built from that Kinship protects living
 * persons as of a fixed date. Each test fills a fresh LineageTreeModel or PersonGridModel, runs
 * protectTree or protectTable on it, and checks the remaining texts and the returned counts.
 */
#include "tree/print_privacy.h"

#include "family/family_graph.h"
#include "family/kinship.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/death_words.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "tree/grid_rows.h"
#include "tree/lineage_tree_model.h"
#include "tree/person_grid_model.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

using family::ProtectedName;

// 一郎 and 次郎 died; 太郎, his wife 花子 and their son 健 live.
class PrintPrivacyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every death date comes from the UPDATE below. Afterwards only 太郎, 花子 and 健 have none, so
        // they count as living, while 一郎, 次郎 and 花子's two ancestors count as dead.
        path = folder.writeRows(
            q("p.mdb"),
            {{q("A01"), q("山田"), q("一郎"), {}, q("1900/1/1")},
             {q("A0101"), q("山田"), q("太郎"), {{q("BA0101_010101"), q("花子")}}, q("1960/4/5")},
             {q("A010101"), q("山田"), q("健"), {}, q("1990/1/2")},
             {q("A0102"), q("山田"), q("次郎"), {}, q("1902/3/3")},
             {q("BA0101_01"), q("先々代")},
             {q("BA0101_0101"), q("先代")},
             {q("BA0101_010101"), q("佐藤"), q("花子"), {{q("A0101"), q("太郎")}}, q("1962/7/8")}});
        {
            // The writing handle is closed at the end of its scope, before the file is opened
            // again for the objects the tests use.
            FamilyFile writing = FamilyFile::open(path);
            writing.execute(q("UPDATE \"登録\" SET \"没年月日\" = '1980/1/1' WHERE \"当事者\" IN "
                              "('A01', 'A0102', 'BA0101_01', 'BA0101_0101')"));
        }
        file = std::make_unique<FamilyFile>(FamilyFile::open(path));
        records = std::make_unique<Records>(*file);
        graph = std::make_unique<FamilyGraph>(FamilyGraph::build(*records));
        kinship = std::make_unique<Kinship>(*graph, family::factsFromRows(*graph));
    }

    // A fixed date keeps the judgement of who is living independent of the day the test runs. The
    // birthYearOnly flag is off unless a test asks for it.
    family::PrivacyFilter filter(ProtectedName names, bool birthYearOnly = false) const {
        family::PrivacyOptions options;
        options.protectLiving = true;
        options.names = names;
        options.birthYearOnly = birthYearOnly;
        return family::PrivacyFilter(*kinship, options, QDate(2026, 12, 13));
    }

    // The main lineage tree with the texts the trees give its nodes.
    static void mainTree(LineageTreeModel& tree) {
        tree.addNode(QString(), q("G_0"), q("山田家"), 0);
        tree.addNode(q("G_0"), q("A01"), q("山田 一郎"), 1);
        tree.addNode(q("A01"), q("A0101"), q("山田 太郎/花子"), 1);
        tree.addNode(q("A0101"), q("A010101"), q("山田 健"), 1);
        tree.addNode(q("A01"), q("A0102"), q("山田 次郎"), 1);
    }

    // Walks the tree depth first with a stack, starting at firstKey. The texts are sorted so that
    // the comparison does not depend on the walk order or the child order.
    static QStringList texts(const LineageTreeModel& tree) {
        QStringList found;
        std::vector<QString> pending{tree.firstKey()};
        while (!pending.empty()) {
            const QString key = pending.back();
            pending.pop_back();
            found.append(tree.text(key));
            for (const QString& child : tree.childKeys(key)) {
                pending.push_back(child);
            }
        }
        found.sort();
        return found;
    }

    TempFamily folder;
    QString path;
    std::unique_ptr<FamilyFile> file;
    std::unique_ptr<Records> records;
    std::unique_ptr<FamilyGraph> graph;
    std::unique_ptr<Kinship> kinship;
};

TEST_F(PrintPrivacyTest, TreeNodesShowNamesAsChosenAndLeaveOutBranches) {
    struct Case {
        const char* what;
        ProtectedName names;
        QStringList expected;
        qsizetype protectedPersons;
        qsizetype leftOut;
    };
    // The nodes of 太郎 (which also carries 花子) and of 健 are protected, so protectedPersons is 2 in
    // every case. With surname only, their names become ○○; with left out, both nodes go, 健 with
    // his father's branch, and only the dead remain.
    const std::vector<Case> cases = {
        {"names kept",
         ProtectedName::Kept,
         {q("山田 一郎"), q("山田 健"), q("山田 太郎/花子"), q("山田 次郎"), q("山田家")},
         2,
         0},
        {"surname only",
         ProtectedName::SurnameOnly,
         {q("山田 ○○"), q("山田 ○○/○○"), q("山田 一郎"), q("山田 次郎"), q("山田家")},
         2,
         0},
        {"left out with the branch",
         ProtectedName::LeftOut,
         {q("山田 一郎"), q("山田 次郎"), q("山田家")},
         2,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh tree for each case, since protectTree changes the tree in place.
        LineageTreeModel tree;
        mainTree(tree);
        const print_privacy::Counts counts = print_privacy::protectTree(tree, filter(c.names));
        EXPECT_EQ(texts(tree), c.expected);
        EXPECT_EQ(counts.protectedPersons, c.protectedPersons);
        EXPECT_EQ(counts.leftOut, c.leftOut);
    }
}

// The sub lineage's root names the spouse whose family it is: protected, she is named as
// chosen there too.
TEST_F(PrintPrivacyTest, TheSpouseFamilysRootNamesHerAsChosen) {
    for (const ProtectedName names : {ProtectedName::SurnameOnly, ProtectedName::LeftOut}) {
        LineageTreeModel tree;
        // The root's text names 花子 without the space used in node texts. The check below finds her
        // in it only through the joined texts of all nodes.
        tree.addNode(QString(), q("G_1"), q("[佐藤花子]の家系"), 0);
        tree.addNode(q("G_1"), q("BA0101_01"), q("先々代"), 1);
        tree.addNode(q("BA0101_01"), q("BA0101_0101"), q("先代"), 1);
        tree.addNode(q("BA0101_0101"), q("BA0101_010101"), q("佐藤 花子/太郎"), 1);
        print_privacy::protectTree(tree, filter(names));
        const QString all = texts(tree).join(u'|');
        EXPECT_FALSE(all.contains(q("花子"))) << all.toStdString();
        EXPECT_FALSE(all.contains(q("太郎"))) << all.toStdString();
        // The dead ancestor BA0101_0101 is kept or dropped together with her, as this check and
        // the next one show.
        EXPECT_EQ(tree.contains(q("BA0101_010101")), names != ProtectedName::LeftOut);
        // Left out, she takes her family along, as it hangs on her living husband's branch.
        EXPECT_EQ(tree.contains(q("BA0101_0101")), names != ProtectedName::LeftOut);
    }
}

// The print grid holds what the details table shows, unsaved edits included; a protected
// person keeps the name and, when chosen, the birth year, nothing else personal.
TEST_F(PrintPrivacyTest, TableColumnsOfProtectedPersonsLoseTheirDetails) {
    // The filter is judged from source, while cells is the copy that protectTable changes. Columns
    // 1 and 2 are living persons and column 3 is the dead 一郎.
    PersonGridModel source;
    const auto put = [&source](int column, const char* code, const char* given, const char* birth) {
        source.setText(grid_row::kCode, column, q(code));
        source.setText(grid_row::kSurname, column, q("山田"));
        source.setText(grid_row::kGivenName, column, q(given));
        source.setText(grid_row::kBirth, column, q(birth));
        source.setText(grid_row::kAddress, column, q("東京都港区1-2-3"));
        source.setText(grid_row::kPhone, column, q("03-1234-5678"));
        source.setText(grid_row::kPhoto, column, q("photo.jpg"));
        source.setText(grid_row::kRemarks, column, q("備考の文"));
    };
    put(1, "A0101", "太郎", "1960/4/5");
    put(2, "BA0101_010101", "花子", "昭和37年7月8日");
    put(3, "A01", "一郎", "1900/1/1");
    source.setEditedText(grid_row::kAddress, 1, q("大阪府")); // not saved yet

    for (const ProtectedName names : {ProtectedName::Kept, ProtectedName::LeftOut}) {
        PersonGridModel cells;
        for (int column = 1; column <= 3; ++column) {
            for (int row = grid_row::kFirstField; row <= grid_row::kLastField; ++row) {
                cells.setText(row, column, source.text(row, column));
            }
        }
        // The picture is put only in cells, so the check below shows that protectTable clears
        // images as well as text.
        cells.setPicture(grid_row::kPhoto, 1, QImage(4, 4, QImage::Format_RGB32));
        const print_privacy::Counts counts =
            print_privacy::protectTable(source, cells, filter(names, true));
        EXPECT_EQ(counts.protectedPersons, 2);
        for (const int living : {1, 2}) {
            for (const int row :
                 {grid_row::kAddress, grid_row::kPhone, grid_row::kPhoto, grid_row::kRemarks}) {
                EXPECT_EQ(cells.text(row, living), QString()) << row;
            }
        }
        EXPECT_TRUE(cells.picture(grid_row::kPhoto, 1).isNull());
        EXPECT_EQ(cells.text(grid_row::kAddress, 3), q("東京都港区1-2-3")) << "the dead keep it";
        if (names == ProtectedName::Kept) {
            EXPECT_EQ(counts.leftOut, 0);
            EXPECT_EQ(cells.text(grid_row::kGivenName, 1), q("太郎"));
            EXPECT_EQ(cells.text(grid_row::kBirth, 1), q("1960"));
            EXPECT_EQ(cells.text(grid_row::kBirth, 2), q("昭和37年"));
        } else {
            EXPECT_EQ(counts.leftOut, 2);
            EXPECT_EQ(cells.text(grid_row::kGivenName, 1), QString());
            EXPECT_EQ(cells.text(grid_row::kSurname, 2), QString());
        }
    }
}

// A word in the death column that is no death leaves 太郎 living: his printed column keeps
// his name and nothing else personal.
TEST_F(PrintPrivacyTest, AWordThatIsNoDeathKeepsThePrintedColumnProtected) {
    for (const char* text : kLivingDeathTexts) {
        SCOPED_TRACE(text);
        // Torn down in the reverse of the build order in SetUp, since each object was built from
        // the one before it. The file is then updated and the objects rebuilt on the new death
        // text.
        kinship.reset();
        graph.reset();
        records.reset();
        file->execute(q("UPDATE \"登録\" SET \"没年月日\" = ? WHERE \"当事者\" = 'A0101'"),
                      {q(text)});
        records = std::make_unique<Records>(*file);
        graph = std::make_unique<FamilyGraph>(FamilyGraph::build(*records));
        kinship = std::make_unique<Kinship>(*graph, family::factsFromRows(*graph));

        PersonGridModel source;
        source.setText(grid_row::kCode, 1, q("A0101"));
        source.setText(grid_row::kGivenName, 1, q("太郎"));
        source.setText(grid_row::kBirth, 1, q("1960/4/5"));
        source.setText(grid_row::kAddress, 1, q("東京都港区1-2-3"));
        source.setText(grid_row::kRemarks, 1, q("備考の文"));
        // The grid's death cell holds the same word, so the grid too shows a text that does not
        // mark a death.
        source.setText(grid_row::kDeath, 1, q(text));
        PersonGridModel cells;
        for (int row = grid_row::kFirstField; row <= grid_row::kLastField; ++row) {
            cells.setText(row, 1, source.text(row, 1));
        }
        const print_privacy::Counts counts =
            print_privacy::protectTable(source, cells, filter(ProtectedName::Kept));
        EXPECT_EQ(counts.protectedPersons, 1);
        EXPECT_EQ(cells.text(grid_row::kGivenName, 1), q("太郎"));
        // With birthYearOnly left off, no part of the birth date stays.
        for (const int row : {grid_row::kBirth, grid_row::kAddress, grid_row::kRemarks}) {
            EXPECT_EQ(cells.text(row, 1), QString()) << row;
        }
    }
}

} // namespace

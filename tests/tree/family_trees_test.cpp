/*
 * Checks how FamilyTrees builds the main lineage tree, the spouse-family sub tree and the print
 * copy from a small temporary family file, and how those tree models keep their rows and indexes
 * consistent. The fixture writes the rows, opens them through FamilyFile and Records, points the
 * trees at the records and fills the details tables, so each test starts from that state. The
 * describe helper flattens a LineageTreeModel into "parent > key: text" lines so whole trees
 * compare as lists. QAbstractItemModelTester watches a model for broken model contracts while it
 * is rebuilt.
 */
#include "store/family_file.h"
#include "store/records.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "tree/family_trees.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace {

using P = TempFamily::Person;
// A default QVariant, passed in the Person rows for name columns that are to be left null in the
// file; the write-back test reads these back as "<null>".
const QVariant null;

// Shorthand that decodes UTF-8 literals, needed for the non-ASCII names in the rows and
// expectations.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Each node as "parent > key: text", depth first in display order.
QStringList describe(LineageTreeModel& tree, const QString& key = QString()) {
    QStringList lines;
    for (const QString& child : tree.childKeys(key)) {
        lines.append((key.isEmpty() ? QStringLiteral("-") : key) + QStringLiteral(" > ") + child +
                     QStringLiteral(": ") + tree.text(child));
        // An empty key stands for the invisible root and prints as "-". Recursing right after each
        // child keeps the list depth first, so a child's descendants come before its next sibling.
        lines += describe(tree, child);
    }
    return lines;
}

class FamilyTreesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Besides the out-of-order codes, the rows include one whose parent code has no row, a
        // sub-lineage spouse and a row with no code. The main-tree test expects none of the A05
        // rows or the code-less row among its nodes.
        path = family.write(
            QStringLiteral("SATO.mdb"),
            {
                // Inserted out of code order on purpose: the build must not depend on it.
                P{q("A0102"), q("佐藤"), q("次郎"), null, q("秋子")}, // only spouse 2 named
                P{q("A0101"), null, null},                            // placeholders due
                P{q("A010101"), q("佐藤"), q("孫"), q("春"), q("夏")},
                P{q("A0501"), q("迷子"), q("親なし")}, // parent row missing...
                P{q("A050101"), q("迷子"), q("の子")}, // ...and its child
                P{q("A0103"), q("佐藤"), q("三郎"), q("桜")},
                P{q("BA0103_010101"), q("鈴木"), q("桜")}, // spouse of A0103
                P{q("BA0103_0101"), q("先代"), null},
                P{q("BA0103_010102"), null, q("妹")},         // null surname
                P{q("KBA0103_010102"), q("田中"), q("義弟")}, // sub-lineage spouse
                P{q("CA0101_010101"), null, null},            // names stay null
                P{null, q("番号なし"), q("行")},
            });
        // File and records are held by pointer so a test can release Records and then the
        // FamilyFile it wraps, in that order, before reading the file directly.
        file = std::make_unique<FamilyFile>(FamilyFile::open(path));
        records = std::make_unique<Records>(*file);
        records->openRecords(Records::kTableSource);
        state.familyName = QStringLiteral("SATO");
        trees.setRecords(records.get());
        // The details tables are filled here once, so the details test sees their headers and
        // colours without building any tree.
        trees.setUpDetailsTables();
    }

    TempFamily family;
    QString path;
    std::unique_ptr<FamilyFile> file;
    std::unique_ptr<Records> records;
    AppState state;
    KinshipCache kinship;
    // Declared after state and kinship because it is constructed with references to them, and
    // members are initialised in declaration order.
    FamilyTrees trees{state, kinship};
};

TEST_F(FamilyTreesTest, MainTreeHangsEveryPersonUnderItsParent) {
    // The tester is attached before the build, so every signal the build emits is checked against
    // the model it changes.
    QAbstractItemModelTester tester(&trees.tree(0));
    trees.buildMainTree();
    // A01 has no row of its own yet appears between G_0 and its children, and A0101, with null
    // names, shows dash placeholders.
    EXPECT_EQ(describe(trees.tree(0)), QStringList({
                                           "- > G_0: SATO",
                                           "G_0 > A01: - -",
                                           "A01 > A0101: - -",
                                           "A0101 > A010101: 佐藤 孫/春/夏",
                                           "A01 > A0102: 佐藤 次郎/秋子",
                                           "A01 > A0103: 佐藤 三郎/桜",
                                       }));
    EXPECT_TRUE(trees.tree(0).contains(lineage::kMainRootKey));
    EXPECT_EQ(trees.tree(0).icon(QStringLiteral("A0101")), 1);
    EXPECT_EQ(trees.tree(0).icon(QStringLiteral("G_0")), 0);
    EXPECT_EQ(trees.tree(0).highlightedKey(), QStringLiteral("A0103"));
    // The cursor is back on the table, on its first row.
    EXPECT_EQ(records->sourceName(), Records::kTableSource);
    EXPECT_EQ(records->text(Column::Code), QStringLiteral("A01"));
}

TEST_F(FamilyTreesTest, BuildingTheTreesNeverWrites) {
    trees.buildMainTree();
    trees.buildSubTree(QStringLiteral("BA0103_010101"));
    // Names not given still read "-" in the main lineage.
    EXPECT_EQ(trees.tree(0).text(QStringLiteral("A0101")), QStringLiteral("- -"));
    // Records goes before the FamilyFile it was built on, so neither still holds the file when
    // TempFamily::column reads it.
    records.reset();
    file.reset();
    const QStringList codes = TempFamily::column(path, QStringLiteral("当事者"));
    const QStringList surnames = TempFamily::column(path, QStringLiteral("氏名(姓)"));
    const QStringList given = TempFamily::column(path, QStringLiteral("名"));
    // Rows are matched through the code column, since the read-back order is not given; the stored
    // names of A0101 are still null although the tree shows "- -".
    EXPECT_EQ(surnames[codes.indexOf(QStringLiteral("A0101"))], QStringLiteral("<null>"));
    EXPECT_EQ(given[codes.indexOf(QStringLiteral("A0101"))], QStringLiteral("<null>"));
}

TEST_F(FamilyTreesTest, RebuildReplacesTheWholeTree) {
    trees.buildMainTree();
    records->locateCode(QStringLiteral("A0103"));
    records->deleteCurrent();
    // The second build must replace the old nodes rather than add to them, so A0103 is gone and
    // only one G_0 root remains.
    trees.buildMainTree();
    EXPECT_FALSE(trees.tree(0).contains(QStringLiteral("A0103")));
    EXPECT_EQ(trees.tree(0).childKeys(QString()), QStringList({"G_0"}));
}

// The trees, the tooltips and the relationship window read one graph of the open rows: built
// again once they changed, and let go with them when another family is opened.
TEST_F(FamilyTreesTest, OneGraphAndKinshipServeTheOpenRowsUntilTheyChange) {
    // The graph's address serves as its identity: getting the same object back means no rebuild
    // happened.
    const FamilyGraph* first = &trees.graph();
    // The kinship cache must hand out the very graph the trees use, whether asked with the records
    // directly or through of(records).
    EXPECT_EQ(&trees.kinship().graph(*records), first);
    EXPECT_EQ(&trees.kinship().of(*records).graph(), first);
    EXPECT_EQ(&trees.graph(), first) << "built again though the rows did not change";

    ASSERT_TRUE(records->locateCode(q("A0102")));
    records->setField(Column::GivenName, q("二郎"));
    records->update();
    // Changing one field and calling update makes the graph out of date, so this call must build a
    // new one that holds the edited given name.
    const FamilyGraph& changed = trees.graph();
    EXPECT_TRUE(changed.isCurrentFor(*records));
    EXPECT_EQ(changed.row(*changed.byCode(q("A0102"))).text(Column::GivenName), q("二郎"));
    EXPECT_EQ(&trees.kinship().of(*records).graph(), &changed);

    const QString otherPath = family.write(
        q("ITO.mdb"), {P{q("A01"), q("伊藤"), q("一")}, P{q("A0101"), q("伊藤"), q("二")}});
    FamilyFile otherFile = FamilyFile::open(otherPath);
    Records other(otherFile);
    // Pointing the trees at another family's records must drop the graph of the first family.
    trees.setRecords(&other);
    EXPECT_FALSE(trees.graph().byCode(q("A0103")).has_value()) << "a person of the family closed";
    EXPECT_EQ(trees.kinship()
                  .of(other)
                  .graph()
                  .row(*trees.graph().byCode(q("A0101")))
                  .text(Column::Surname),
              q("伊藤"));
    // other is a local, so the fixture's records are put back before other is destroyed at the end
    // of the test.
    trees.setRecords(records.get());
}

TEST_F(FamilyTreesTest, SubTreeShowsTheSpouseFamilyOnly) {
    QAbstractItemModelTester tester(&trees.tree(1));
    PersonGridModel& main = trees.details(0);
    // Column 2 of the main grid gets three name cells; with subTreeColumn set to 2 below, the root
    // text is expected to be row 3's text followed by rows 1 and 2 in brackets.
    main.setText(1, 2, q("鈴木"));
    main.setText(2, 2, q("桜"));
    main.setText(3, 2, q("山田"));
    state.subTreeColumn = 2;
    state.currentTree = kSubTree;
    state.currentNodeText = q("佐藤 三郎/桜");
    // Only BA0103_ rows hang in this tree: the main-lineage rows and the K-prefixed sub-lineage
    // spouse are left out.
    trees.buildSubTree(q("BA0103_010101"));

    // No "_01" row: the first member in code order hangs under the root.
    EXPECT_EQ(describe(trees.tree(1)), QStringList({
                                           "- > G_1: 山田[鈴木桜]の家系",
                                           "G_1 > BA0103_0101: 先代",
                                           "BA0103_0101 > BA0103_010101: 鈴木 桜",
                                           "BA0103_0101 > BA0103_010102:  妹",
                                       }));
    // Building the sub tree also moves the current code onto the person it was built for.
    EXPECT_EQ(state.currentCode, q("BA0103_010101"));
    EXPECT_EQ(trees.tree(1).icon(q("BA0103_010101")), 4);
    EXPECT_EQ(trees.selectionLine(), FamilyTrees::kSubLinePrefix + q("佐藤 三郎/桜"));
    EXPECT_TRUE(trees.subTreeShown());
    EXPECT_EQ(records->sourceName(), Records::kTableSource);

    // Rebuilding for another family drops the old one.
    trees.buildSubTree(q("CA0101_010101"));
    // CA0101_010101 has both names null and shows an empty text, unlike the dash placeholders of
    // the main tree; the root text is unchanged because the grid cells were not touched.
    EXPECT_EQ(describe(trees.tree(1)),
              QStringList({"- > G_1: 山田[鈴木桜]の家系", "G_1 > CA0101_010101: "}));
}

TEST_F(FamilyTreesTest, PrintCopyFollowsTheCurrentTreeAndKeepsTheSelection) {
    trees.buildMainTree();
    state.subTreeColumn = 2;
    state.currentTree = kSubTree;
    trees.buildSubTree(q("BA0103_010101"));
    // Set by hand to another node, so the test can see that building the print copy does not move
    // the selection.
    state.currentCode = q("BA0103_010102");
    const QString line = trees.selectionLine();

    trees.buildPrintCopy();
    EXPECT_EQ(describe(trees.printTree()), describe(trees.tree(1)));
    EXPECT_EQ(state.currentCode, q("BA0103_010102"));
    EXPECT_EQ(trees.selectionLine(), line);

    // Switching currentTree makes the next print copy follow the main tree instead.
    state.currentTree = kMainTree;
    trees.buildPrintCopy();
    EXPECT_EQ(describe(trees.printTree()), describe(trees.tree(0)));
}

TEST_F(FamilyTreesTest, RootIconFollowsExpandAndCollapseAndExpandSortsChildren) {
    trees.buildMainTree();
    LineageTreeModel& tree = trees.tree(0);
    tree.addNode(q("A01"), q("A0104"), q("あ"), 1); // added after the build, out of order
    trees.nodeExpanded(0, q("A01"));                // not the root: nothing happens
    // A0104 is still last under A01, showing that expanding a node other than the root did not
    // sort its children.
    EXPECT_EQ(tree.childKeys(q("A01")).last(), q("A0104"));
    trees.nodeExpanded(0, q("G_0"));
    EXPECT_EQ(tree.icon(q("G_0")), 2);
    // The sorted children answer for their new rows.
    const QStringList sorted = tree.childKeys(q("G_0"));
    // After sorting, indexOf and index()/keyAt must agree on each child's row, or a view would
    // find nodes at their old rows.
    for (int row = 0; row < sorted.size(); ++row) {
        EXPECT_EQ(tree.indexOf(sorted[row]).row(), row);
        EXPECT_EQ(tree.keyAt(tree.index(row, 0, tree.indexOf(q("G_0")))), sorted[row]);
    }
    trees.nodeCollapsed(0, q("G_0"));
    EXPECT_EQ(tree.icon(q("G_0")), 1);
    // treeClicked and treeMouseDown store the tree and the button in the state.
    trees.treeClicked(kSubTree);
    EXPECT_EQ(state.currentTree, 1);
    trees.treeMouseDown(0, 2);
    EXPECT_EQ(state.lastTreeButton, 2);
}

// A node's index names its place after its siblings came and went before it.
TEST_F(FamilyTreesTest, IndexesFollowSiblingsRemovedAndAdded) {
    trees.buildMainTree();
    LineageTreeModel& tree = trees.tree(0);
    // Taken once before any change; each check below asks for children through this same parent
    // index.
    const QModelIndex parent = tree.indexOf(q("A01"));
    ASSERT_EQ(tree.childKeys(q("A01")), QStringList({q("A0101"), q("A0102"), q("A0103")}));
    // Checks both directions of the mapping, key to row and row to key, for every child of A01.
    const auto expectRows = [&] {
        const QStringList children = tree.childKeys(q("A01"));
        for (int row = 0; row < children.size(); ++row) {
            EXPECT_EQ(tree.indexOf(children[row]).row(), row) << children[row].toStdString();
            EXPECT_EQ(tree.keyAt(tree.index(row, 0, parent)), children[row]);
        }
    };
    // Removing the first child shifts its siblings up, and adding A0104 adds a row; the rows must
    // be right after each.
    ASSERT_TRUE(tree.removeNode(q("A0101")));
    expectRows();
    ASSERT_TRUE(tree.addNode(q("A01"), q("A0104"), q("あ"), 1));
    expectRows();
    // The whole branch leaves the key lookup too, so contains no longer finds a removed child.
    tree.removeChildren(q("A01"));
    EXPECT_TRUE(tree.childKeys(q("A01")).isEmpty());
    EXPECT_FALSE(tree.contains(q("A0102")));
}

TEST_F(FamilyTreesTest, DetailsTablesCarryHeadersAndFamilyCells) {
    PersonGridModel& main = trees.details(0);
    PersonGridModel& sub = trees.details(1);
    // The texts are compared exactly, full-width spaces and the CRLF break included.
    EXPECT_EQ(main.text(0, 0), q("　項　目"));
    EXPECT_EQ(main.text(2, 0), q("         （名）"));
    EXPECT_EQ(main.text(7, 0), q("　画像名  \r\n\r\n(登録はﾀﾞﾌﾞﾙｸﾘｯｸ)"));
    EXPECT_EQ(main.text(21, 0), q("　配偶者名"));
    EXPECT_EQ(main.text(0, 1), q("　主当事者"));
    EXPECT_EQ(sub.text(0, 1), q("　従当事者"));
    EXPECT_EQ(main.text(0, 9), q("　　配偶者8"));
    EXPECT_EQ(main.text(0, 10), q("　配偶者9"));
    EXPECT_EQ(main.text(10, 2), q("　　配偶者1の系図"));
    EXPECT_EQ(main.text(10, 10), q("　配偶者9の系図"));
    EXPECT_EQ(main.background(10, 5), grid_colours::kFamilyCellOlive);
    EXPECT_TRUE(main.raised(10, 5));
    EXPECT_TRUE(sub.text(10, 2).isEmpty());
    EXPECT_EQ(sub.background(29, 0), grid_colours::kHeaderOrange);
    EXPECT_EQ(sub.foreground(26, 1), grid_colours::kRed);

    main.setText(1, 1, q("佐藤"));
    main.setPicture(7, 1, QImage(4, 4, QImage::Format_RGB32));
    // Empties the entered texts and pictures; the header cells checked above keep their text.
    trees.clearDetails();
    EXPECT_TRUE(main.text(1, 1).isEmpty());
    EXPECT_TRUE(main.picture(7, 1).isNull());
    EXPECT_EQ(main.text(10, 2), q("　　配偶者1の系図")); // family-tree cells are never cleared
}

} // namespace

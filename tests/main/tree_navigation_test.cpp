/*
 * Tests of the family tree beside the details table, driven through the real main window. The
 * fixture writes a small family into the file before each test. Each test then clicks, types,
 * right-clicks or drags, and checks that several things agree: the program state, the tree view's
 * current index and the details table. The helpers compare the highlight with the details' code
 * cell, walk the model to check that every branch is open, open the spouse's family in the lower
 * tree, reorder siblings through the reorder panel, and find a node's expand arrow.
 */
#include "store/lineage_codes.h"
#include "support/screenshot.h"
#include "tree/grid_rows.h"
#include "tree/selection.h"
#include "ui/details/reorder_panel.h"
#include "ui/shared/twips.h"
#include "window_harness.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QStyleOption>
#include <functional>

namespace {

// A01 with three children, the first with a child and a wife whose own family (parents and
// a sister) is in the file.
class TreeNavigation : public WindowHarness {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            // The trailing columns default to null QVariants. A null `given` is stored as a null
            // name, not an empty string, which is how the two ancestor rows are written without a
            // given name.
            const auto insert = [&](const char* code, const char* surname, const char* given,
                                    const QVariant& link1 = {}, const QVariant& name1 = {},
                                    const QVariant& former = {}) {
                // The six placeholders bind in the order of the column list, so each argument
                // lands in the column at the same position.
                file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", "
                               "\"連帯者(1)\", \"連帯者(1)名\", \"旧姓\") VALUES (?,?,?,?,?,?)"),
                             {q(code), q(surname), given ? QVariant(q(given)) : QVariant(), link1,
                              name1, former});
            };
            // 一郎 names his wife's code and given name, and her row at the end names him back, so
            // the link runs both ways.
            insert("A0101", "佐藤", "一郎", q("BA0101_010101"), q("花子"));
            insert("A010101", "佐藤", "孫");
            insert("A0102", "佐藤", "二郎");
            insert("A0103", "佐藤", "三郎");
            insert("BA0101_01", "先々代", nullptr);
            insert("BA0101_0101", "先代", nullptr);
            // The seventh value is her former surname. Her code extends the two codes inserted
            // above it, so she sits beneath them in her own family.
            insert("BA0101_010101", "佐藤", "花子", q("A0101"), q("一郎"), q("鈴木"));
            insert("BA0101_010102", "鈴木", "妹");
        });
    }

    // Maps the view's current index back to a person's code through the model of the same tree.
    QString currentKey(int tree) {
        return window->trees().tree(tree).keyAt(treeView(tree)->currentIndex());
    }
    // The person the details table beside tree `tree` shows; empty when it shows nobody.
    QString shownPerson(int tree) { return details(tree).text(grid_row::kCode, 1); }

    // The highlighted node and the details are the same person: the program's selection
    // when the tree is the current one, the root when the table shows nobody.
    void expectHighlightMatchesDetails(int tree) {
        const QString shown = shownPerson(tree);
        // A table that shows nobody must leave the highlight on the root, which `firstKey`
        // returns.
        EXPECT_EQ(currentKey(tree),
                  shown.isEmpty() ? window->trees().tree(tree).firstKey() : shown);
        // Exactly one selected index, and it is the current one, so the highlight and the
        // selection cannot drift apart.
        EXPECT_EQ(treeView(tree)->selectionModel()->selectedIndexes(),
                  QModelIndexList({treeView(tree)->currentIndex()}));
        // The program's own selection is only compared when this tree is the current one. The
        // other tree keeps its highlight without owning the selection.
        if (!shown.isEmpty() && state.currentTree == tree) {
            EXPECT_EQ(state.currentCode, shown);
        }
    }

    void expectWholeTreeExpanded(int tree) {
        LineageTreeModel& model = window->trees().tree(tree);
        // A tree holding only its root would pass the walk below without checking anything, so at
        // least one child is required.
        ASSERT_GT(model.nodeCount(), 1);
        const QString root = model.firstKey();
        // After a collapse, the root's icon reads 1 instead (see the expand-arrow test).
        EXPECT_EQ(model.icon(root), 2) << "open root";
        QStringList pending{root};
        // Visits the nodes breadth-first from the root. Leaves are skipped, since only nodes with
        // children can be expanded.
        while (!pending.isEmpty()) {
            const QString key = pending.takeFirst();
            const QStringList children = model.childKeys(key);
            if (!children.isEmpty()) {
                EXPECT_TRUE(treeView(tree)->isExpanded(model.indexOf(key))) << key.toStdString();
            }
            pending += children;
        }
    }

    void openSpouseFamily() {
        clickNode(0, "A0101");
        // Column 2 of the family cell is the spouse's. Double-clicking it puts the wife's family
        // in tree 1 and makes her current there.
        doubleClickCell(0, grid_row::kFamilyCell, 2);
    }

    void reorderSiblings(int tree, const char* key, std::initializer_list<int> rows) {
        // The right-click opens the reorder panel for the node's siblings.
        clickNode(tree, key, true);
        auto* panel = find<ReorderPanel>(q("Frame_Narabi"));
        ASSERT_TRUE(panel->isVisible());
        auto* list = panel->findChild<QAbstractItemView*>(q("MSFlexGrid2"));
        ASSERT_NE(list, nullptr);
        // Rows are numbered from 1, as the panel lists them. For example, {3, 1, 2} double-clicks
        // model rows 2, 0 and 1 in that order. `Command_Narabi_2` then confirms the new order,
        // whereas `_1` cancels it.
        for (int row : rows) {
            gui::doubleClickItem(list, list->model()->index(row - 1, 0));
        }
        gui::clickButton(window.get(), q("Command_Narabi_2"));
    }

    // The expand arrow of a node, where the view draws it: the indentation left of the item.
    QPoint expandArrowOf(int tree, const char* key) {
        QTreeView* view = treeView(tree);
        const QRect item = view->visualRect(window->trees().tree(tree).indexOf(q(key)));
        QStyleOption option;
        option.initFrom(view);
        // The disclosure arrow lies in the indentation strip to the left of the item's own
        // rectangle. The style is asked where, inside that strip, it draws the arrow.
        option.rect = QRect(item.left() - view->indentation(), item.top(), view->indentation(),
                            item.height());
        return view->style()
            ->subElementRect(QStyle::SE_TreeViewDisclosureItem, &option, view)
            .center();
    }
};

TEST_F(TreeNavigation, OpeningHighlightsTheRootBesideEmptyDetails) {
    // G_0 is the root. The file holds no G_0 row, yet it still becomes the opening highlight.
    EXPECT_EQ(currentKey(0), q("G_0"));
    EXPECT_TRUE(shownPerson(0).isEmpty());
    expectHighlightMatchesDetails(0);
    expectWholeTreeExpanded(0);
}

TEST_F(TreeNavigation, KeyboardSelectsAsAClickDoes) {
    // Each case starts again from a click on the root, so its expected node is counted from G_0.
    // The visible order is G_0, A01, A0101, A010101, A0102, A0103. So End and PageDown reach
    // A0103, End then Up gives A0102, and Down twice gives A0101.
    const struct {
        const char* name;
        std::function<void(QTreeView*)> keys;
        const char* selected;
    } cases[] = {
        {"Down", [](QTreeView* v) { QTest::keyClick(v, Qt::Key_Down); }, "A01"},
        {"Down twice",
         [](QTreeView* v) {
             QTest::keyClick(v, Qt::Key_Down);
             QTest::keyClick(v, Qt::Key_Down);
         },
         "A0101"},
        {"End", [](QTreeView* v) { QTest::keyClick(v, Qt::Key_End); }, "A0103"},
        {"PageDown", [](QTreeView* v) { QTest::keyClick(v, Qt::Key_PageDown); }, "A0103"},
        {"End then Up",
         [](QTreeView* v) {
             QTest::keyClick(v, Qt::Key_End);
             QTest::keyClick(v, Qt::Key_Up);
         },
         "A0102"},
        {"End then Home",
         [](QTreeView* v) {
             QTest::keyClick(v, Qt::Key_End);
             QTest::keyClick(v, Qt::Key_Home);
         },
         "G_0"},
        {"type-ahead", [](QTreeView* v) { gui::type(v, q("佐藤 二")); }, "A0102"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clickNode(0, "G_0");
        c.keys(treeView(0));
        // Lets queued selection handling run before the state is read.
        QApplication::processEvents();
        EXPECT_EQ(state.currentTree, 0);
        EXPECT_EQ(state.currentCode, q(c.selected));
        EXPECT_EQ(currentKey(0), q(c.selected));
        // Choosing the root shows nobody and leaves the selection line on its selecting prefix.
        // Any other node shows that person and starts the line with the main-line prefix.
        const bool root = q(c.selected) == q("G_0");
        EXPECT_EQ(shownPerson(0), root ? QString() : q(c.selected));
        EXPECT_EQ(window->trees().selectionLine().startsWith(root ? FamilyTrees::kSelectingPrefix
                                                                  : FamilyTrees::kMainLinePrefix),
                  true)
            << window->trees().selectionLine().toStdString();
        if (!root) {
            // A node chosen by keyboard carries icon 4, as a clicked one does.
            EXPECT_EQ(window->trees().tree(0).icon(q(c.selected)), 4);
        }
        EXPECT_TRUE(prompter.messages.isEmpty());
    }
}

TEST_F(TreeNavigation, KeyboardInTheSubTreeSelectsThere) {
    openSpouseFamily();
    EXPECT_EQ(currentKey(1), q("BA0101_010101"));
    // Down from the wife reaches her sister, the next row in her family.
    QTest::keyClick(treeView(1), Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(state.currentTree, 1);
    EXPECT_EQ(state.currentCode, q("BA0101_010102"));
    EXPECT_EQ(shownPerson(1), q("BA0101_010102"));
    EXPECT_TRUE(table(1)->isEnabled());
    // While tree 1 is current, its table is enabled and the main table is not.
    EXPECT_FALSE(table(0)->isEnabled());
    expectHighlightMatchesDetails(1);
}

TEST_F(TreeNavigation, KeyboardIsRefusedWhilstEditsArePending) {
    clickNode(0, "A0101");
    // Puts an unsaved remark in the details, which makes every keyboard move a refusal.
    details(0).setEditedText(grid_row::kRemarks, 1,
                             q("書きかけ")); // as after an edit in the entry panel
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_End}) {
        // Cleared for each key, so each key must raise its own single refusal.
        prompter.messages.clear();
        QTest::keyClick(treeView(0), key);
        QApplication::processEvents();
        // Exactly one refusal per key, and the person, the highlight and the details all stay on
        // A0101.
        EXPECT_EQ(prompter.messages, QStringList({Selection::kPendingEditsRefusal}));
        EXPECT_EQ(state.currentCode, q("A0101"));
        EXPECT_EQ(currentKey(0), q("A0101"));
        EXPECT_EQ(shownPerson(0), q("A0101"));
    }
}

TEST_F(TreeNavigation, ShowingASelectedNodeDoesNotSelectItAgain) {
    clickNode(0, "A0101");
    const QString clickedText = state.currentNodeText;
    // The double-click moves the program's selection to tree 1 and the wife, while tree 0 keeps
    // its highlight on A0101.
    doubleClickCell(0, grid_row::kFamilyCell, 2);
    QApplication::processEvents();
    EXPECT_EQ(state.currentTree, 1);
    EXPECT_EQ(state.currentCode, q("BA0101_010101"));
    // Opening a family keeps the text of the node last clicked.
    EXPECT_EQ(state.currentNodeText, clickedText);
    EXPECT_EQ(currentKey(1), q("BA0101_010101"));
    EXPECT_EQ(currentKey(0), q("A0101"));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(TreeNavigation, RightClickKeepsTheHighlightOnTheShownPerson) {
    clickNode(0, "A0102");
    const QString selectedText = state.currentNodeText;
    // A right-click opens the panel for A0101's siblings, but the highlight and the details stay
    // on A0102.
    clickNode(0, "A0101", true);
    auto* panel = find<ReorderPanel>(q("Frame_Narabi"));
    ASSERT_TRUE(panel->isVisible());
    // A0101 has three siblings in all, counting itself: A0101, A0102 and A0103.
    EXPECT_EQ(panel->countText(), q("3")); // the siblings of the right-clicked node
    EXPECT_EQ(currentKey(0), q("A0102"));
    EXPECT_EQ(shownPerson(0), q("A0102"));
    QApplication::processEvents();
    saveScreenshot(window.get(), q("tree_right_click_reorder"));
    // Cancelling closes the panel, and the state returns to A0102.
    gui::clickButton(window.get(), q("Command_Narabi_1")); // cancel
    EXPECT_FALSE(panel->isVisible());
    // Back to the person the details show, so a deletion now takes that one.
    EXPECT_EQ(state.currentCode, q("A0102"));
    EXPECT_EQ(state.currentNodeText, selectedText);
    expectHighlightMatchesDetails(0);
}

TEST_F(TreeNavigation, ExpandArrowNeitherSelectsNorMovesTheHighlight) {
    clickNode(0, "A0102");
    LineageTreeModel& tree = window->trees().tree(0);
    const QModelIndex father = tree.indexOf(q("A0101"));
    ASSERT_TRUE(treeView(0)->isExpanded(father));
    // A0102 is a sibling of A0101, not its child. Collapsing A0101 hides only A010101, and the
    // selection stays where it was.
    QTest::mouseClick(treeView(0)->viewport(), Qt::LeftButton, {}, expandArrowOf(0, "A0101"));
    EXPECT_FALSE(treeView(0)->isExpanded(father));
    EXPECT_EQ(state.currentCode, q("A0102"));
    EXPECT_EQ(shownPerson(0), q("A0102"));
    EXPECT_EQ(currentKey(0), q("A0102"));
    // The same point expands A0101 again, with the selection still unchanged.
    QTest::mouseClick(treeView(0)->viewport(), Qt::LeftButton, {}, expandArrowOf(0, "A0101"));
    EXPECT_TRUE(treeView(0)->isExpanded(father));
    EXPECT_EQ(state.currentCode, q("A0102"));

    // Collapsing the root is no selection either; the root shows it is closed.
    QTest::mouseClick(treeView(0)->viewport(), Qt::LeftButton, {}, expandArrowOf(0, "G_0"));
    // The root's icon goes from 2 (open) to 1.
    EXPECT_EQ(tree.icon(q("G_0")), 1);
    EXPECT_EQ(state.currentCode, q("A0102"));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(TreeNavigation, EveryBuildLeavesTheWholeTreeExpanded) {
    const struct {
        const char* name;
        int tree;
        std::function<void()> build;
    } cases[] = {
        {"deletion", 0,
         [this] {
             clickNode(0, "A0102");
             prompter.queueAnswer(true);
             pressToolbar("Dele");
         }},
        {"reorder", 0,
         [this] {
             reorderSiblings(0, "A0101", {3, 1, 2});
         }},
        {"spouse family", 1, [this] { openSpouseFamily(); }},
        {"reorder in the spouse family", 1,
         [this] {
             openSpouseFamily();
             reorderSiblings(1, "BA0101_010101", {2, 1});
         }},
        {"search", 1,
         [this] {
             pressToolbar("Search");
             gui::clickButton(window.get(), q("Command_Sentaku_0"));
             gui::type(find<QLineEdit>(q("Text_Kensaku")), q("妹"));
             gui::clickButton(window.get(), q("Command_Kensaku_0"));
             auto* results = find<QAbstractItemView>(q("List_Kensaku"));
             ASSERT_EQ(results->model()->rowCount(), 1);
             gui::clickItem(results, results->model()->index(0, 0));
         }},
    };
    // The first case runs on the family written by the fixture's own SetUp. Every later case first
    // discards the window and its file, then calls SetUp again, so each build starts from the same
    // family.
    bool fresh = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!fresh) { // every case on the family as written
            // The window is released before its file is removed. A failed removal stops the test
            // rather than running on the previous case's data.
            window.reset();
            ASSERT_TRUE(QFile::remove(path));
            SetUp();
        }
        fresh = false;
        c.build();
        QApplication::processEvents();
        expectWholeTreeExpanded(c.tree);
        expectHighlightMatchesDetails(c.tree);
        // Spaces become underscores, so the "spouse family" case saves "tree_after_spouse_family".
        saveScreenshot(window.get(), q("tree_after_%1").arg(q(c.name).replace(' ', '_')));
    }
}

TEST_F(TreeNavigation, SplitterStripCanBeDraggedAndItsPlaceOutlivesANarrowWindow) {
    QTreeView* tree = treeView(0);
    const QRect treeArea = tree->geometry();
    const QRect tableArea = table(0)->geometry();
    ASSERT_LT(treeArea.right(), tableArea.left());
    // Between the tree and the table: the grab strip, not the tree or the table.
    const QPoint gap((treeArea.right() + tableArea.left()) / 2, treeArea.center().y());
    QWidget* strip = window->childAt(gap);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->objectName(), q("imgSplitter"));
    EXPECT_EQ(strip->cursor().shape(), Qt::SizeHorCursor);

    const QPoint at = strip->mapFrom(window.get(), gap);
    // Pressing on the strip shows the drag bar. Releasing hides it again and applies the move,
    // here 120 pixels, with a tolerance of 2.
    QTest::mousePress(strip, Qt::LeftButton, {}, at);
    auto* bar = find<QWidget>(q("imgSplitterBar"));
    EXPECT_TRUE(bar->isVisible());
    QTest::mouseMove(strip, at + QPoint(120, 0));
    QTest::mouseRelease(strip, Qt::LeftButton, {}, at + QPoint(120, 0));
    EXPECT_FALSE(bar->isVisible());
    const int dragged = tree->width();
    EXPECT_NEAR(dragged, treeArea.width() + 120, 2);
    EXPECT_NEAR(table(0)->x(), tableArea.x() + 120, 2);
    // The strip sits at the tree's new right edge, within one pixel.
    EXPECT_NEAR(tree->x() + tree->width(), strip->x(), 1) << "the strip follows the tree";

    const int wide = window->width();
    // At the minimum window width the tree is held at 1500 twips.
    window->resize(toPixels(MainWindow::kMinimumWidth), window->height());
    QApplication::processEvents();
    EXPECT_EQ(tree->width(), toPixels(1500));
    window->resize(wide, window->height());
    QApplication::processEvents();
    // Widening the window again restores the dragged width, so the dragged place is kept apart
    // from the narrowed one.
    EXPECT_EQ(tree->width(), dragged);
    // A move with no button pressed starts no drag, so the bar stays hidden.
    QTest::mouseMove(window.get(), gap); // a move without a button is no drag
    EXPECT_FALSE(bar->isVisible());
}

} // namespace

/*
 * Checks the main window's pure layout functions against coordinates worked out by hand.
 * computeMainLayout turns one MainLayoutInput of sizes into rectangles for the trees, splitter,
 * tables, buttons and captions. shareExtraHeight and growTrees hand out the height a taller window
 * gives, while splitterBarLeft and draggedPanelPosition place things being dragged. Every expected
 * number below is built from the fixed inputs in input(), so changing one of those fields changes
 * many expectations. The last test checks that the scaled table sizes follow AppState's
 * single-precision viewScale.
 */
#include "tree/app_state.h"
#include "ui/main/main_layout.h"

#include <gtest/gtest.h>

namespace {

// Only the splitter position and the window width vary between tests. For example, tree0's top is
// table0Top 1380, and its height is table0's 6070 plus 625.
MainLayoutInput input(double x, int windowWidth) {
    MainLayoutInput in;
    in.x = x;
    in.windowWidth = windowWidth;
    in.treeLeft = 60;
    in.titleHeight = 480;
    in.toolbarHeight = 900;
    in.toolbarVisible = true;
    in.table0 = QSize(8370, 6070);
    in.table1 = QSize(8370, 5670);
    in.table0Top = 1380;
    in.saveButton = QSize(1200, 420);
    in.captionWidth = 1000;
    in.captionHeight = 300;
    return in;
}

// The cases keep x at least 1500 and at most width minus 1500, so 20000 in a window of 15000 gives
// 13500. At width 2500 the two bounds cross (1500 against 1000), and the expected 1000 shows that
// the upper bound takes precedence.
TEST(MainLayout, SplitterPositionIsClampedToTheWindow) {
    const struct {
        double x;
        int width;
        double expected;
    } cases[] = {
        {0, 15000, 1500},      {1500, 15000, 1500}, {4000, 15000, 4000}, {20000, 15000, 13500},
        {13600, 15000, 13500}, {2000, 2500, 1000}, // narrow: second rule wins
    };
    for (const auto& c : cases) {
        EXPECT_EQ(computeMainLayout(input(c.x, c.width)).x, c.expected) << c.x << " in " << c.width;
    }
}

// With x 4000 and width 16000, tree0 starts at treeLeft 60 and is 4000 wide, and the splitter
// strip is 50 wide. That puts table0 at 60+4000+50 = 4110. The lower pair sits 50 below tree0's
// height of 6695, not below table0's.
TEST(MainLayout, ControlsFollowTheSplitterAndTheTables) {
    const MainLayout out = computeMainLayout(input(4000, 16000));
    EXPECT_EQ(out.tree0, QRect(60, 1380, 4000, 6070 + 625));
    // The strip fills the gap between the tree and the table.
    EXPECT_EQ(out.splitter, QRect(out.tree0.right() + 1, 1380, 50, out.tree0.height()));
    EXPECT_EQ(out.splitter.right() + 1, out.table0.left());
    EXPECT_EQ(out.table0.topLeft(), QPoint(60 + 4000 + 50, 1380));
    EXPECT_EQ(out.table1.top(), 1380 + 6695 + 50);
    EXPECT_EQ(out.tree1.top(), 1380 + 6070 + 625 + 50);
    EXPECT_EQ(out.tree1.height(), 5670 + 625);
    EXPECT_EQ(out.saveButton0.topLeft(), QPoint(out.table0.right() + 1, 1380 + 30));
    // Here the sum is 4000+440+8370 = 12810; unlike table0's left edge, it does not add treeLeft.
    EXPECT_EQ(out.nodeBoxLeft, 4000 + 440 + 8370);
    EXPECT_EQ(out.nodeBox0Top, 1380 + 30 + 420 + 50);
    // The caption's right edge lines up with tree0's: 60+4000-1000 = 3060.
    EXPECT_EQ(out.caption0.left(), 60 + 4000 - 1000);
    EXPECT_EQ(out.caption1.top(), out.tree1.top());
}

TEST(MainLayout, HidingTheToolbarMovesTheTreesUp) {
    MainLayoutInput in = input(4000, 16000);
    const int shown = computeMainLayout(in).tree0.top();
    in.toolbarVisible = false;
    EXPECT_EQ(computeMainLayout(in).tree0.top(), shown - 900);
}

// Per the cases, the upper tree gets twice extra until upperWants is met, and the rest is split
// evenly. For extra 2000, the total is 4000: 2400 goes up, then 1600 is split 800/800, giving 3200
// and 800.
TEST(MainLayout, ExtraHeightGoesToTheUpperTableUntilItsFactsShowThenToBoth) {
    struct Case {
        int extra; // for each tree, as the window's growth gives it
        int upperWants;
        std::pair<int, int> shared;
    };
    const Case cases[] = {
        {0, 2400, {0, 0}},       // no room to share
        {-300, 2400, {0, 0}},    // a window smaller than its controls
        {600, 2400, {1200, 0}},  // all of it to the upper table, still short
        {1200, 2400, {2400, 0}}, // just enough
        {2000, 2400, {3200, 800}},
        {2001, 2400, {3201, 801}}, // an odd remainder: the upper one takes it
        {1000, 0, {1000, 1000}},   // nothing wanted: shared alike
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shareExtraHeight(c.extra, c.upperWants), c.shared) << c.extra;
    }
    // growTrees lengthens tree0 by the first amount and shifts the lower tree and table down by
    // it. It then lengthens tree1 by the second amount.
    MainLayout layout = computeMainLayout(input(4000, 16000));
    const MainLayout before = layout;
    growTrees(layout, 1200, 300);
    EXPECT_EQ(layout.tree0.height(), before.tree0.height() + 1200);
    EXPECT_EQ(layout.tree1.top(), before.tree1.top() + 1200);
    EXPECT_EQ(layout.tree1.height(), before.tree1.height() + 300);
    EXPECT_EQ(layout.table1.top(), before.table1.top() + 1200);
}

// The start position plus the drag offset is clamped only to 0 and the window width, without the
// 1500 margin the settled splitter keeps.
TEST(MainLayout, SplitterBarMovesAnywhereInsideTheWindowWhileDragged) {
    EXPECT_EQ(splitterBarLeft(4000, -5000, 15000), 0);
    EXPECT_EQ(splitterBarLeft(4000, 300, 15000), 4300);
    EXPECT_EQ(splitterBarLeft(4000, 20000, 15000), 15000);
}

// The panel at (2000,3000) moves by the mouse minus the press point (100,100) and is then clamped.
// The cases put the limits at 300 on both axes and 14000 by 10000 in a 15000 by 12000 window.
TEST(MainLayout, DraggedPanelsStayInsideTheWindow) {
    const QSize window(15000, 12000);
    const struct {
        QPoint mouse;
        QPoint expected;
    } cases[] = {
        {{100, 100}, {2000, 3000}},       // moved by nothing
        {{-9000, -9000}, {300, 300}},     // past the top-left corner
        {{50000, 50000}, {14000, 10000}}, // past the right and bottom edges
        {{600, 100}, {2500, 3000}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(draggedPanelPosition({2000, 3000}, {100, 100}, c.mouse, window), c.expected);
    }
}

// The scale is multiplied in float, as AppState holds it, so 1458 is what the single-precision
// product rounds to.
TEST(DetailsLayout, ThreeShrinksGiveTheSinglePrecisionSizes) {
    AppState state;
    for (int i = 0; i < 3; ++i) {
        state.viewScale *= 0.9F;
    }
    EXPECT_EQ(scaledColumnWidths(state)[1], 1458);
    EXPECT_EQ(scaledRowHeights(state)[7], 1458);
    EXPECT_EQ(scaledDetailsTableSize(state, 0, false).height(),
              static_cast<int>(std::nearbyint(5400 * state.viewScale)) + 650);
    state.viewScale = 1.0F;
    // With the third argument true, table 0 comes out 20 shorter than detailsTableSize's 6070,
    // while table 1 stays at 5670.
    EXPECT_EQ(scaledDetailsTableSize(state, 0, true), QSize(8370, 6050));
    EXPECT_EQ(scaledDetailsTableSize(state, 1, true), QSize(8370, 5670));
    EXPECT_EQ(detailsTableSize(state, 0), QSize(8370, 6070));
}

} // namespace

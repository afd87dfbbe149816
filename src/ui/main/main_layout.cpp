/*
 * Computes the main window's geometry in twips as plain arithmetic. computeMainLayout clamps the
 * splitter x and derives each tree, table, button, caption and node-box rectangle from it. The
 * table-size helpers turn AppState row heights, column widths and view scale into table sizes,
 * mainContentSize adds the frame, and fittingShrinkSteps tries shrink steps until that fits.
 * growTrees and shiftHalves then adjust a MainLayout already computed, using amounts from
 * growthFor, shareExtraHeight and upperShareOfLower.
 */
#include "ui/main/main_layout.h"

#include "tree/app_state.h"

#include <algorithm>
#include <cmath>

namespace {
// The splitter's lower bound; mainContentSize applies it too.
constexpr int kMinTreeWidth = 1500;
constexpr int kTreeBelowTable = 625; // a tree is this much taller than its table
constexpr int kGap = 50;

// Halves to the even neighbour, as the original layout code rounded.
int roundHalfEven(float value) {
    // nearbyint follows the current rounding mode, round-to-nearest-even by default: 2.5 gives 2
    // and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value));
}
} // namespace

MainLayout computeMainLayout(const MainLayoutInput& in) {
    MainLayout out;
    double x = in.x;
    // The lower bound is applied first, so the upper one wins: in a 2800 window any x ends at
    // 1300.
    if (x < kMinTreeWidth) {
        x = kMinTreeWidth;
    }
    if (x > in.windowWidth - kMinTreeWidth) {
        x = in.windowWidth - kMinTreeWidth; // a window narrower than 3000 lets this rule win
    }
    out.x = x;
    // out.x keeps the unrounded clamped value; the rectangles use it rounded by lround, halves
    // away from zero.
    const int width = static_cast<int>(std::lround(x));

    // A hidden toolbar gives its height to the trees, which then start right below the title.
    const int treeTop = in.titleHeight + (in.toolbarVisible ? in.toolbarHeight : 0);
    // Each tree follows its own table: a table 2000 tall gives a tree 2625 tall.
    const int tree0Height = in.table0.height() + kTreeBelowTable;
    const int tree1Height = in.table1.height() + kTreeBelowTable;
    out.tree0 = QRect(in.treeLeft, treeTop, width, tree0Height);
    // The grab strip fills the gap between the tree column and the tables; standing at x
    // itself it would lie under the tree, which starts at treeLeft.
    out.splitter = QRect(in.treeLeft + width, treeTop, kGap, tree0Height);

    const int tableLeft = in.treeLeft + width + kGap;
    out.table0 = QRect(QPoint(tableLeft, in.table0Top), in.table0);
    out.table1 = QRect(QPoint(tableLeft, treeTop + tree0Height + kGap), in.table1);

    // Each save button sits just right of its table, 30 below the table's top.
    out.saveButton0 =
        QRect(QPoint(out.table0.left() + out.table0.width(), out.table0.top() + 30), in.saveButton);
    out.saveButton1 =
        QRect(QPoint(out.table1.left() + out.table1.width(), out.table1.top() + 30), in.saveButton);

    // The lower tree starts one gap below where an upper tree beginning at table0Top would end.
    const int tree1Top = in.table0Top + in.table0.height() + kTreeBelowTable + kGap;
    out.tree1 = QRect(in.treeLeft, tree1Top, width, tree1Height);

    // The tables stand at x + 40 for this step, before their final place below.
    const QSize table = in.currentTree == 1 ? in.table1 : in.table0;
    // treeLeft is not added here. Example: width 1500 and a table 4000 wide put the boxes at 5940.
    out.nodeBoxLeft = width + 40 + table.width() + 400;
    out.nodeBox0Top = out.saveButton0.top() + in.saveButton.height() + 50;
    out.nodeBox1Top = out.saveButton1.top() + in.saveButton.height() + 50;

    const int captionLeft = out.tree0.left() + out.tree0.width() - in.captionWidth;
    out.caption0 = QRect(captionLeft, out.tree0.top(), in.captionWidth, in.captionHeight);
    out.caption1 = QRect(captionLeft, out.tree1.top(), in.captionWidth, in.captionHeight);
    return out;
}

int splitterBarLeft(int splitterLeft, int mouseX, int windowWidth) {
    // Example: splitter left 1600 and mouse x -200 give 1400; a result beyond windowWidth is held
    // there.
    return std::clamp(splitterLeft + mouseX, 0, windowWidth);
}

QPoint draggedPanelPosition(QPoint panel, QPoint pressedAt, QPoint mouseAt, QSize window) {
    // Pressed at (500,400) and now at (700,350), the panel moves 200 right and 50 up.
    int left = panel.x() - (pressedAt.x() - mouseAt.x());
    int top = panel.y() - (pressedAt.y() - mouseAt.y());
    // The bottom limit is checked after the top one, so in a window under 2300 tall it wins; the
    // same holds across for widths under 1300.
    if (top < 300) {
        top = 300;
    }
    if (top > window.height() - 2000) {
        top = window.height() - 2000;
    }
    if (left < 300) {
        left = 300;
    }
    if (left > window.width() - 1000) {
        left = window.width() - 1000;
    }
    return {left, top};
}

grid_row::RowHeights scaledRowHeights(const AppState& state) {
    grid_row::RowHeights heights{};
    for (size_t row = 0; row < heights.size(); ++row) {
        // Single precision on purpose: the scale is a float and so was the product.
        const float scaled = static_cast<float>(state.rowHeights[row]) * state.viewScale;
        heights[row] = roundHalfEven(scaled);
    }
    return heights;
}

std::array<int, 11> detailsColumnWidths(const AppState& state) {
    std::array<int, 11> widths{};
    for (size_t column = 0; column < widths.size(); ++column) {
        widths[column] = state.columnWidths[column];
    }
    return widths;
}

QSize detailsTableSize(const AppState& state, int table) {
    // Row 0 is counted here, unscaled, and every person column is taken as column 1's width.
    const int lastVisibleRow = table == 0 ? 10 : 9;
    int height = 370;
    for (int row = 0; row <= lastVisibleRow; ++row) {
        height += state.rowHeights[static_cast<size_t>(row)];
    }
    const int width = 3 * state.columnWidths[1] + state.columnWidths[0] + 370;
    return {width, height};
}

std::array<int, 11> scaledColumnWidths(const AppState& state) {
    std::array<int, 11> widths{};
    for (size_t column = 0; column < widths.size(); ++column) {
        widths[column] =
            roundHalfEven(static_cast<float>(state.columnWidths[column]) * state.viewScale);
    }
    return widths;
}

QSize scaledDetailsTableSize(const AppState& state, int table, bool fullSize) {
    const int lastRow = table == 0 ? 10 : 9;
    int rows = 0;
    // Rows from 1 are summed and rounded once after scaling; row 0 is added unscaled. Example:
    // rows summing 3000 at scale 0.9 give 2700.
    for (int row = 1; row <= lastRow; ++row) {
        rows += state.rowHeights[static_cast<size_t>(row)];
    }
    const int border = (table == 1 && fullSize) ? 370 : 350;
    const float s = state.viewScale;
    const int height = roundHalfEven(static_cast<float>(rows) * s) + state.rowHeights[0] + border;
    const int width =
        roundHalfEven(static_cast<float>(3 * state.columnWidths[1] + state.columnWidths[0]) * s) +
        370;
    return {width, height};
}

float shrinkScale(int steps) {
    // Two steps give 0.9F times 0.9F, rounded in float each time; zero or negative steps give 1.
    float scale = 1.0F;
    for (int i = 0; i < steps; ++i) {
        scale *= 0.9F; // as "画面縮小" does, one press at a time in single precision
    }
    return scale;
}

QSize mainContentSize(QSize table0, QSize table1, double splitterX, const MainFrame& frame) {
    // Only the lower bound is applied here, not computeMainLayout's window-width bound.
    const int x = static_cast<int>(std::lround(std::max<double>(splitterX, kMinTreeWidth)));
    const int tablesLeft = frame.treeLeft + x + kGap;
    const int tableWidth = std::max(table0.width(), table1.width());
    const int nodeBoxLeft = x + 40 + table0.width() + 400;
    // The width reaches whichever ends further right: the wider table with its buttons, or the
    // node boxes at their minimum width.
    const int width = std::max(tablesLeft + tableWidth + frame.buttonsRight,
                               nodeBoxLeft + frame.nodeBoxMinWidth) +
                      frame.margin;
    // The toolbar height is counted whether or not it is shown.
    const int height = frame.titleHeight + frame.toolbarHeight + table0.height() + kTreeBelowTable +
                       kGap + table1.height() + kTreeBelowTable + frame.margin;
    return {width, height};
}

QSize mainContentSize(const AppState& state, int steps, double splitterX, const MainFrame& frame) {
    AppState scaled = state;
    scaled.viewScale = shrinkScale(steps);
    // At zero steps the unscaled sizes are used, so the start-up layout is matched without the
    // scaled path's 350 border and rounding.
    if (steps == 0) {
        return mainContentSize(detailsTableSize(scaled, 0), detailsTableSize(scaled, 1), splitterX,
                               frame);
    }
    return mainContentSize(scaledDetailsTableSize(scaled, 0, false),
                           scaledDetailsTableSize(scaled, 1, false), splitterX, frame);
}

int fittingShrinkSteps(const AppState& state, QSize available, double splitterX,
                       const MainFrame& frame, int maxSteps) {
    // Steps are tried from 0 up, so the first fit shrinks least; maxSteps 0 returns 0 untried.
    for (int steps = 0; steps < maxSteps; ++steps) {
        const QSize content = mainContentSize(state, steps, splitterX, frame);
        if (content.width() <= available.width() && content.height() <= available.height()) {
            return steps;
        }
    }
    return maxSteps;
}

Growth growthFor(QSize window, QSize content, int columnWidth) {
    constexpr int kPersonColumns = 10;
    constexpr int kShownColumns = 3;
    Growth growth;
    // Example: 1200 spare at column width 500 gives 2 columns; a large spare is capped at 7.
    if (columnWidth > 0 && window.width() > content.width()) {
        growth.extraColumns = std::min((window.width() - content.width()) / columnWidth,
                                       kPersonColumns - kShownColumns);
    }
    if (window.height() > content.height()) {
        // Each tree gets half the spare height; an odd twip is dropped.
        growth.extraTreeHeight = (window.height() - content.height()) / 2;
    }
    return growth;
}

std::pair<int, int> shareExtraHeight(int extra, int upperWants) {
    if (extra <= 0) {
        return {0, 0};
    }
    // Example: extra 300, upperWants 400: total 600, first 400, rest 200, giving 500 and 100; an
    // odd rest gives its extra twip to the upper tree.
    const int total = 2 * extra;
    const int first = std::min(total, std::max(upperWants, 0));
    const int rest = total - first;
    return {first + rest / 2, rest - rest / 2};
}

void growTrees(MainLayout& layout, int upper, int lower) {
    // Negative amounts count as zero, so trees never shrink here; table1 moves but keeps its
    // height.
    upper = std::max(upper, 0);
    lower = std::max(lower, 0);
    layout.tree0.setHeight(layout.tree0.height() + upper);
    layout.splitter.setHeight(layout.splitter.height() + upper);
    layout.tree1.translate(0, upper);
    layout.tree1.setHeight(layout.tree1.height() + lower);
    layout.table1.translate(0, upper);
    layout.saveButton1.translate(0, upper);
    layout.caption1.translate(0, upper);
    layout.nodeBox1Top += upper;
}

int upperShareOfLower(int upperWants, int lowerTableHeight, int lowerKeeps) {
    // Example: wants 900, a lower table of 2000 keeping 1500 gives 500; lowerKeeps above the table
    // height gives 0.
    return std::max(std::min(upperWants, lowerTableHeight - lowerKeeps), 0);
}

void shiftHalves(MainLayout& layout, int shift) {
    layout.tree0.setHeight(layout.tree0.height() + shift);
    layout.splitter.setHeight(layout.splitter.height() + shift);
    layout.table0.setHeight(layout.table0.height() + shift);
    // setTop keeps the bottom edge, so the lower tree and table shrink by `shift` while the
    // fixed-size controls translate.
    layout.tree1.setTop(layout.tree1.top() + shift);
    layout.table1.setTop(layout.table1.top() + shift);
    layout.saveButton1.translate(0, shift);
    layout.caption1.translate(0, shift);
    layout.nodeBox1Top += shift;
}

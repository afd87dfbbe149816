#pragma once

#include "tree/grid_rows.h"

#include <QRect>
#include <array>
#include <utility>

// Placement of the main window's controls from one number, the splitter position x (the
// width of the tree column). Everything is in twips; no widget is touched here.
struct MainLayoutInput {
    double x = 0;        // requested splitter position
    int windowWidth = 0; // W
    int treeLeft = 0;    // left edge of the upper tree (unchanged)
    int titleHeight = 0; // title strip above the trees
    int toolbarHeight = 0;
    bool toolbarVisible = true;
    QSize table0; // details tables' own sizes
    QSize table1;
    int table0Top = 0;
    QSize saveButton;     // "上書登録"
    int captionWidth = 0; // "　主系統" / "　従系統" boxes
    int captionHeight = 0;
    int currentTree = 0; // whose table the selected-node boxes line up with
};

struct MainLayout {
    double x = 0; // the clamped splitter position
    QRect tree0, tree1, splitter;
    QRect table0, table1;
    QRect saveButton0, saveButton1;
    QRect caption0, caption1;
    int nodeBoxLeft = 0; // the selected-node boxes, and the search panel, start here
    int nodeBox0Top = 0;
    int nodeBox1Top = 0;
};

MainLayout computeMainLayout(const MainLayoutInput& in);

// The splitter bar's left while it is dragged: the splitter's left plus the mouse offset,
// kept between the window's edges (the layout limits apply only on release).
int splitterBarLeft(int splitterLeft, int mouseX, int windowWidth);

// A floating panel dragged by its title image: moved by how far the mouse went since the
// press, then kept 300 from the top and left, 2000 above the bottom and 1000 before the
// right edge, in that order.
QPoint draggedPanelPosition(QPoint panel, QPoint pressedAt, QPoint mouseAt, QSize window);

struct AppState;

// Row heights of a details table (every grid row) in twips: the layout values times the view
// scale, rounded half to even as the original layout code did.
grid_row::RowHeights scaledRowHeights(const AppState& state);
std::array<int, 11> detailsColumnWidths(const AppState& state);
// A details table's own size in twips: table 0 shows rows 0..10, table 1 rows 0..9, and
// both the title column and three person columns.
QSize detailsTableSize(const AppState& state, int table);

// The details tables after a size command ("画面サイズ" when `fullSize`, else "画面縮小"):
// column widths scaled, and the table's size from the scaled rows; the header row and the
// added border are not scaled.
std::array<int, 11> scaledColumnWidths(const AppState& state);
QSize scaledDetailsTableSize(const AppState& state, int table, bool fullSize);

// What the main window needs around its trees and tables, in twips.
struct MainFrame {
    int treeLeft = 0;
    int titleHeight = 0;
    int toolbarHeight = 0;
    int buttonsRight = 0;    // the "上書登録" and "印刷" buttons right of a table, with gaps
    int nodeBoxMinWidth = 0; // the selected-node boxes right of the buttons
    int margin = 0;          // kept free at the right and bottom edges
};

// The size the main window's controls take with details tables of these sizes.
QSize mainContentSize(QSize table0, QSize table1, double splitterX, const MainFrame& frame);

// The size the main window's controls take at `steps` presses of "画面縮小" from the
// start-up layout (0: the start-up layout itself), with the tree column `splitterX` wide.
QSize mainContentSize(const AppState& state, int steps, double splitterX, const MainFrame& frame);

// The largest size step (fewest presses of "画面縮小", at most `maxSteps`) at which the
// controls fit into `available`; `maxSteps` when even that does not fit.
int fittingShrinkSteps(const AppState& state, QSize available, double splitterX,
                       const MainFrame& frame, int maxSteps);

// The view scale after `steps` presses of "画面縮小", computed press by press as the
// command does.
float shrinkScale(int steps);

// A window larger than its controls gives the extra room to the trees and tables: the
// tables show further person columns (at most all ten), the trees share the extra height.
// `columnWidth` is a person column's width; `content` the size mainContentSize gives.
struct Growth {
    int extraColumns = 0;
    int extraTreeHeight = 0; // for each of the two trees
};
Growth growthFor(QSize window, QSize content, int columnWidth);

// The height `extra` beyond the controls for each tree, shared out again: the upper tree and
// table first, until that table shows `upperWants` more, the rest to both alike. The upper
// table is the one the user works in; the lower one shows a spouse's family.
std::pair<int, int> shareExtraHeight(int extra, int upperWants);

// Gives the upper tree `upper` and the lower tree `lower` more height; the lower tree, its
// table and their controls move down.
void growTrees(MainLayout& layout, int upper, int lower);

// How far the upper table reaches into the lower half to show the rows it still hides
// (`upperWants`), leaving the lower table `lowerKeeps` of its height: the person being edited
// is the upper one, the lower table shows a spouse's family and scrolls for the rest.
int upperShareOfLower(int upperWants, int lowerTableHeight, int lowerKeeps);

// Moves the line between the two halves down by `shift`: the upper tree and table grow, the
// lower tree and table start lower and keep their bottom.
void shiftHalves(MainLayout& layout, int shift);

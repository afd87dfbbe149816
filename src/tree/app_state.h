#pragma once

#include "tree/grid_rows.h"

#include <QString>
#include <array>

// Which of the two trees (and the details table beside it) a value is about. The values are
// the trees' indexes in FamilyTrees.
enum TreeSide : int { kMainTree = 0, kSubTree = 1 };
// The side of the tree view or table with index `index` (0 or 1) among the two.
constexpr TreeSide treeSideOf(int index) {
    return index == 1 ? kSubTree : kMainTree;
}

// Where the open family lives; set by the menu screen, read by everything that touches files.
struct FamilyLocation {
    // Folder values end with a separator where noted.
    QString dataFolder;      // start directory, later <start>/DataBase/ (with separator)
    QString dataFolderBare;  // <start>/DataBase without the separator
    QString familyFileName;  // chosen family file inside dataFolder, extension included
    QString familyName;      // familyFileName without its extension; main tree root text
    QString photoFolderName; // familyName + "写真"
    QString photoFolder;     // dataFolder + photoFolderName + "/"
    // The chosen family file's real name as listed (familyFileName is upper-cased), so that of
    // sato.mdb and SATO.mdb the one selected is opened and deleted. Empty when not known.
    QString familyFileOnDisk;
};

// What the user has selected in the main window; written by the selection and the commands
// that move it.
struct SelectionState {
    TreeSide currentTree = kMainTree;
    QString currentCode;
    QString currentNodeText;
    int subTreeColumn = 2; // the main table's column whose spouse family the sub tree shows
    TreeSide currentTable = kMainTree;
    QString spouseFamilyCode;
    int lastTreeButton = 0; // 1 left, 2 right
    int clickedColumn = 0;
    int clickedRow = 0;
};

// The photo windows' hand-over: the folder browsed last and the picture chosen.
struct PhotoFlowState {
    QString photoBrowseFolder;
    QString imageName;
    QString newImageName;
};

// Layout of the details tables, in twips; the main window owns it. A height for every row the
// person grids have, so rows added to them are sized too.
struct DetailsLayout {
    static constexpr int kColumnWidthEntries = 12;
    int detailRowCount = grid_row::kRowCount;
    grid_row::RowHeights rowHeights = initialRowHeights();
    std::array<int, kColumnWidthEntries> columnWidths = initialColumnWidths();
    float viewScale = 1.0F;

    // Puts the layout values back to the ones every opening of the main window starts from.
    void resetDetailsLayout() {
        detailRowCount = grid_row::kRowCount;
        viewScale = 1.0F;
        rowHeights = initialRowHeights();
        columnWidths = initialColumnWidths();
    }

    static constexpr grid_row::RowHeights initialRowHeights() {
        grid_row::RowHeights heights{};
        heights.fill(300);
        heights[5] = 600;
        heights[7] = 2000;
        heights[8] = 600;
        heights[10] = 400;
        return heights;
    }
    static constexpr std::array<int, kColumnWidthEntries> initialColumnWidths() {
        std::array<int, kColumnWidthEntries> widths{};
        for (int i = 0; i <= 10; ++i) {
            widths[i] = 2000;
        }
        return widths;
    }
};

// The values that the menu screen, the main window and the auxiliary windows share, in parts
// by owner. One instance lives as long as the program; windows hold a reference, never a copy.
// Whether a details table holds edits not yet written back is asked of the tables themselves.
struct AppState : FamilyLocation, SelectionState, PhotoFlowState, DetailsLayout {};

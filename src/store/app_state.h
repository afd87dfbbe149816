#pragma once

#include <QString>
#include <array>

// The values that the menu screen, the main window and the auxiliary windows share.
// One instance lives as long as the program; windows hold a reference, never a copy.
struct AppState {
    // Folders and the open file. Folder values end with a separator where noted.
    QString dataFolder;      // start directory, later <start>/DataBase/ (with separator)
    QString dataFolderBare;  // <start>/DataBase without the separator
    QString familyFileName;  // chosen family file inside dataFolder, extension included
    QString familyName;      // familyFileName without its extension; main tree root text
    QString photoFolderName; // familyName + "写真"
    QString photoFolder;     // dataFolder + photoFolderName + "/"
    QString photoBrowseFolder;
    // The chosen family file's real name as listed (familyFileName is upper-cased), so that of
    // sato.mdb and SATO.mdb the one selected is opened and deleted. Empty when not known.
    QString familyFileOnDisk;

    // Selection and view.
    int currentTree = 0; // 0 = main lineage, 1 = sub lineage
    QString currentCode;
    QString currentNodeText;
    int subTreeColumn = 2;
    int currentColumn = 0;
    int currentTable = 0;
    QString spouseFamilyCode;
    int lastTreeButton = 0; // 1 left, 2 right
    int clickedColumn = 0;
    int clickedRow = 0;
    QString lastSurname;
    QString imageName;
    QString newImageName;
    int helpTopic = 0;

    // Flags.
    int dataChanged = 0; // 1 while a details table holds edits not yet written back
    int mainTreeBuilt = 0;
    int subTreeBuilt = 0;

    // Layout of the details tables, in twips.
    static constexpr int kRowHeightEntries = 32;
    static constexpr int kColumnWidthEntries = 12;
    int detailRowCount = 30;
    std::array<int, kRowHeightEntries> rowHeights = initialRowHeights();
    std::array<int, kColumnWidthEntries> columnWidths = initialColumnWidths();
    float viewScale = 1.0F;

    // Puts the layout values back to the ones every opening of the main window starts from.
    void resetDetailsLayout() {
        detailRowCount = 30;
        viewScale = 1.0F;
        rowHeights = initialRowHeights();
        columnWidths = initialColumnWidths();
    }

    static constexpr std::array<int, kRowHeightEntries> initialRowHeights() {
        std::array<int, kRowHeightEntries> heights{};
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

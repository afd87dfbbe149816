#pragma once

#include "tree/grid_rows.h"

#include <QTableView>
#include <array>

class PersonGridModel;
class QLabel;

// Shows a PersonGridModel like the original fixed-header grids: row 0 and column 0 stay in
// place as orange headers, the corner shows its own text, pictures sit in their cells and
// raised cells read as buttons. Sizes come in twips.
class PersonGridView : public QTableView {
    Q_OBJECT
public:
    explicit PersonGridView(QWidget* parent = nullptr);

    void setGridModel(PersonGridModel* model);
    PersonGridModel* gridModel() const { return grid_; }

    // Row heights (every grid row) and column widths (grid columns 0..10) in twips.
    // Each is grown where the font needs more room for one line or for the labels.
    void applySizes(const grid_row::RowHeights& rowHeights,
                    const std::array<int, 11>& columnWidths);
    // How much wider (the label column) and taller (rows 0..lastRow) in pixels the table is
    // than the twips of the latest applySizes, for its text to fit.
    QSize growthUpToRow(int lastRow) const;
    // The height in pixels of the person's fact rows (性別, よみ, 婚姻 …), which stand right
    // below the family-tree cell.
    int factRowsHeight() const;
    // The height in pixels the table needs to show its header and grid rows 1..lastRow,
    // with its frame and horizontal scroll bar.
    int heightShowingRows(int lastRow) const;

Q_SIGNALS:
    // Enter on the current cell: what a double-click on it does.
    void cellKeyed(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateCorner();

    PersonGridModel* grid_ = nullptr;
    QLabel* corner_ = nullptr;
    QSize growth_;                                     // the label column's
    std::array<int, grid_row::kRowCount> rowGrowth_{}; // each row's
};

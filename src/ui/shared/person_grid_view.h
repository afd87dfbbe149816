#pragma once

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

    // Row heights (grid rows 0..29) and column widths (grid columns 0..10) in twips.
    void applySizes(const std::array<int, 30>& rowHeights, const std::array<int, 11>& columnWidths);

private:
    void updateCorner();

    PersonGridModel* grid_ = nullptr;
    QLabel* corner_ = nullptr;
};

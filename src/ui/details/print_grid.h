#pragma once

#include "tree/person_grid_model.h"

#include <QWidget>
#include <array>

// The print grid (MSFlexGrid3): the field labels and up to ten persons of a details table,
// photos in the photo row, drawn with QPainter so that the panel and the printed sheet are
// painted by the same code. Row 0 and column 0 are the fixed header cells.
class PrintGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRows = 11;
    static constexpr int kColumns = 11;

    explicit PrintGrid(QWidget* parent);

    PersonGridModel& cells() { return cells_; }
    const PersonGridModel& cells() const { return cells_; }

    // Row heights and column widths in twips; the grid's own size stays as set.
    void setSizes(const std::array<int, kRows>& rowHeights,
                  const std::array<int, kColumns>& columnWidths);
    // Empties rows 1 to 10 of every person column, pictures included.
    void clearPersons();

    // Draws the grid with its top-left corner at the painter's origin, cut at the grid's size.
    void paintGrid(QPainter& painter) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintCell(QPainter& painter, int row, int column, const QRect& cell) const;

    PersonGridModel cells_;
    std::array<int, kRows> rowHeights_{};      // pixels
    std::array<int, kColumns> columnWidths_{}; // pixels
};

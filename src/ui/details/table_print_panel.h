#pragma once

#include "tree/print_privacy.h"
#include "ui/details/sheet_printer.h"

#include <QFrame>
#include <array>

class PersonGridModel;
class PrintGrid;
class QPushButton;

// The table print panel: the print grid with a details table's persons and photos, and the
// buttons "印　刷" and "戻　る". It prints the grid as one sheet; the label column and the
// first five persons fit its width.
class TablePrintPanel : public QFrame, public PrintSheet {
    Q_OBJECT
public:
    explicit TablePrintPanel(QWidget* parent);

    // Clears the grid and copies the fields of every person column of `table` into it, with
    // the photo of each name found in `photoFolder` (ignoring letter case).
    void fill(const PersonGridModel& table, const QString& photoFolder);
    // Shows the persons filled from `table` as `filter` lets them be printed.
    print_privacy::Counts protect(const PersonGridModel& table,
                                  const family::PrivacyFilter& filter);
    // Grid sizes from the details tables' row heights (0..10) and column widths, in twips.
    void setGridSizes(const std::array<int, 11>& rowHeights,
                      const std::array<int, 11>& columnWidths);
    void setButtonsVisible(bool visible);
    // A line printed above the grid: how many persons the sheet protects. Empty for none.
    void setSheetNote(const QString& note) { note_ = note; }
    const QString& sheetNote() const { return note_; }

    const PrintGrid& grid() const { return *grid_; }

    QSize sheetSize() const override;
    void paintSheet(QPainter& painter) const override;

Q_SIGNALS:
    void printClicked();
    void backClicked();

private:
    QString note_;
    PrintGrid* grid_ = nullptr;
    std::array<QPushButton*, 2> buttons_{};
};

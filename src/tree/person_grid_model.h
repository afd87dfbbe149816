#pragma once

#include "tree/grid_rows.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QImage>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A grid of person fields: rows are fields, columns are persons. Row 0 and column 0 hold the
// header texts and are offered to views as header data, so they stay in place while the
// person cells scroll. Cells are addressed by their grid position (row 0 / column 0 = headers).
// The details tables and the registration table share this class.
class PersonGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int RaisedRole = Qt::UserRole + 10; // text drawn as raised
    static constexpr int kRows = grid_row::kRowCount;
    static constexpr int kColumns = 11;

    explicit PersonGridModel(QObject* parent = nullptr);

    QString text(int row, int column) const;
    // Shows a text that came from the family file (or a header): the cell is not edited.
    void setText(int row, int column, const QString& text);
    // The user's text for a cell: the cell counts as edited while it differs from what was
    // shown before, so a save can write exactly what the user changed.
    void setEditedText(int row, int column, const QString& text);
    bool isEdited(int row, int column) const;
    // Whether any cell holds a text the user changed and that has not been written back.
    bool hasEdits() const;
    // Shows again what was shown before the user's changes.
    void dropEdits();
    QImage picture(int row, int column) const;
    void setPicture(int row, int column, const QImage& picture);
    Qt::Alignment alignment(int row, int column) const;
    void setAlignment(int row, int column, Qt::Alignment alignment);
    QColor background(int row, int column) const;
    void setBackground(int row, int column, const QColor& colour);
    QColor foreground(int row, int column) const;
    void setForeground(int row, int column, const QColor& colour);
    // The text colour of a date cell whose text is no date, readable on the palette's cells.
    static QColor problemColour();
    bool raised(int row, int column) const;
    void setRaised(int row, int column, bool raised);
    // What the cell shows when that is not its text (a choice stored as a number, shown by
    // its name); setText and setEditedText show the text itself again.
    void setDisplayText(int row, int column, const QString& text);
    // A cell whose row does not concern the person in its column (a marriage date of someone
    // who married nobody in) is greyed and cannot be picked; clearPersonColumn enables it.
    void setCellEnabled(int row, int column, bool enabled);
    bool isCellEnabled(int row, int column) const;
    // What the cell's tooltip tells beyond its text (a date's other calendar, an age, why a
    // text is no date); empty for none.
    QString toolTip(int row, int column) const;
    void setToolTip(int row, int column, const QString& text);
    // A tooltip worked out only when first asked for (hovered, read): most cells shown are
    // never hovered. `basis` is all the tooltip is made of; a cell given the same basis again
    // keeps its tooltip and is not told to the views.
    void setDescribedToolTip(int row, int column, const QString& basis,
                             std::function<QString()> describe);

    // Empties every row below the header of a person column, with the tooltips, and removes
    // its photo; its cells are enabled again. The family-tree cell of row 10 stays when
    // `keepFamilyCell` is set (the details tables never clear it).
    void clearPersonColumn(int column, bool keepFamilyCell);

    // Gathers the changes made until the matching endChanges(): each cell that then shows
    // something other than before is told to the views once, and the others not at all, so
    // that emptying a column and filling it again repaints only what differs.
    void beginChanges();
    void endChanges();

    // Grid position of a model index and back.
    static int gridRow(const QModelIndex& index) { return index.row() + 1; }
    static int gridColumn(const QModelIndex& index) { return index.column() + 1; }
    QModelIndex indexAt(int row, int column) const { return index(row - 1, column - 1); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct DescribedToolTip {
        std::function<QString()> describe;
        std::optional<QString> text; // once asked for
    };
    struct Cell {
        QString text;
        QString shown;   // the text last set by setText
        QString display; // shown instead of the text when not null
        QImage picture;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        QColor background;
        QColor foreground;
        bool raised = false;
        QString toolTip; // the text, or the basis of a described one
        // Set for a described tooltip; shared by the copies kept while changes are gathered.
        std::shared_ptr<DescribedToolTip> described;
        bool enabled = true;
    };

    Cell& cell(int row, int column) { return cells_[static_cast<size_t>(row * kColumns + column)]; }
    const Cell& cell(int row, int column) const {
        return cells_[static_cast<size_t>(row * kColumns + column)];
    }
    static bool inGrid(int row, int column) {
        return row >= 0 && row < kRows && column >= 0 && column < kColumns;
    }
    static bool sameLook(const Cell& a, const Cell& b);
    QVariant cellData(const Cell& cell, int role) const;
    static QString toolTipOf(const Cell& cell);
    void changed(int row, int column, int role);

    // Keeps the cell as it was when the outermost beginChanges() began, the first time it
    // changes since: endChanges() compares only those.
    void touch(int row, int column);

    int gathering_ = 0;          // open beginChanges() calls
    std::vector<Cell> before_;   // the cells changed since then, as they were
    std::vector<qint16> keptAt_; // by cell: where before_ keeps it, -1 when it did not change

    std::vector<Cell> cells_;
    // The cells whose text differs from the one shown as loaded: asked before every click.
    int editedCells_ = 0;
};

// Colours the tables use, as 24-bit values.
namespace grid_colours {
inline const QColor kHeaderOrange(255, 128, 0);
inline const QColor kFamilyCellOlive(192, 192, 0);
inline const QColor kRed(255, 0, 0);
inline const QColor kDisabledGrey(212, 208, 200);
} // namespace grid_colours

/*
 * Keeps a fixed grid of kRows by kColumns cells in one flat vector, indexed as row * kColumns +
 * column, and offers it to Qt views with row 0 and column 0 as headers. Every setter writes a cell
 * and reports it through changed(), which turns the grid position into a header or data signal.
 * Between beginChanges() and endChanges(), touch() keeps the first state of each changed cell and
 * changed() stays silent. endChanges() then signals only the cells that look different. A cell
 * counts as edited while its text differs from shown, and editedCells_ counts those cells.
 */
#include "tree/person_grid_model.h"

#include "tree/grid_rows.h"

#include <QGuiApplication>
#include <QPalette>

PersonGridModel::PersonGridModel(QObject* parent)
    : QAbstractTableModel(parent), keptAt_(static_cast<size_t>(kRows * kColumns), -1),
      cells_(static_cast<size_t>(kRows * kColumns)) {
    // A click touches most cells of ten columns: the cells kept are not copied again as
    // the list grows.
    before_.reserve(cells_.size());
}

QString PersonGridModel::text(int row, int column) const {
    return inGrid(row, column) ? cell(row, column).text : QString();
}

void PersonGridModel::touch(int row, int column) {
    if (gathering_ == 0) {
        return;
    }
    // The cell's state before its first change since gathering began is copied once; later changes
    // of the same cell keep that first copy, so endChanges() compares against how it looked
    // before.
    const auto at = static_cast<size_t>(row * kColumns + column);
    if (keptAt_[at] < 0) {
        keptAt_[at] = static_cast<qint16>(before_.size());
        before_.push_back(cells_[at]);
    }
}

void PersonGridModel::changed(int row, int column, int role) {
    if (gathering_ > 0) {
        return; // endChanges() tells what differs
    }
    // The corner cell (0, 0) matches no branch and is never reported; header sections are one less
    // than grid positions.
    if (row == 0 && column > 0) {
        Q_EMIT headerDataChanged(Qt::Horizontal, column - 1, column - 1);
    } else if (column == 0 && row > 0) {
        Q_EMIT headerDataChanged(Qt::Vertical, row - 1, row - 1);
    } else if (row > 0 && column > 0) {
        const QModelIndex at = indexAt(row, column);
        Q_EMIT dataChanged(at, at, {role});
    }
}

void PersonGridModel::setText(int row, int column, const QString& text) {
    if (!inGrid(row, column)) {
        return;
    }
    Cell& target = cell(row, column);
    // If the cell held a user edit, that edit is discarded here, so the count drops by one. After
    // this call text equals shown, so the cell is no longer edited.
    if (target.text != target.shown) {
        --editedCells_; // shown as loaded from now on
    }
    target.shown = text;
    // A cell that showed a display text is reset to show its text, even when the text itself is
    // unchanged. When nothing shows differently, shown is still updated but no signal goes out.
    if (target.text != text || !target.display.isNull()) {
        touch(row, column);
        target.text = text;
        target.display = QString();
        changed(row, column, Qt::DisplayRole);
    }
}

void PersonGridModel::setEditedText(int row, int column, const QString& text) {
    if (!inGrid(row, column)) {
        return;
    }
    Cell& target = cell(row, column);
    if (target.text != text || !target.display.isNull()) {
        const bool wasEdited = target.text != target.shown;
        touch(row, column);
        target.text = text;
        target.display = QString();
        // The count moves by the change in edited state: with shown "A", typing "B" adds one, and
        // typing "A" again takes it away.
        editedCells_ += int(target.text != target.shown) - int(wasEdited);
        changed(row, column, Qt::DisplayRole);
    }
}

void PersonGridModel::setDisplayText(int row, int column, const QString& text) {
    if (inGrid(row, column)) {
        touch(row, column);
        cell(row, column).display = text;
        changed(row, column, Qt::DisplayRole);
    }
}

void PersonGridModel::setCellEnabled(int row, int column, bool enabled) {
    if (inGrid(row, column) && cell(row, column).enabled != enabled) {
        touch(row, column);
        cell(row, column).enabled = enabled;
        changed(row, column, Qt::BackgroundRole);
    }
}

bool PersonGridModel::isCellEnabled(int row, int column) const {
    return inGrid(row, column) && cell(row, column).enabled;
}

bool PersonGridModel::isEdited(int row, int column) const {
    return inGrid(row, column) && cell(row, column).text != cell(row, column).shown;
}

bool PersonGridModel::hasEdits() const {
    return editedCells_ > 0;
}

void PersonGridModel::dropEdits() {
    for (int row = 0; row < kRows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            Cell& edited = cell(row, column);
            if (edited.text != edited.shown) {
                touch(row, column);
                // The display text, if any, is left as it was; only the text returns to shown.
                edited.text = edited.shown;
                changed(row, column, Qt::DisplayRole);
            }
        }
    }
    editedCells_ = 0;
}

QImage PersonGridModel::picture(int row, int column) const {
    return inGrid(row, column) ? cell(row, column).picture : QImage();
}

void PersonGridModel::setPicture(int row, int column, const QImage& picture) {
    // Clearing a picture from a cell that has none is not reported.
    if (inGrid(row, column) && (!picture.isNull() || !cell(row, column).picture.isNull())) {
        touch(row, column);
        cell(row, column).picture = picture;
        changed(row, column, Qt::DecorationRole);
    }
}

Qt::Alignment PersonGridModel::alignment(int row, int column) const {
    return inGrid(row, column) ? cell(row, column).alignment : Qt::Alignment();
}

void PersonGridModel::setAlignment(int row, int column, Qt::Alignment alignment) {
    if (inGrid(row, column) && cell(row, column).alignment != alignment) {
        touch(row, column);
        cell(row, column).alignment = alignment;
        changed(row, column, Qt::TextAlignmentRole);
    }
}

QColor PersonGridModel::background(int row, int column) const {
    return inGrid(row, column) ? cell(row, column).background : QColor();
}

void PersonGridModel::setBackground(int row, int column, const QColor& colour) {
    if (inGrid(row, column) && cell(row, column).background != colour) {
        touch(row, column);
        cell(row, column).background = colour;
        changed(row, column, Qt::BackgroundRole);
    }
}

QColor PersonGridModel::problemColour() {
    // A palette Base colour with lightness below one half counts as a dark theme.
    const bool dark = QGuiApplication::palette().color(QPalette::Base).lightnessF() < 0.5;
    return dark ? QColor(255, 140, 140) : QColor(192, 0, 0);
}

QColor PersonGridModel::foreground(int row, int column) const {
    return inGrid(row, column) ? cell(row, column).foreground : QColor();
}

void PersonGridModel::setForeground(int row, int column, const QColor& colour) {
    if (inGrid(row, column) && cell(row, column).foreground != colour) {
        touch(row, column);
        cell(row, column).foreground = colour;
        changed(row, column, Qt::ForegroundRole);
    }
}

bool PersonGridModel::raised(int row, int column) const {
    return inGrid(row, column) && cell(row, column).raised;
}

void PersonGridModel::setRaised(int row, int column, bool raised) {
    if (inGrid(row, column) && cell(row, column).raised != raised) {
        touch(row, column);
        cell(row, column).raised = raised;
        changed(row, column, RaisedRole);
    }
}

QString PersonGridModel::toolTipOf(const Cell& cell) {
    if (!cell.described) {
        return cell.toolTip;
    }
    // The describer runs on the first request only; its result is cached in the shared object, so
    // copies held in before_ see it too.
    if (!cell.described->text) {
        cell.described->text = cell.described->describe();
    }
    return *cell.described->text;
}

QString PersonGridModel::toolTip(int row, int column) const {
    return inGrid(row, column) ? toolTipOf(cell(row, column)) : QString();
}

void PersonGridModel::setToolTip(int row, int column, const QString& text) {
    if (inGrid(row, column) && (cell(row, column).toolTip != text || cell(row, column).described)) {
        touch(row, column);
        cell(row, column).toolTip = text;
        cell(row, column).described.reset();
        changed(row, column, Qt::ToolTipRole);
    }
}

void PersonGridModel::setDescribedToolTip(int row, int column, const QString& basis,
                                          std::function<QString()> describe) {
    // When the same basis comes again to a cell that already has a describer, the old describer
    // and its cached text are kept.
    if (inGrid(row, column) &&
        (cell(row, column).toolTip != basis || !cell(row, column).described)) {
        touch(row, column);
        cell(row, column).toolTip = basis;
        cell(row, column).described =
            std::make_shared<DescribedToolTip>(DescribedToolTip{std::move(describe), std::nullopt});
        changed(row, column, Qt::ToolTipRole);
    }
}

void PersonGridModel::clearPersonColumn(int column, bool keepFamilyCell) {
    for (int row = 1; row < kRows; ++row) {
        // Row 0 is the column's header and is never cleared.
        if (!(keepFamilyCell && row == grid_row::kFamilyCell)) {
            setText(row, column, QString());
            setToolTip(row, column, QString());
            setCellEnabled(row, column, true);
        }
    }
    setPicture(grid_row::kPhoto, column, QImage());
}

void PersonGridModel::beginChanges() {
    ++gathering_;
}

bool PersonGridModel::sameLook(const Cell& a, const Cell& b) {
    // A picture set again is another picture, even of the same file: it is told.
    const bool samePicture =
        a.picture.isNull() ? b.picture.isNull() : a.picture.cacheKey() == b.picture.cacheKey();
    // For a described tooltip only the basis and the describer's presence are compared, not the
    // text it would give.
    return a.text == b.text && a.display == b.display && samePicture &&
           a.alignment == b.alignment && a.background == b.background &&
           a.foreground == b.foreground && a.raised == b.raised && a.toolTip == b.toolTip &&
           bool(a.described) == bool(b.described) && a.enabled == b.enabled;
}

void PersonGridModel::endChanges() {
    Q_ASSERT(gathering_ > 0);
    // The count is decremented before anything is signalled, so changed() no longer returns early
    // for the header cells told below. Nested calls only close their level.
    if (--gathering_ > 0) {
        return;
    }
    // Column by column, each run of cells below one another that look otherwise is told at
    // once: a view repaints a run as cheaply as a cell.
    const auto differs = [this](int row, int column) {
        const auto at = static_cast<size_t>(row * kColumns + column);
        const qint16 kept = keptAt_[at];
        return kept >= 0 && !sameLook(before_[static_cast<size_t>(kept)], cells_[at]);
    };
    for (int column = 0; column < kColumns; ++column) {
        int runStart = -1;
        // The extra pass at row kRows acts as an end marker, closing a run that reaches the last
        // row.
        for (int row = 0; row <= kRows; ++row) {
            const bool told = row < kRows && differs(row, column);
            // Header cells go one by one through changed() and never start a run; the corner cell
            // is silently dropped there.
            if (told && (row == 0 || column == 0)) {
                changed(row, column, Qt::DisplayRole); // a header
                continue;
            }
            if (told && runStart < 0) {
                runStart = row;
            } else if (!told && runStart >= 0) {
                // No roles named: the views ask again for all they show of the cells.
                Q_EMIT dataChanged(indexAt(runStart, column), indexAt(row - 1, column));
                runStart = -1;
            }
        }
    }
    // Every kept copy is cleared, so the next gathering starts from the cells as they are now.
    for (qint16& kept : keptAt_) {
        kept = -1;
    }
    before_.clear();
}

int PersonGridModel::rowCount(const QModelIndex& parent) const {
    // Row 0 and column 0 are headers, so the model shows one row and one column fewer than the
    // grid holds.
    return parent.isValid() ? 0 : kRows - 1;
}

int PersonGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns - 1;
}

QVariant PersonGridModel::cellData(const Cell& cell, int role) const {
    switch (role) {
    case Qt::DisplayRole:
        return cell.display.isNull() ? cell.text : cell.display;
    case Qt::DecorationRole:
        return cell.picture.isNull() ? QVariant() : QVariant(cell.picture);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(cell.alignment);
    case Qt::BackgroundRole:
        if (cell.background.isValid()) {
            return cell.background;
        }
        // A disabled cell without its own background is painted grey.
        return cell.enabled ? QVariant() : QVariant(grid_colours::kDisabledGrey);
    case Qt::ForegroundRole:
        if (cell.foreground == grid_colours::kRed && !cell.background.isValid()) {
            // The red 255 reads 4:1 on white and less on a dark field: the theme's red.
            return problemColour();
        }
        if (cell.foreground.isValid()) {
            return cell.foreground;
        }
        // The cell colours are all light: their text stays dark also in a dark theme.
        return cell.background.isValid() || !cell.enabled ? QVariant(QColor(Qt::black))
                                                          : QVariant();
    case RaisedRole:
        return cell.raised;
    case Qt::ToolTipRole:
        if (const QString tip = toolTipOf(cell); !tip.isEmpty()) {
            return tip;
        }
        return {};
    default:
        return {};
    }
}

QVariant PersonGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) {
        return {};
    }
    return cellData(cell(gridRow(index), gridColumn(index)), role);
}

QVariant PersonGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // A horizontal section s reads grid cell (0, s + 1), and a vertical one reads (s + 1, 0).
    const int row = orientation == Qt::Horizontal ? 0 : section + 1;
    const int column = orientation == Qt::Horizontal ? section + 1 : 0;
    if (!inGrid(row, column)) {
        return {};
    }
    return cellData(cell(row, column), role);
}

Qt::ItemFlags PersonGridModel::flags(const QModelIndex& index) const {
    const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (!index.isValid() || cell(gridRow(index), gridColumn(index)).enabled) {
        return flags;
    }
    // A disabled cell can neither be used nor picked, but it keeps the rest of its flags.
    return flags & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

#include "ui/details/table_print_panel.h"

#include "tree/grid_rows.h"
#include "tree/selection.h"
#include "ui/details/print_grid.h"
#include "ui/shared/fonts.h"
#include "ui/shared/twips.h"

#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

namespace {
constexpr int kPanelWidth = 20000; // twips
constexpr int kPanelHeight = 15270;
constexpr int kGridLeft = 360;
constexpr int kGridTop = 1380;
const std::array<QRect, 2> kButtons = {QRect(8475, 435, 1080, 735), QRect(9750, 435, 1080, 735)};
constexpr double kColumnScale = 0.8;
constexpr int kVisiblePersons = 5;
constexpr int kGridBorder = 100;
// The note's line in the margin above the grid.
constexpr int kNoteTop = 1080;
constexpr int kNoteHeight = 270;

void place(QWidget* widget, const QRect& twips) {
    widget->setGeometry(twipRect(twips.x(), twips.y(), twips.width(), twips.height()));
}

// The name in the photo folder that `name` stands for, ignoring letter case; none when the
// folder holds no such file.
std::optional<QString> photoFileIn(const QStringList& files, const QString& name) {
    for (const QString& file : files) {
        if (file.compare(name, Qt::CaseInsensitive) == 0) {
            return file;
        }
    }
    return std::nullopt;
}
} // namespace

TablePrintPanel::TablePrintPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Frame_TablePrint"));
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    // Black on white whatever the desktop's theme: this is what goes onto paper.
    white.setColor(QPalette::WindowText, Qt::black);
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::Text, Qt::black);
    setPalette(white);
    setAutoFillBackground(true);
    place(this, QRect(0, 0, kPanelWidth, kPanelHeight));

    grid_ = new PrintGrid(this);
    grid_->move(toPixels(kGridLeft), toPixels(kGridTop));

    const std::array<QString, 2> captions = {QStringLiteral("印　刷"), QStringLiteral("戻　る")};
    for (size_t i = 0; i < buttons_.size(); ++i) {
        auto* button = new QPushButton(captions[i], this);
        button->setObjectName(QStringLiteral("Command_TablePanel_%1").arg(i));
        place(button, kButtons[i]);
        buttons_[i] = button;
    }
    connect(buttons_[0], &QPushButton::clicked, this, &TablePrintPanel::printClicked);
    connect(buttons_[1], &QPushButton::clicked, this, &TablePrintPanel::backClicked);
}

void TablePrintPanel::setGridSizes(const std::array<int, 11>& rowHeights,
                                   const std::array<int, 11>& columnWidths) {
    std::array<int, PrintGrid::kColumns> widths{};
    for (size_t k = 0; k < widths.size(); ++k) {
        widths[k] = static_cast<int>(columnWidths[k] * kColumnScale);
    }
    grid_->setSizes(rowHeights, widths);
    // Rows 0 to 9 and the label column with five persons: the family-tree row and the
    // further spouses lie outside the grid and never print.
    int height = kGridBorder;
    for (int row = 0; row <= grid_row::kDeath; ++row) {
        height += rowHeights[static_cast<size_t>(row)];
    }
    const double width = columnWidths[0] * kColumnScale * (kVisiblePersons + 1) + kGridBorder;
    grid_->resize(toPixels(width), toPixels(height));
}

void TablePrintPanel::fill(const PersonGridModel& table, const QString& photoFolder) {
    grid_->clearPersons();
    PersonGridModel& cells = grid_->cells();
    const QStringList files = photoFolder.isEmpty()
                                  ? QStringList()
                                  : QDir(photoFolder).entryList(QDir::Files | QDir::Hidden);
    for (int column = 1; column < PrintGrid::kColumns; ++column) {
        for (int row = grid_row::kFirstField; row <= grid_row::kLastField; ++row) {
            cells.setText(row, column, table.text(row, column));
        }
        const QString name = cells.text(grid_row::kPhoto, column);
        const auto file = name.isEmpty() ? std::nullopt : photoFileIn(files, name);
        if (!file) {
            continue;
        }
        // A file that is no readable picture prints its name only, like a missing one.
        const QImage picture = loadPhoto(photoFolder, *file);
        if (!picture.isNull()) {
            cells.setPicture(grid_row::kPhoto, column, picture);
            cells.setText(grid_row::kPhoto, column, name);
            cells.setAlignment(grid_row::kPhoto, column, Qt::AlignHCenter | Qt::AlignBottom);
        }
    }
    grid_->update();
}

print_privacy::Counts TablePrintPanel::protect(const PersonGridModel& table,
                                               const family::PrivacyFilter& filter) {
    const print_privacy::Counts counts = print_privacy::protectTable(table, grid_->cells(), filter);
    grid_->update();
    return counts;
}

void TablePrintPanel::setButtonsVisible(bool visible) {
    for (QPushButton* button : buttons_) {
        button->setVisible(visible);
    }
}

QSize TablePrintPanel::sheetSize() const {
    // The grid with the margin it has at the left and top on its other sides as well, cut to
    // what the window shows of the panel.
    const QRect content = grid_->geometry();
    QRect sheet(0, 0, content.right() + 1 + content.left(), content.bottom() + 1 + content.top());
    if (parentWidget() != nullptr) {
        sheet &= parentWidget()->rect().translated(-pos());
    }
    return sheet.size();
}

void TablePrintPanel::paintSheet(QPainter& painter) const {
    painter.fillRect(QRect(QPoint(0, 0), sheetSize()), Qt::white);
    if (!note_.isEmpty()) {
        painter.save();
        painter.setFont(sheet_printer::panelFont(gothicFont(8), 8.25));
        painter.setPen(Qt::black);
        painter.drawText(
            QRect(grid_->x(), toPixels(kNoteTop), grid_->width(), toPixels(kNoteHeight)),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, note_);
        painter.restore();
    }
    painter.save();
    painter.translate(grid_->pos());
    grid_->paintGrid(painter);
    painter.restore();
}

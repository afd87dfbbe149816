/*
 * Shows a person's facts as a read-only table over PersonGridModel. A delegate paints each cell
 * from the model's roles and, when text does not fit, elides it and puts the whole text in the
 * tooltip. The view reorders the fact rows visually once a model is set, shows the model's
 * top-left text in a corner label, and sizes rows and columns from twip layouts, growing them for
 * the font and recording that growth for growthUpToRow.
 */
#include "ui/shared/person_grid_view.h"

#include "tree/person_grid_model.h"
#include "ui/shared/fonts.h"
#include "ui/shared/twips.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

namespace {

// Draws pictures scaled into their cell above the text, and raised cells with a bevel.
class PersonCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints in layers, text last so the selection tint never covers it. The picture keeps a
    // 2-pixel margin and one text line free below: a 100×80 cell with a 14-pixel font leaves
    // 96×62, so a 200×100 picture is drawn 96×48, centred at the top.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QVariant background = index.data(Qt::BackgroundRole);
        if (background.isValid()) {
            painter->fillRect(option.rect, background.value<QColor>());
        }
        const QImage picture = index.data(Qt::DecorationRole).value<QImage>();
        if (!picture.isNull()) {
            const QRect area = option.rect.adjusted(2, 2, -2, -option.fontMetrics.height() - 2);
            const QSize size = picture.size().scaled(area.size(), Qt::KeepAspectRatio);
            const QRect target(area.left() + (area.width() - size.width()) / 2, area.top(),
                               size.width(), size.height());
            painter->drawImage(target, picture);
        }
        // Light top and left edges over dark bottom and right ones make the cell look raised.
        if (index.data(PersonGridModel::RaisedRole).toBool()) {
            const QRect r = option.rect.adjusted(1, 1, -2, -2);
            painter->setPen(QColor(255, 255, 220));
            painter->drawLine(r.topLeft(), r.topRight());
            painter->drawLine(r.topLeft(), r.bottomLeft());
            painter->setPen(QColor(96, 96, 0));
            painter->drawLine(r.bottomLeft(), r.bottomRight());
            painter->drawLine(r.topRight(), r.bottomRight());
        }
        if (option.state & QStyle::State_Selected) {
            painter->fillRect(option.rect, QColor(0, 120, 215, 40));
        }
        const QVariant alignment = index.data(Qt::TextAlignmentRole);
        const Qt::Alignment align = alignment.isValid() ? alignment.value<Qt::Alignment>()
                                                        : Qt::AlignLeft | Qt::AlignVCenter;
        const QVariant foreground = index.data(Qt::ForegroundRole);
        painter->save();
        painter->setPen(foreground.isValid() ? foreground.value<QColor>()
                                             : option.palette.color(QPalette::Text));
        painter->setFont(option.font);
        const QRect area = textArea(option.rect);
        const QString text = index.data(Qt::DisplayRole).toString();
        // Drawn wrapped only when all of it fits; elided() supplies its own line breaks, so the
        // word-wrap flag is left off.
        if (fits(option.fontMetrics, area, align, text)) {
            painter->drawText(area, static_cast<int>(align) | Qt::TextWordWrap, text);
        } else {
            // As many lines as the cell holds, the last one ending in "…"; the tooltip has
            // the whole text.
            painter->drawText(area, static_cast<int>(align),
                              elided(option.fontMetrics, area, text));
        }
        painter->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() == QEvent::ToolTip) {
            const QString text = index.data(Qt::DisplayRole).toString();
            const QVariant alignment = index.data(Qt::TextAlignmentRole);
            const Qt::Alignment align = alignment.isValid() ? alignment.value<Qt::Alignment>()
                                                            : Qt::AlignLeft | Qt::AlignVCenter;
            if (!fits(option.fontMetrics, textArea(option.rect), align, text)) {
                // The cell's own tooltip (a date's age and other calendar, why it is no
                // date) stays with the whole text.
                QToolTip::showText(event->globalPos(),
                                   wholeText(text, index.data(Qt::ToolTipRole).toString()), view);
                return true;
            }
            // A text that fits hides any whole-text tooltip still showing; the base class then
            // shows the cell's own tooltip, if any.
            QToolTip::hideText();
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    // Shared by painting and the tooltip test, so both judge a cell's fit alike.
    static QRect textArea(const QRect& cell) { return cell.adjusted(3, 1, -3, -1); }

    // What an elided cell's tooltip tells: its whole text, then the cell's own tooltip, which
    // may begin with the text already ("1970/3/12（昭和45年）").
    static QString wholeText(const QString& text, const QString& toolTip) {
        if (toolTip.isEmpty()) {
            return text;
        }
        // Trimmed so padding does not stop the match; an empty text matches every tooltip, which
        // is then returned alone.
        if (toolTip.startsWith(text.trimmed())) {
            return toolTip;
        }
        return text + QLatin1Char('\n') + toolTip;
    }

    static bool fits(const QFontMetrics& metrics, const QRect& area, Qt::Alignment align,
                     const QString& text) {
        // Width is checked too because wrapping cannot always make text narrow enough, as with one
        // long unbroken word.
        const QRect needed =
            metrics.boundingRect(area, static_cast<int>(align) | Qt::TextWordWrap, text);
        return needed.height() <= area.height() && needed.width() <= area.width();
    }

    // The text wrapped into the lines `area` holds, the last shown line elided.
    static QString elided(const QFontMetrics& metrics, const QRect& area, const QString& text) {
        // At least one line: an area 40 pixels high with 15-pixel spacing holds 2, so one full
        // line is taken and the rest is elided onto the second.
        const int lines = std::max(1, area.height() / std::max(1, metrics.lineSpacing()));
        QStringList shown;
        QString rest = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        while (!rest.isEmpty() && shown.size() < lines - 1) {
            // The longest start of the rest that fits the width, up to its line break.
            qsizetype length = rest.indexOf(QLatin1Char('\n'));
            length = length < 0 ? rest.size() : length;
            // Stopping at length 1 lets a character too wide for the cell still take a line of its
            // own.
            while (length > 1 && metrics.horizontalAdvance(rest.left(length)) > area.width()) {
                --length;
            }
            shown.append(rest.left(length));
            rest = rest.mid(length);
            if (rest.startsWith(QLatin1Char('\n'))) {
                rest = rest.mid(1);
            }
        }
        if (!rest.isEmpty()) {
            // Remaining breaks become spaces so the last line is one run ending in the ellipsis.
            shown.append(metrics.elidedText(rest.replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                            Qt::ElideRight, area.width()));
        }
        return shown.join(QLatin1Char('\n'));
    }
};

} // namespace

// Fixed resize modes on both headers leave applySizes as the only source of row and column sizes;
// cells open no editor on click or key.
PersonGridView::PersonGridView(QWidget* parent) : QTableView(parent) {
    setFont(gothicFont(9));
    setItemDelegate(new PersonCellDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(true);
    // Arrow keys move between the cells; Tab leaves the table for the next control.
    setTabKeyNavigation(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    const QString headerStyle =
        QStringLiteral("QHeaderView::section { background-color: rgb(255,128,0); color: black;"
                       " border: 1px solid rgb(200,100,0); padding-left: 2px; }");
    horizontalHeader()->setStyleSheet(headerStyle);
    verticalHeader()->setStyleSheet(headerStyle);
    // The built-in corner button gives way to corner_, a label that applySizes places over the
    // header corner and updateCorner fills.
    setCornerButtonEnabled(false);
    corner_ = new QLabel(this);
    corner_->setObjectName(QStringLiteral("cornerLabel"));
    corner_->setStyleSheet(QStringLiteral(
        "background-color: rgb(255,128,0); color: black; border: 1px solid rgb(200,100,0);"));
}

void PersonGridView::setGridModel(PersonGridModel* model) {
    grid_ = model;
    setModel(model);
    // The person's facts are shown right below the family-tree cell, before the lineage code
    // and the spouse links, which only the program reads: where a table's height ends, the
    // facts are what comes into view first. The model keeps its rows; only the view orders.
    for (int fact = grid_row::kFirstFact; fact <= grid_row::kLastFact; ++fact) {
        // Grid row n is model row n-1, so the first fact moves to visual index kFamilyCell, right
        // after the family cell's row, and each later fact follows it; visualIndex is looked up
        // each time as earlier moves shift positions.
        verticalHeader()->moveSection(verticalHeader()->visualIndex(fact - 1),
                                      grid_row::kFamilyCell + fact - grid_row::kFirstFact);
    }
    connect(model, &QAbstractItemModel::headerDataChanged, this, &PersonGridView::updateCorner);
    updateCorner();
}

void PersonGridView::updateCorner() {
    if (grid_ != nullptr) {
        corner_->setText(grid_->text(0, 0));
    }
}

void PersonGridView::applySizes(const grid_row::RowHeights& rowHeights,
                                const std::array<int, 11>& columnWidths) {
    // The layout's sizes, grown where the font the desktop chose needs more room: one line
    // of text in every row, the longest line of a label in the label column.
    const QFontMetrics metrics(font());
    // Line spacing plus 4 pixels is the least height for any row or the header.
    const int oneLine = metrics.lineSpacing() + 4;
    int widestLabel = 0;
    if (grid_ != nullptr) {
        for (int row = 0; row < PersonGridModel::kRows; ++row) {
            const QString label = grid_->text(row, 0);
            for (const QString& line : label.split(QLatin1Char('\n'))) {
                // Leading full-width spaces indent the label and take room too.
                widestLabel =
                    std::max(widestLabel, metrics.horizontalAdvance(QString(line).remove(u'\r')));
            }
        }
    }
    const std::array<int, 2> headerTwips = {rowHeights[0], columnWidths[0]};
    const int headerHeight = std::max(toPixels(rowHeights[0]), oneLine);
    // The label column becomes at least 12 pixels wider than its widest label line, never narrower
    // than designed.
    const int headerWidth = std::max(toPixels(columnWidths[0]), widestLabel + 12);
    // Only the label column can grow in width, as other columns take their design widths;
    // rowGrowth_[0] holds the header's extra height.
    growth_ = QSize(headerWidth - toPixels(headerTwips[1]), 0);
    rowGrowth_.fill(0);
    rowGrowth_[0] = headerHeight - toPixels(headerTwips[0]);
    horizontalHeader()->setFixedHeight(headerHeight);
    verticalHeader()->setFixedWidth(headerWidth);
    // Index 0 of each layout array is the header, so layout column or row n is view column or row
    // n-1.
    for (int column = 1; column < static_cast<int>(columnWidths.size()); ++column) {
        setColumnWidth(column - 1, toPixels(columnWidths[static_cast<size_t>(column)]));
    }
    for (int row = 1; row < static_cast<int>(rowHeights.size()); ++row) {
        const int height = toPixels(rowHeights[static_cast<size_t>(row)]);
        setRowHeight(row - 1, std::max(height, oneLine));
        // A 12-pixel design height with 14-pixel line spacing makes the row 18 pixels, recording a
        // growth of 6.
        rowGrowth_[static_cast<size_t>(row)] = rowHeight(row - 1) - height;
    }
    corner_->setGeometry(frameWidth(), frameWidth(), headerWidth, headerHeight);
    corner_->raise();
}

// Sums the growth of the header and rows up to lastRow, skipping indices past the end: growths 2,
// 0 and 6 with lastRow 2 give 8.
QSize PersonGridView::growthUpToRow(int lastRow) const {
    int height = 0;
    for (int row = 0; row <= lastRow && row < static_cast<int>(rowGrowth_.size()); ++row) {
        height += rowGrowth_[static_cast<size_t>(row)];
    }
    return {growth_.width(), height};
}

int PersonGridView::factRowsHeight() const {
    int height = 0;
    for (int fact = grid_row::kFirstFact; fact <= grid_row::kLastFact; ++fact) {
        height += rowHeight(fact - 1);
    }
    return height;
}

int PersonGridView::heightShowingRows(int lastRow) const {
    // Counts the horizontal scroll bar whether or not it shows, and sums rows in model order;
    // lastRow 0 gives frame and header only.
    int height = 2 * frameWidth() + horizontalHeader()->height() +
                 horizontalScrollBar()->sizeHint().height();
    for (int row = 1; row <= lastRow; ++row) {
        height += rowHeight(row - 1);
    }
    return height;
}

void PersonGridView::keyPressEvent(QKeyEvent* event) {
    // Enter on a current cell becomes cellKeyed instead of reaching QTableView; other keys, or no
    // current cell, get the table's own handling.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        currentIndex().isValid()) {
        Q_EMIT cellKeyed(currentIndex());
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

#include "ui/shared/person_grid_view.h"

#include "tree/person_grid_model.h"
#include "ui/shared/fonts.h"
#include "ui/shared/twips.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// Draws pictures scaled into their cell above the text, and raised cells with a bevel.
class PersonCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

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
        painter->drawText(option.rect.adjusted(3, 1, -3, -1),
                          static_cast<int>(align) | Qt::TextWordWrap,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }
};

} // namespace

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
    setCornerButtonEnabled(false);
    corner_ = new QLabel(this);
    corner_->setObjectName(QStringLiteral("cornerLabel"));
    corner_->setStyleSheet(QStringLiteral(
        "background-color: rgb(255,128,0); color: black; border: 1px solid rgb(200,100,0);"));
}

void PersonGridView::setGridModel(PersonGridModel* model) {
    grid_ = model;
    setModel(model);
    connect(model, &QAbstractItemModel::headerDataChanged, this, &PersonGridView::updateCorner);
    updateCorner();
}

void PersonGridView::updateCorner() {
    if (grid_ != nullptr) {
        corner_->setText(grid_->text(0, 0));
    }
}

void PersonGridView::applySizes(const std::array<int, 30>& rowHeights,
                                const std::array<int, 11>& columnWidths) {
    const int headerHeight = toPixels(rowHeights[0]);
    const int headerWidth = toPixels(columnWidths[0]);
    horizontalHeader()->setFixedHeight(headerHeight);
    verticalHeader()->setFixedWidth(headerWidth);
    for (int column = 1; column < static_cast<int>(columnWidths.size()); ++column) {
        setColumnWidth(column - 1, toPixels(columnWidths[static_cast<size_t>(column)]));
    }
    for (int row = 1; row < static_cast<int>(rowHeights.size()); ++row) {
        setRowHeight(row - 1, toPixels(rowHeights[static_cast<size_t>(row)]));
    }
    corner_->setGeometry(frameWidth(), frameWidth(), headerWidth, headerHeight);
    corner_->raise();
}

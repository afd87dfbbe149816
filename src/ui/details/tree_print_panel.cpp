#include "ui/details/tree_print_panel.h"

#include "ui/shared/fonts.h"
#include "ui/shared/twips.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>

namespace {
constexpr int kPanelWidth = 11235; // twips
constexpr int kPanelHeight = 14805;
const QRect kTitle(2655, 390, 5775, 390);
const QRect kArea(360, 1065, 10890, 14000);
constexpr int kTreeWidth = 20996;
constexpr int kTreeHeight = 25005;
const QRect kHorizontalBar(360, 750, 10575, 270);
const QRect kNote(360, 780, 10185, 270);
const QRect kVerticalBar(10545, 15, 285, 10005);
const std::array<QRect, 2> kButtons = {QRect(8010, 225, 1095, 720), QRect(9225, 210, 1095, 720)};
constexpr int kScrollStep = 100;

void place(QWidget* widget, const QRect& twips) {
    widget->setGeometry(twipRect(twips.x(), twips.y(), twips.width(), twips.height()));
}

// The print tree itself: larger than the print area, which clips it.
class OutlineView : public QWidget {
public:
    OutlineView(const TreeOutline& outline, QWidget* parent) : QWidget(parent), outline_(outline) {
        setObjectName(QStringLiteral("tvTreeView_Pri"));
        setAccessibleName(QStringLiteral("印刷する系図"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
        outline_.paint(painter, event->rect());
    }

private:
    const TreeOutline& outline_;
};

void makeWhite(QWidget* widget) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    // Black on white whatever the desktop's theme: this is what goes onto paper.
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}
} // namespace

TreePrintPanel::TreePrintPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Frame_TreePrint"));
    // The system window colour, white, so the sheet is white around the tree as well.
    makeWhite(this);
    place(this, QRect(0, 0, kPanelWidth, kPanelHeight));

    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("Label_PrintTitle"));
    title_->setFont(sheet_printer::panelFont(gothicFont(14, true), 14.25));
    place(title_, kTitle);

    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("Picture_Print"));
    makeWhite(area_);
    place(area_, kArea);
    treeView_ = new OutlineView(outline_, area_);
    place(treeView_, QRect(0, 0, kTreeWidth, kTreeHeight));

    horizontal_ = new QScrollBar(Qt::Horizontal, this);
    horizontal_->setObjectName(QStringLiteral("HScroll_Print"));
    horizontal_->setAccessibleName(QStringLiteral("系図の横位置"));
    place(horizontal_, kHorizontalBar);
    vertical_ = new QScrollBar(Qt::Vertical, this);
    vertical_->setObjectName(QStringLiteral("VScroll_Print"));
    vertical_->setAccessibleName(QStringLiteral("系図の縦位置"));
    place(vertical_, kVerticalBar);
    for (QScrollBar* bar : {horizontal_, vertical_}) {
        bar->setRange(0, kScrollRange);
        bar->setSingleStep(kScrollStep);
        bar->setPageStep(kScrollStep);
        connect(bar, &QScrollBar::valueChanged, this, &TreePrintPanel::scrolled);
    }

    const std::array<QString, 2> captions = {QStringLiteral("印　刷"), QStringLiteral("戻　る")};
    for (size_t i = 0; i < buttons_.size(); ++i) {
        auto* button = new QPushButton(captions[i], this);
        button->setObjectName(QStringLiteral("Command_TreePanel_%1").arg(i));
        place(button, kButtons[i]);
        buttons_[i] = button;
    }
    connect(buttons_[0], &QPushButton::clicked, this, &TreePrintPanel::printClicked);
    connect(buttons_[1], &QPushButton::clicked, this, &TreePrintPanel::backClicked);
}

void TreePrintPanel::showTree(const LineageTreeModel& model, const ProgressStep& progress) {
    outline_.layOut(model, sheet_printer::panelFont(minchoFont(12), 12), progress);
    // A family larger than the design's view grows the view, and the bars reach all of it.
    const QSize extent = outline_.extent();
    treeView_->resize(std::max(toPixels(kTreeWidth), extent.width()),
                      std::max(toPixels(kTreeHeight), extent.height()));
    horizontal_->setMaximum(std::max(kScrollRange, toTwips(extent.width()) - kArea.width()));
    vertical_->setMaximum(std::max(kScrollRange, toTwips(extent.height()) - kArea.height()));
    horizontal_->setValue(0);
    vertical_->setValue(0);
    treeView_->move(0, 0);
    treeView_->update();
}

void TreePrintPanel::scrolled() {
    treeView_->move(-toPixels(horizontal_->value()), -toPixels(vertical_->value()));
}

void TreePrintPanel::setTitle(const QString& title) {
    title_->setText(title);
}

QString TreePrintPanel::title() const {
    return title_->text();
}

void TreePrintPanel::setControlsVisible(bool visible) {
    for (QWidget* control :
         {static_cast<QWidget*>(horizontal_), static_cast<QWidget*>(vertical_),
          static_cast<QWidget*>(buttons_[0]), static_cast<QWidget*>(buttons_[1])}) {
        control->setVisible(visible);
    }
}

QSize TreePrintPanel::sheetSize() const {
    // What the window shows of the panel: a window smaller than the panel cuts it.
    QRect shown = rect();
    if (parentWidget() != nullptr) {
        shown &= parentWidget()->rect().translated(-pos());
    }
    return shown.size();
}

void TreePrintPanel::paintSheet(QPainter& painter) const {
    const QRect sheet(QPoint(0, 0), sheetSize());
    painter.fillRect(sheet, Qt::white);
    painter.save();
    painter.setFont(title_->font());
    painter.setPen(Qt::black);
    painter.drawText(title_->geometry(), static_cast<int>(title_->alignment()), title_->text());
    if (!note_.isEmpty()) {
        painter.setFont(sheet_printer::panelFont(gothicFont(8), 8.25));
        painter.drawText(twipRect(kNote.x(), kNote.y(), kNote.width(), kNote.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, note_);
    }
    painter.restore();

    // Only the part of the print area on the sheet is drawn: clipping hides a line from the
    // paper, but a PDF keeps its text, and a search there would find persons not printed.
    const QRect shown = area_->geometry() & sheet;
    painter.save();
    painter.setClipRect(shown, Qt::IntersectClip);
    const QPoint origin = area_->pos() + treeView_->pos();
    painter.translate(origin);
    // The part of the tree on the sheet, in the tree's own coordinates.
    outline_.paint(painter, shown.translated(-origin));
    painter.restore();
}

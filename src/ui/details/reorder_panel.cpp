#include "ui/details/reorder_panel.h"
#include "ui/shared/accessible.h"
#include "ui/shared/theme_text.h"

#include "ui/shared/fonts.h"
#include "ui/shared/panel_chrome.h"
#include "ui/shared/twips.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>
#include <array>

namespace {

constexpr int kColumns = 5;
// Child numbers have two digits, so no parent has more than 99 children.
constexpr int kMaxRows = 99;
// The list shows its header and this many rows; it scrolls for the rest.
constexpr int kVisibleRows = 14;
constexpr int kRowTwips = 300;
constexpr int kMargin = 330; // between the panel's edge and its controls

constexpr std::array<int, kColumns> kColumnTwips = {1300, 1300, 2800, 2800, 100};
constexpr std::array<const char*, 4> kHeaderTexts = {"現在の氏名順", "新しい氏名順", "現整理番号",
                                                     "新整理番号"};
constexpr std::array<const char*, 3> kButtonTexts = {"クリアー", "キャンセル", "実　行"};

// The reorder list: header plus rows of fixed size, read only, one cell selected at a time.
QTableWidget* makeList(QWidget* parent) {
    auto* list = new QTableWidget(ReorderPanel::kDefaultRows, kColumns, parent);
    list->setObjectName(QStringLiteral("MSFlexGrid2"));
    accessible::describe(list, QStringLiteral("並び換えの表"),
                         QStringLiteral("現在の氏名を新しい順にダブルクリックします"));
    list->setTabKeyNavigation(false);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectItems);
    list->setWordWrap(false);
    list->verticalHeader()->hide();
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list always holds more rows than it shows, so the bar is always there and the
    // width below can count on it.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    for (int column = 0; column < kColumns; ++column) {
        const QString text = column < 4
                                 ? QString::fromUtf8(kHeaderTexts[static_cast<std::size_t>(column)])
                                 : QString();
        list->setHorizontalHeaderItem(column, new QTableWidgetItem(text));
    }

    QHeaderView* header = list->horizontalHeader();
    header->setFont(gothicFont(9));
    // Column 4 is only 100 twips wide; without this the style's minimum would widen it.
    header->setMinimumSectionSize(1);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    header->setSectionsClickable(false); // a header click must not select a whole column
    header->setHighlightSections(false);
    header->setFixedHeight(toPixels(kRowTwips));
    for (int column = 0; column < kColumns; ++column) {
        header->resizeSection(column, toPixels(kColumnTwips[static_cast<std::size_t>(column)]));
    }

    QHeaderView* rows = list->verticalHeader();
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(toPixels(kRowTwips));
    return list;
}

} // namespace

ReorderPanel::ReorderPanel(QWidget* parent) : QFrame(parent) {
    panel_chrome::makeFloating(this, "Frame_Narabi");

    list_ = makeList(this);
    // The list's outer size follows from its columns and rows (the twip numbers), plus
    // its frame and scroll bar, whose sizes the style decides.
    int listWidth =
        2 * list_->frameWidth() + list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr,
                                                              list_->verticalScrollBar());
    for (int twips : kColumnTwips) {
        listWidth += toPixels(twips);
    }
    const int listHeight = (kVisibleRows + 1) * toPixels(kRowTwips) + 2 * list_->frameWidth();
    const int listTop = toPixels(1400);
    list_->setGeometry(toPixels(kMargin), listTop, listWidth, listHeight);
    connect(list_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int column) { Q_EMIT cellDoubleClicked(row + 1, column); });

    // The panel is as wide as the list needs, with the same margin on both sides.
    const int widthTwips = toTwips(toPixels(kMargin) * 2 + listWidth);
    titleImage_ =
        panel_chrome::addTitleStrip(this, "Image_Narabi_Title", QStringLiteral("並び換え"),
                                    twipRect(60, 60, widthTwips - 600, 420));
    QToolButton* help = panel_chrome::addHelpIcon(this, "Image_Narabi_Help",
                                                  twipRect(widthTwips - 480, 60, 420, 420));
    connect(help, &QToolButton::clicked, this, &ReorderPanel::helpRequested);

    QLabel* heading =
        panel_chrome::addLabel(this, "Label_Narabi_0", QStringLiteral("ツリーノードの並び換え"),
                               twipRect(kMargin, 600, widthTwips - 2 * kMargin, 360));
    heading->setFont(gothicFont(11, true));
    QLabel* hint = panel_chrome::addLabel(this, "Label_Narabi_1",
                                          QStringLiteral("現在の氏名を順にダブルクリックする"),
                                          twipRect(kMargin, 1000, widthTwips - 2 * kMargin, 330));
    theme_text::follow(hint, theme_text::kHintOnLight, theme_text::kHintOnDark);

    // "クリアー" belongs to the list and stands at its left; the two that close the panel
    // stand together at the right.
    const int buttonTop = toTwips(listTop + listHeight) + 400;
    const std::array<int, 3> buttonLefts = {kMargin, widthTwips - kMargin - 3900,
                                            widthTwips - kMargin - 1800};
    const std::array<void (ReorderPanel::*)(), 3> reports = {
        &ReorderPanel::clearClicked, &ReorderPanel::cancelClicked, &ReorderPanel::executeClicked};
    for (int index = 0; index < static_cast<int>(kButtonTexts.size()); ++index) {
        const auto at = static_cast<std::size_t>(index);
        auto* button = new QPushButton(QString::fromUtf8(kButtonTexts[at]), this);
        button->setObjectName(QStringLiteral("Command_Narabi_%1").arg(index));
        button->setGeometry(twipRect(buttonLefts[at], buttonTop, 1800, 500));
        connect(button, &QPushButton::clicked, this, reports[at]);
    }

    // Beside "クリアー": fills the new order from the birth dates, for the user to check
    // before "実　行".
    auto* byBirth = new QPushButton(QStringLiteral("生年月日順"), this);
    byBirth->setObjectName(QStringLiteral("Command_BirthOrder"));
    byBirth->setToolTip(QStringLiteral("新しい順を生年月日の順にする（生年月日のない人はその"
                                       "ままの位置）"));
    byBirth->setGeometry(twipRect(kMargin + 1800 + 120, buttonTop, 1800, 500));
    connect(byBirth, &QPushButton::clicked, this, &ReorderPanel::birthOrderClicked);

    setFixedSize(toPixels(widthTwips), toPixels(buttonTop + 500 + 400));
}

QString ReorderPanel::cell(int row, int column) const {
    if (column < 0 || column >= kColumns || row < 0 || row > list_->rowCount()) {
        return {};
    }
    const QTableWidgetItem* item =
        row == 0 ? list_->horizontalHeaderItem(column) : list_->item(row - 1, column);
    return item != nullptr ? item->text() : QString();
}

void ReorderPanel::setCell(int row, int column, const QString& text) {
    if (column < 0 || column >= kColumns || row < 0 || row > list_->rowCount()) {
        return;
    }
    if (row == 0) {
        QTableWidgetItem* header = list_->horizontalHeaderItem(column);
        header->setText(text);
        // Column 4 is too narrow to show the count in full; a pointer resting on it does.
        if (column == 4) {
            header->setToolTip(text);
        }
        return;
    }
    QTableWidgetItem* item = list_->item(row - 1, column);
    if (item == nullptr) {
        item = new QTableWidgetItem;
        // Shown and selectable, never edited in place.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        list_->setItem(row - 1, column, item);
    }
    item->setText(text);
}

void ReorderPanel::ensureRows(int rows) {
    // Only grows: the rows below a smaller group stay, empty, as in the fixed-size list.
    const int wanted = std::min(rows, kMaxRows);
    if (wanted > list_->rowCount()) {
        list_->setRowCount(wanted);
    }
}

int ReorderPanel::rowCount() const {
    return list_->rowCount();
}

void ReorderPanel::setCountText(const QString& text) {
    setCell(0, 4, text);
}

QString ReorderPanel::countText() const {
    return cell(0, 4);
}

QWidget* ReorderPanel::titleImage() const {
    return titleImage_;
}

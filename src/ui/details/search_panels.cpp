#include "ui/details/search_panels.h"

#include "ui/shared/fonts.h"
#include "ui/shared/panel_chrome.h"
#include "ui/shared/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <array>

namespace {

// One button of a panel's button group; it reports its index in the group.
template <typename Panel>
QPushButton* addButton(Panel* panel, const QString& name, int index, const QString& text,
                       const QRect& where) {
    auto* button = new QPushButton(text, panel);
    button->setObjectName(name);
    button->setGeometry(where);
    QObject::connect(button, &QPushButton::clicked, panel,
                     [panel, index] { Q_EMIT panel->buttonClicked(index); });
    return button;
}

} // namespace

SearchChooser::SearchChooser(QWidget* parent) : QFrame(parent) {
    panel_chrome::makeFloating(this, "Frame_Kensaku_Sentaku");
    panel_chrome::addTitleStrip(this, "Image_Sentaku_Title", QStringLiteral("検索方法の選択"),
                                twipRect(60, 60, 3600, 420));
    // The chooser's caption, for a window manager or an accessibility tool that reads it.
    setWindowTitle(QStringLiteral("検索方法の選択"));
    QToolButton* help =
        panel_chrome::addHelpIcon(this, "Image_Sentaku_Help", twipRect(3720, 60, 420, 420));
    connect(help, &QToolButton::clicked, this, &SearchChooser::helpRequested);

    // The two ways to search stand together; "キャンセル" a little apart below them.
    const std::array<const char*, 3> texts = {"文字列から検索", "画像から検索", "キャンセル"};
    const std::array<int, 3> tops = {720, 1260, 1920};
    for (int index = 0; index < 3; ++index) {
        const auto at = static_cast<std::size_t>(index);
        addButton(this, QStringLiteral("Command_Sentaku_%1").arg(index), index,
                  QString::fromUtf8(texts[at]), twipRect(600, tops[at], 3000, 450));
    }
    setFixedSize(toPixels(4200), toPixels(2640));
}

SearchPanel::SearchPanel(QWidget* parent) : QFrame(parent) {
    panel_chrome::makeFloating(this, "Frame_Kensaku");
    titleImage_ = panel_chrome::addTitleStrip(this, "Image_Kensaku_Title", QStringLiteral("検索"),
                                              twipRect(60, 60, 8400, 420));
    QToolButton* help =
        panel_chrome::addHelpIcon(this, "Image_Kensaku_Help", twipRect(8520, 60, 420, 420));
    connect(help, &QToolButton::clicked, this, &SearchPanel::helpRequested);

    queryBox_ = new QLineEdit(this);
    queryBox_->setObjectName(QStringLiteral("Text_Kensaku"));
    queryBox_->setGeometry(twipRect(330, 660, 4950, 420));
    // Enter in the box searches, as the "検索" button does.
    connect(queryBox_, &QLineEdit::returnPressed, this, [this] { Q_EMIT buttonClicked(Search); });

    addButton(this, QStringLiteral("Command_Kensaku_0"), Search, QStringLiteral("検索"),
              twipRect(5460, 630, 1500, 480));
    addButton(this, QStringLiteral("Command_Kensaku_1"), Back, QStringLiteral("戻る"),
              twipRect(7140, 630, 1500, 480));

    resultList_ = new QListWidget(this);
    resultList_->setObjectName(QStringLiteral("List_Kensaku"));
    resultList_->setFont(gothicFont());
    resultList_->setGeometry(twipRect(330, 1290, 8310, 5340));
    // A line ends in "$" and the lineage code, which the user needs to see: never elide or
    // wrap a line; a long one scrolls sideways instead.
    resultList_->setTextElideMode(Qt::ElideNone);
    resultList_->setWordWrap(false);
    resultList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    resultList_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(resultList_, &QListWidget::itemClicked, this,
            [this](const QListWidgetItem* item) { Q_EMIT resultClicked(item->text()); });

    setFixedSize(toPixels(8970), toPixels(6960));
}

QString SearchPanel::query() const {
    return queryBox_->text();
}

void SearchPanel::setQuery(const QString& text) {
    queryBox_->setText(text);
}

QStringList SearchPanel::results() const {
    QStringList lines;
    lines.reserve(resultList_->count());
    for (int row = 0; row < resultList_->count(); ++row) {
        lines.append(resultList_->item(row)->text());
    }
    return lines;
}

void SearchPanel::setResults(const QStringList& lines) {
    resultList_->clear();
    resultList_->addItems(lines);
}

QLineEdit* SearchPanel::queryBox() const {
    return queryBox_;
}

QListWidget* SearchPanel::resultList() const {
    return resultList_;
}

QWidget* SearchPanel::titleImage() const {
    return titleImage_;
}

/*
 * Builds the two floating search frames at fixed twip positions and turns their widgets' events
 * into signals for a controller. SearchChooser offers the two ways to search and cancel.
 * SearchPanel holds the query box, the buttons, the result list and the count label. Each result
 * item keeps its display line as text and its lineage code under Qt::UserRole, so a click or Enter
 * emits resultClicked with the code, not with the shown line. The child widgets are parented to
 * their frames, which own them.
 */
#include "ui/details/search_panels.h"
#include "ui/shared/accessible.h"

#include "ui/shared/fonts.h"
#include "ui/shared/key_handler.h"
#include "ui/shared/panel_chrome.h"
#include "ui/shared/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>

namespace {

// Creates a button owned by panel at a fixed geometry; the object name is what focusFirstChoice
// looks the first button up by.
QPushButton* addButton(QWidget* panel, const char* name, const QString& text, const QRect& where) {
    auto* button = new QPushButton(text, panel);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(where);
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
    connect(addButton(this, "Command_Sentaku_0", QStringLiteral("文字列から検索"),
                      twipRect(600, 720, 3000, 450)),
            &QPushButton::clicked, this, &SearchChooser::byTextClicked);
    connect(addButton(this, "Command_Sentaku_1", QStringLiteral("画像から検索"),
                      twipRect(600, 1260, 3000, 450)),
            &QPushButton::clicked, this, &SearchChooser::byPhotoClicked);
    connect(addButton(this, "Command_Sentaku_2", QStringLiteral("キャンセル"),
                      twipRect(600, 1920, 3000, 450)),
            &QPushButton::clicked, this, &SearchChooser::cancelClicked);
    // 4200 by 2640 twips holds the help icon, whose right edge is at 3720 + 420 = 4140, and the
    // cancel button, whose bottom is at 1920 + 450 = 2370.
    setFixedSize(toPixels(4200), toPixels(2640));
}

void SearchChooser::focusFirstChoice() {
    // findChild returns null when no button has this name, so the name must match the one given in
    // the constructor.
    findChild<QPushButton*>(QStringLiteral("Command_Sentaku_0"))->setFocus(Qt::OtherFocusReason);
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
    accessible::name(queryBox_, QStringLiteral("検索する文字列"));
    queryBox_->setGeometry(twipRect(330, 660, 4950, 420));
    // Enter in the box searches, as the "検索" button does; typing searches too, a moment
    // after the last key.
    connect(queryBox_, &QLineEdit::returnPressed, this, &SearchPanel::searchClicked);
    // textEdited fires only for the user's edits, not for setText, so setQuery clearing the box
    // schedules no search.
    connect(queryBox_, &QLineEdit::textEdited, this, &SearchPanel::queryEdited);

    connect(addButton(this, "Command_Kensaku_0", QStringLiteral("検索"),
                      twipRect(5460, 630, 1500, 480)),
            &QPushButton::clicked, this, &SearchPanel::searchClicked);
    connect(addButton(this, "Command_Kensaku_1", QStringLiteral("戻る"),
                      twipRect(7140, 630, 1500, 480)),
            &QPushButton::clicked, this, &SearchPanel::backClicked);

    resultList_ = new QListWidget(this);
    resultList_->setObjectName(QStringLiteral("List_Kensaku"));
    accessible::describe(resultList_, QStringLiteral("検索結果"),
                         QStringLiteral("該当者をクリックするとツリーで選択します"));
    resultList_->setFont(gothicFont());
    resultList_->setGeometry(twipRect(330, 1290, 8310, 5040));
    // Never elide or wrap a line, so that the birth date at its end stays readable; a long
    // one scrolls sideways instead.
    resultList_->setTextElideMode(Qt::ElideNone);
    resultList_->setWordWrap(false);
    resultList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    resultList_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The code is read from UserRole, so an item stored without a code emits an empty string.
    connect(resultList_, &QListWidget::itemClicked, this, [this](const QListWidgetItem* item) {
        Q_EMIT resultClicked(item->data(Qt::UserRole).toString());
    });
    // Enter on a result shows it, as a click does.
    onKeys(resultList_, {Qt::Key_Return, Qt::Key_Enter}, [this] {
        if (const QListWidgetItem* item = resultList_->currentItem()) {
            Q_EMIT resultClicked(item->data(Qt::UserRole).toString());
        }
    });

    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("Label_Kensaku_Count"));
    accessible::name(count_, QStringLiteral("該当者の数"));
    count_->setGeometry(twipRect(330, 6390, 8310, 360));

    // 8970 by 6960 twips leaves room below the count label, whose bottom is at 6390 + 360 = 6750.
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

void SearchPanel::focusQuery() {
    queryBox_->setFocus();
}

void SearchPanel::setResults(const text_search::Hits& hits) {
    // clear deletes the old items; each new item is parented to the list on construction, which
    // appends it, so hits keep their order.
    resultList_->clear();
    for (const text_search::Hit& hit : hits.listed) {
        auto* item = new QListWidgetItem(hit.line, resultList_);
        item->setData(Qt::UserRole, hit.code);
    }
    // Japanese formatting groups digits, so 1234 hits read as 1,234.
    const QLocale locale(QLocale::Japanese);
    QString count = QStringLiteral("該当 %1 人").arg(locale.toString(hits.total));
    // The narrowing note appears only when fewer lines are listed than were found; for example,
    // with 812 found and 500 listed, the count is followed by the first-500 note.
    if (hits.listed.size() < hits.total) {
        count += QStringLiteral("（初めの %1 人を表示。言葉を足すと絞り込めます）")
                     .arg(locale.toString(hits.listed.size()));
    }
    count_->setText(count);
}

void SearchPanel::clearResults() {
    resultList_->clear();
    count_->clear();
}

QString SearchPanel::countText() const {
    return count_->text();
}

QWidget* SearchPanel::titleImage() const {
    return titleImage_;
}

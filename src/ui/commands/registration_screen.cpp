/*
 * Builds the floating "新規登録" frame from fixed twip rectangles converted to pixels once: a title
 * strip with a help icon, a read-only target box followed by a label saying whether the new person
 * goes below or above it, the registration grid and two buttons. A double-click or Enter on a grid
 * cell and each button press are only re-emitted as signals for a controller to act on.
 * setGridModel must be called after construction, because the view keeps the start-up row heights
 * and column widths only once it has a model.
 */
#include "ui/commands/registration_screen.h"
#include "ui/shared/accessible.h"
#include "ui/shared/theme_text.h"

#include "tree/app_state.h"
#include "tree/person_grid_model.h"
#include "ui/shared/fonts.h"
#include "ui/shared/panel_chrome.h"
#include "ui/shared/person_grid_view.h"
#include "ui/shared/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <array>

namespace {

// Start-up sizes of the registration table in twips; the toolbar's size commands never
// change them, but the caller may apply others.
grid_row::RowHeights defaultRowHeights() {
    return AppState::initialRowHeights();
}

// Takes the first eleven of the start-up column widths; std::copy_n reads eleven elements, so
// AppState::initialColumnWidths() must return at least that many.
std::array<int, 11> defaultColumnWidths() {
    const auto initial = AppState::initialColumnWidths();
    std::array<int, 11> widths{};
    std::copy_n(initial.begin(), widths.size(), widths.begin());
    return widths;
}

} // namespace

RegistrationScreen::RegistrationScreen(QWidget* parent) : QFrame(parent) {
    panel_chrome::makeFloating(this, "Frame_New");
    // Positions are the layout's twip numbers, converted once here.
    titleImage_ = panel_chrome::addTitleStrip(this, "Image_New_Title", QStringLiteral("新規登録"),
                                              twipRect(60, 60, 8550, 420));
    QToolButton* help =
        panel_chrome::addHelpIcon(this, "Image_New_Help", twipRect(8700, 60, 420, 420));
    connect(help, &QToolButton::clicked, this, &RegistrationScreen::helpRequested);

    QLabel* caption = panel_chrome::addLabel(
        this, "Label_New_Caption", QStringLiteral("新規登録者のデーターを入力してください"),
        twipRect(330, 600, 8370, 360));
    caption->setFont(gothicFont(11, true));

    panel_chrome::addLabel(this, "Label_New_Target", QStringLiteral("登録先:"),
                           twipRect(330, 1020, 780, 330));
    panel_chrome::addLabel(this, "Label_New_Open", QStringLiteral("［"),
                           twipRect(1110, 1020, 240, 330));
    // Only setParentName fills this box, so the user cannot type into it.
    parentBox_ = new QLineEdit(this);
    parentBox_->setObjectName(QStringLiteral("Text_Parent"));
    accessible::name(parentBox_, QStringLiteral("登録先"));
    parentBox_->setReadOnly(true);
    // NoFocus keeps Tab and clicks out of the box; the focus stays on the grid and the buttons.
    parentBox_->setFocusPolicy(Qt::NoFocus);
    parentBox_->setGeometry(twipRect(1350, 1005, 3600, 360));
    panel_chrome::addLabel(this, "Label_New_Close", QStringLiteral("］"),
                           twipRect(4980, 1020, 240, 330));
    placementLabel_ =
        panel_chrome::addLabel(this, "Label_New_Below", QString(), twipRect(5250, 1020, 3450, 330));
    // Starts with the "below" text, so the label is never empty before a controller picks a
    // placement.
    setPlacement(Placement::Below);

    QLabel* hint = panel_chrome::addLabel(
        this, "Label_New_Hint",
        QStringLiteral("該当者の氏名欄をダブルクリックすると入力画面が表示されます"),
        twipRect(330, 1400, 8370, 270));
    hint->setFont(gothicFont(9));
    theme_text::follow(hint, theme_text::kHintOnLight, theme_text::kHintOnDark);

    table_ = new PersonGridView(this);
    table_->setObjectName(QStringLiteral("MSFlexGrid4"));
    accessible::describe(table_, QStringLiteral("新規登録の表"),
                         QStringLiteral("氏名欄をダブルクリックすると入力画面が表示されます"));
    table_->setGeometry(twipRect(330, 1695, 8370, 5750));
    // One lambda serves both the mouse and the keyboard, so both report the same grid row and
    // column and a controller cannot tell them apart.
    const auto cellChosen = [this](const QModelIndex& index) {
        Q_EMIT cellDoubleClicked(PersonGridModel::gridRow(index),
                                 PersonGridModel::gridColumn(index));
    };
    connect(table_, &PersonGridView::doubleClicked, this, cellChosen);
    // Enter on a cell does what a double-click does.
    connect(table_, &PersonGridView::cellKeyed, this, cellChosen);

    registerButton_ = new QPushButton(QStringLiteral("登　録"), this);
    registerButton_->setObjectName(QStringLiteral("Command_New_0"));
    registerButton_->setGeometry(twipRect(4800, 7700, 1800, 500));
    connect(registerButton_, &QPushButton::clicked, this, &RegistrationScreen::registerClicked);

    backButton_ = new QPushButton(QStringLiteral("戻　る"), this);
    backButton_->setObjectName(QStringLiteral("Command_New_1"));
    backButton_->setGeometry(twipRect(6900, 7700, 1800, 500));
    connect(backButton_, &QPushButton::clicked, this, &RegistrationScreen::backClicked);

    // Sized to enclose every child: the buttons end at 7700 + 500 = 8200 twips down and the help
    // icon at 8700 + 420 = 9120 across, both inside 9200 by 8600.
    setFixedSize(toPixels(9200), toPixels(8600));
}

void RegistrationScreen::setGridModel(PersonGridModel* model) {
    table_->setGridModel(model);
    // Section sizes only stick once the view has a model.
    table_->applySizes(defaultRowHeights(), defaultColumnWidths());
}

PersonGridView* RegistrationScreen::table() const {
    return table_;
}

void RegistrationScreen::setParentName(const QString& name) {
    parentBox_->setText(name);
    parentBox_->setCursorPosition(0); // a long name shows its beginning
}

void RegistrationScreen::setPlacement(Placement placement) {
    // Below reads as registering under the named person; Above reads as registering a parent above
    // them.
    placementLabel_->setText(placement == Placement::Below
                                 ? QStringLiteral("の下に登録します")
                                 : QStringLiteral("の親として上に登録します"));
}

QString RegistrationScreen::parentName() const {
    return parentBox_->text();
}

void RegistrationScreen::setButtonsVisible(bool visible) {
    // Both buttons are always shown or hidden together.
    registerButton_->setVisible(visible);
    backButton_->setVisible(visible);
}

QWidget* RegistrationScreen::titleImage() const {
    return titleImage_;
}

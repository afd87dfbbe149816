/*
 * Builds and runs the data entry panel: ten labelled field boxes numbered 3 to 12, a photo frame,
 * a grid of person-fact controls, a date warning line and five buttons whose visibility depends on
 * the mode. The panel holds no registration logic. It turns clicks, double-clicks, Ctrl+Enter and
 * edits into signals for whichever command opened it. Facts come in through showFacts, which
 * records the FactContext and each cell's text in shownFacts_. They go out through putFacts, which
 * reads each control back via factValue and compares it with the text that was shown. So showFacts
 * must run before putFacts for the applies() filter and the keep-as-written rule to work.
 */
#include "ui/commands/entry_panel.h"

#include "family/life_dates.h"
#include "family/partial_date.h"
#include "family/reading_text.h"
#include "tree/grid_rows.h"
#include "tree/person_grid_model.h"
#include "ui/shared/accessible.h"
#include "ui/shared/fonts.h"
#include "ui/shared/twips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <functional>

namespace {

// A field box that reports a double-click after the box has handled it itself, so a
// handler that replaces the text also replaces the word selection the double-click made
// (a selection left over a new date would be overwritten by the next key press).
class FieldBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    // Set by the panel to emit fieldDoubleClicked with this box's index; when left empty, a
    // double-click only selects a word.
    std::function<void()> onDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // The base handler runs first so its word selection already exists; a callback that then
        // calls setText replaces the selection along with the text.
        QLineEdit::mouseDoubleClickEvent(event);
        if (event->button() == Qt::LeftButton && onDoubleClick) {
            onDoubleClick();
        }
    }
};

// The photo frame; it has no text to select, so it only reports the double-click.
class PhotoFrame : public QLabel {
public:
    using QLabel::QLabel;
    std::function<void()> onDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        // Only a left double-click with a callback set is consumed; any other double-click goes on
        // to QLabel.
        if (event->button() == Qt::LeftButton && onDoubleClick) {
            onDoubleClick();
            event->accept();
            return;
        }
        QLabel::mouseDoubleClickEvent(event);
    }
    // Reached by Tab, Enter or Space opens the photos as a double-click does.
    void keyPressEvent(QKeyEvent* event) override {
        // Return and Enter are both tested because the main keyboard and the keypad send different
        // keys.
        const int key = event->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
            onDoubleClick) {
            onDoubleClick();
            event->accept();
            return;
        }
        QLabel::keyPressEvent(event);
    }
    // A thicker frame shows where the keyboard stands.
    void focusInEvent(QFocusEvent* event) override {
        // Width 3 marks focus and width 1 restores the thin frame the constructor sets.
        setLineWidth(3);
        QLabel::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        setLineWidth(1);
        QLabel::focusOutEvent(event);
    }
};

// Pairs a field box index (3 to 12) with its label text; the array position becomes the grid row,
// so index 3 sits on row 0.
struct FieldText {
    int index;
    const char* label;
};

// The ten entries cover each index from kFirstField to kLastField exactly once, so every slot of
// boxes_ gets a box; an index here must stay within 3..12 because the constructor stores boxes at
// index minus kFirstField.
constexpr FieldText kFieldLabels[] = {
    {3, "氏　名（姓）"}, {4, "（名）"}, {5, "旧　姓"},  {6, "生年月日"},  {7, "現住所"},
    {8, "連絡先(Tel)"},  {9, "画像名"}, {10, "備　考"}, {11, "没年月日"}, {12, "整理番号"},
};

// The order must match the private Button enum (Clear = 0 … DeleteData = 4), because the
// constructor pairs text i with buttons_[i].
constexpr const char* kButtonTexts[] = {"クリアー", "戻　る", "新規登録", "修正登録",
                                        "データー削除"};

// The side of the square photo frame in pixels; the image is scaled into the frame's contents
// rect, which is smaller by the frame line.
constexpr int kPhotoPixels = 120;

// The facts stand in two columns right of the photo, each under its label's text.
constexpr int kFactLabelColumn = 3;
// Grid columns 0 and 1 hold the field labels and boxes and column 2 holds the photo, so the facts
// use columns 3 and 4.
constexpr int kFactColumn = 4;

// Each item shows `shown` and carries `stored` as item data; factValue reads that data back
// through currentData.
QComboBox* choiceBox(QWidget* parent, const std::vector<fact_input::Choice>& choices) {
    auto* box = new QComboBox(parent);
    for (const fact_input::Choice& choice : choices) {
        box->addItem(choice.shown, choice.stored);
    }
    return box;
}

// Selects the entry that stores `value`; a value no entry stores (written by another program)
// is added as it is, so that showing it never changes it.
void selectChoice(QComboBox* box, Column column, const QString& value) {
    // The match uses fact_input::sameChoice rather than ==, so a stored value that means the same
    // as an entry selects that entry; factValue then returns the original spelling.
    for (int i = 0; i < box->count(); ++i) {
        if (fact_input::sameChoice(column, box->itemData(i).toString(), value)) {
            box->setCurrentIndex(i);
            return;
        }
    }
    // The added item both shows and stores the raw value and stays in the box afterwards; only the
    // other-parent box is cleared, in showFacts.
    box->addItem(value, value);
    box->setCurrentIndex(box->count() - 1);
}

} // namespace

EntryPanel::EntryPanel(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("Frame_Input"));
    setFont(gothicFont());
    // A raised, filled panel reads as floating over the main window and hides what lies
    // beneath it.
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    setAutoFillBackground(true);

    auto* title = new QLabel(QStringLiteral("データー入力"), this);
    title_ = title;
    title->setObjectName(QStringLiteral("Label_Input_Title"));
    title->setFont(gothicFont(10, true));
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title->setStyleSheet(
        QStringLiteral("background-color: rgb(0,0,128); color: white; padding-left: 6px;"));
    title->setFixedHeight(toPixels(360));

    caption_ = new QLabel(this);
    caption_->setObjectName(QStringLiteral("Label_Caption"));
    caption_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    caption_->setFont(gothicFont(10, true));
    caption_->setFixedSize(toPixels(2700), toPixels(330));

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(6);
    fields->setVerticalSpacing(6);
    for (int row = 0; row < static_cast<int>(std::size(kFieldLabels)); ++row) {
        const FieldText& entry = kFieldLabels[row];
        auto* label = new QLabel(QString::fromUtf8(entry.label), this);
        label->setObjectName(QStringLiteral("Label_Input_%1").arg(entry.index));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

        auto* box = new FieldBox(this);
        box->setObjectName(QStringLiteral("Text1_%1").arg(entry.index));
        // The index is captured by value so each box reports its own field number.
        box->onDoubleClick = [this, index = entry.index] { Q_EMIT fieldDoubleClicked(index); };
        label->setBuddy(box);
        // boxes_ is zero-based: box 3 goes into slot 0 and box 12 into slot 9.
        boxes_[static_cast<size_t>(entry.index - kFirstField)] = box;

        fields->addWidget(label, row, 0);
        fields->addWidget(box, row, 1);
    }
    // The lineage code is computed by the program, not typed: read-only and grey, while
    // setField still writes it.
    QLineEdit* code = fieldBox(kCodeField);
    code->setReadOnly(true);
    code->setStyleSheet(QStringLiteral("background-color: rgb(212,208,200); color: black;"));

    auto* photo = new PhotoFrame(this);
    photo->setObjectName(QStringLiteral("Picture_Photo"));
    photo->setFrameStyle(QFrame::Box | QFrame::Plain);
    photo->setLineWidth(1);
    photo->setAlignment(Qt::AlignCenter);
    photo->setFixedSize(kPhotoPixels, kPhotoPixels);
    photo->onDoubleClick = [this] { Q_EMIT photoDoubleClicked(); };
    // A QLabel takes no focus by default; StrongFocus lets Tab and clicks reach it, so
    // keyPressEvent and the focus frame can work.
    photo->setFocusPolicy(Qt::StrongFocus);
    accessible::describe(photo, QStringLiteral("写真"),
                         QStringLiteral("Enter またはダブルクリックで写真の登録画面を開きます"));
    photoFrame_ = photo;
    // The photo spans rows 0 to 5 of column 2, beside the boxes from surname (3) to telephone (8).
    fields->addWidget(photoFrame_, 0, 2, 6, 1, Qt::AlignTop | Qt::AlignHCenter);
    fields->setColumnStretch(1, 1);
    // Must run before the date and edit connections below, which use facts_.marriage,
    // facts_.divorce and the reading boxes; those pointers are null until addFacts creates them.
    addFacts(fields);

    // Hidden buttons give up their place, so each mode shows its buttons side by side.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    // buttons_ has five slots, one for each text in kButtonTexts.
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        auto* button = new QPushButton(QString::fromUtf8(kButtonTexts[i]), this);
        button->setObjectName(QStringLiteral("Command_Input_%1").arg(i));
        button->setFixedSize(toPixels(1350), toPixels(450));
        buttons_[static_cast<size_t>(i)] = button;
        buttons->addWidget(button);
    }
    // The trailing stretch keeps the visible buttons packed on the left when setMode hides some of
    // them.
    buttons->addStretch(1);
    connect(buttons_[Clear], &QPushButton::clicked, this, &EntryPanel::clearClicked);
    connect(buttons_[Back], &QPushButton::clicked, this, &EntryPanel::backClicked);
    connect(buttons_[Register], &QPushButton::clicked, this, &EntryPanel::registerClicked);
    connect(buttons_[Modify], &QPushButton::clicked, this, &EntryPanel::modifyClicked);
    connect(buttons_[DeleteData], &QPushButton::clicked, this, &EntryPanel::deleteClicked);
    // Ctrl+Enter presses the mode's own button (新規登録 or 修正登録), which is otherwise a
    // dozen Tabs away from the boxes.
    for (const QKeySequence keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* submit = new QShortcut(keys, this);
        submit->setObjectName(QStringLiteral("Key_Submit"));
        // The shortcut fires only while focus is inside the panel, so Ctrl+Enter elsewhere in the
        // main window does not reach it.
        submit->setContext(Qt::WidgetWithChildrenShortcut);
        connect(submit, &QShortcut::activated, this, [this] {
            // Register is tried before Modify. setMode shows at most one of them, so at most one
            // press happens. Nothing is pressed when the panel is Closed or the visible button is
            // disabled.
            for (const Button button : {Register, Modify}) {
                QPushButton* press = buttons_[button];
                if (!press->isHidden() && press->isEnabled()) {
                    press->click();
                    return;
                }
            }
        });
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 8);
    layout->setSpacing(6);
    layout->addWidget(title);
    layout->addWidget(caption_);
    layout->addLayout(fields);

    // A date that names no day of the calendar is kept as typed, but said at once.
    dateWarning_ = new QLabel(this);
    dateWarning_->setObjectName(QStringLiteral("Label_DateWarning"));
    dateWarning_->setWordWrap(true);
    dateWarning_->setVisible(false);
    layout->addWidget(dateWarning_);
    // Any change rechecks all four dates and rebuilds the whole warning, so the order of edits
    // does not matter.
    for (QLineEdit* box :
         {fieldBox(kBirthField), fieldBox(kDeathField), facts_.marriage, facts_.divorce}) {
        connect(box, &QLineEdit::textChanged, this, &EntryPanel::showDateWarning);
    }

    // textChanged also fires on setText, setField and clearFields, so personEdited is emitted for
    // filled or emptied boxes, not only for typing.
    for (const int index :
         {kSurnameField, kGivenNameField, kFormerNameField, kBirthField, kDeathField}) {
        connect(fieldBox(index), &QLineEdit::textChanged, this, &EntryPanel::personEdited);
    }
    for (QLineEdit* box : {facts_.surnameReading, facts_.givenNameReading}) {
        connect(box, &QLineEdit::textChanged, this, &EntryPanel::personEdited);
    }
    // selectChoice changes the index too, so showing or clearing facts can emit personEdited.
    connect(facts_.sex, &QComboBox::currentIndexChanged, this, &EntryPanel::personEdited);

    layout->addStretch(1);
    layout->addLayout(buttons);

    // Starts in registration mode. The size is fixed, so the date warning and notices take space
    // from the stretch above the buttons instead of enlarging the panel.
    setMode(Mode::Registration);
    setFixedSize(toPixels(11700), toPixels(6200));
}

void EntryPanel::addNotice(QWidget* notice) {
    // The cast holds because the constructor installed a QVBoxLayout. Each notice goes directly
    // after the date warning, so a notice added later sits above those added earlier.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    notice->setParent(this);
    layout->insertWidget(layout->indexOf(dateWarning_) + 1, notice);
}

QString EntryPanel::dateWarning() const {
    // The check uses isHidden rather than isVisible, so the result does not depend on the panel
    // being shown, and stale text of a hidden warning is never returned.
    return dateWarning_->isHidden() ? QString() : dateWarning_->text();
}

void EntryPanel::showDateWarning() {
    QStringList lines;
    // Only these three flaws produce a line; other flaws are accepted without a word. Example: if
    // only the birth box holds a day that does not exist, lines gets one entry and the label
    // shows; when all four dates are clean, the text becomes empty and the label hides.
    const auto check = [&lines](const QString& label, const QString& typed) {
        const family::PartialDate date = family::parsePartialDate(typed);
        // Words, a month and day, a two-digit year are what people write; these are not.
        if (date.flaw == family::DateFlaw::NoSuchDay || date.flaw == family::DateFlaw::OutsideEra ||
            date.flaw == family::DateFlaw::ReversedRange) {
            lines.append(QStringLiteral("%1「%2」は%3入力のまま残します。")
                             .arg(label, typed.trimmed(), family::flawReason(date.flaw)));
        }
    };
    check(QStringLiteral("生年月日"), field(kBirthField));
    check(QStringLiteral("没年月日"), field(kDeathField));
    check(QStringLiteral("婚姻年月日"), facts_.marriage->text());
    check(QStringLiteral("離婚年月日"), facts_.divorce->text());
    // A window colour with lightness below 0.5 counts as a dark palette and gets the lighter red;
    // the colour is chosen again on every call, so a palette change shows at the next edit.
    const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
    dateWarning_->setStyleSheet(dark ? QStringLiteral("color: rgb(255,140,140);")
                                     : QStringLiteral("color: rgb(192,0,0);"));
    dateWarning_->setText(lines.join(QLatin1Char('\n')));
    dateWarning_->setVisible(!lines.isEmpty());
}

// Controls are created first and then laid out one per grid row in the order of `facts`. Each
// label text comes from the grid's label for that fact row, so the panel and the table name each
// fact the same way.
void EntryPanel::addFacts(QGridLayout* fields) {
    facts_.sex = choiceBox(this, fact_input::sexChoices());
    facts_.surnameReading = new QLineEdit(this);
    facts_.givenNameReading = new QLineEdit(this);
    facts_.adopted = new QCheckBox(QStringLiteral("養子として入った"), this);
    facts_.adoptionDate = new QLineEdit(this);
    facts_.dissolution = new QLineEdit(this);
    facts_.otherParent = new QComboBox(this);
    facts_.marriage = new QLineEdit(this);
    facts_.divorce = new QLineEdit(this);
    facts_.disclosure = choiceBox(this, fact_input::disclosureChoices());
    facts_.buddhistName = new QLineEdit(this);
    facts_.grave = new QLineEdit(this);
    facts_.familyTemple = new QLineEdit(this);
    facts_.sect = new QLineEdit(this);
    struct Fact {
        QWidget* control;
        Column column;
        const char* objectName;
        const char* hint;
    };
    const Fact facts[] = {
        {facts_.sex, Column::Sex, "Combo_Sex", ""},
        {facts_.surnameReading, Column::SurnameReading, "Text_SurnameReading",
         "ひらがな（カタカナはひらがなにして登録します）"},
        {facts_.givenNameReading, Column::GivenNameReading, "Text_GivenNameReading",
         "ひらがな（カタカナはひらがなにして登録します）"},
        {facts_.adopted, Column::Adopted, "Check_Adopted", ""},
        {facts_.adoptionDate, Column::AdoptionDate, "Text_AdoptionDate",
         "養子縁組の日（和暦・西暦）"},
        {facts_.dissolution, Column::DissolutionDate, "Text_DissolutionDate",
         "離縁した日（和暦・西暦）。日付がわからなければ「離縁」と書きます"},
        {facts_.otherParent, Column::OtherParentSlot, "Combo_OtherParent",
         "親の配偶者のうち、この人のもう一人の親"},
        {facts_.marriage, Column::MarriageDate, "Text_MarriageDate",
         "この人を配偶者とする人との婚姻の日（和暦・西暦）"},
        {facts_.divorce, Column::DivorceDate, "Text_DivorceDate", "離婚した日（和暦・西暦）"},
        {facts_.disclosure, Column::Disclosure, "Combo_Disclosure",
         "自動: 存命と見られる間は印刷・出力で詳細を伏せます"},
        {facts_.buddhistName, Column::BuddhistName, "Text_BuddhistName",
         "位牌や過去帳に書かれた戒名（法名・法号）"},
        {facts_.grave, Column::Grave, "Text_Grave", "お墓のある所（霊園・墓地の名と区画）"},
        {facts_.familyTemple, Column::FamilyTemple, "Text_FamilyTemple", "法要をお願いするお寺"},
        {facts_.sect, Column::Sect, "Text_Sect", "浄土真宗本願寺派、曹洞宗など"},
    };
    for (int i = 0; i < static_cast<int>(std::size(facts)); ++i) {
        const Fact& fact = facts[i];
        // factRow is dereferenced without a check, so every column listed in `facts` must have a
        // fact row.
        const int row = *grid_row::factRow(fact.column);
        const QString text = QString::fromUtf8(grid_row::factLabel(row)).trimmed();
        auto* label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("Label_%1").arg(QString::fromLatin1(fact.objectName)));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setBuddy(fact.control);
        fact.control->setObjectName(QString::fromLatin1(fact.objectName));
        // An empty hint gives the control only an accessible name; a non-empty hint adds it as a
        // description.
        if (fact.hint[0] != '\0') {
            accessible::describe(fact.control, text, QString::fromUtf8(fact.hint));
        } else {
            accessible::name(fact.control, text);
        }
        fields->addWidget(label, i, kFactLabelColumn);
        fields->addWidget(fact.control, i, kFactColumn);
    }
    fields->setColumnStretch(kFactColumn, 1);
}

QWidget* EntryPanel::factControl(Column fact) const {
    // Returns the control for each fact column and nullptr for any other column. showFacts and
    // factValue dereference the result, so they must pass only fact columns.
    switch (fact) {
    case Column::Sex:
        return facts_.sex;
    case Column::SurnameReading:
        return facts_.surnameReading;
    case Column::GivenNameReading:
        return facts_.givenNameReading;
    case Column::Adopted:
        return facts_.adopted;
    case Column::AdoptionDate:
        return facts_.adoptionDate;
    case Column::DissolutionDate:
        return facts_.dissolution;
    case Column::OtherParentSlot:
        return facts_.otherParent;
    case Column::MarriageDate:
        return facts_.marriage;
    case Column::DivorceDate:
        return facts_.divorce;
    case Column::Disclosure:
        return facts_.disclosure;
    case Column::BuddhistName:
        return facts_.buddhistName;
    case Column::Grave:
        return facts_.grave;
    case Column::FamilyTemple:
        return facts_.familyTemple;
    case Column::Sect:
        return facts_.sect;
    default:
        return nullptr;
    }
}

void EntryPanel::showFacts(const PersonGridModel& grid, int column,
                           const fact_rows::FactContext& context) {
    context_ = context;
    // The other-parent list is rebuilt on every call: first the unknown entry with empty data,
    // then one entry per parent spouse whose item data is its slot number as text.
    facts_.otherParent->clear();
    facts_.otherParent->addItem(fact_input::kUnknownOtherParent, QString());
    for (const fact_input::ParentSpouse& spouse : context.parentSpouses) {
        facts_.otherParent->addItem(
            fact_input::otherParentText(QString::number(spouse.slot), context.parentSpouses),
            QString::number(spouse.slot));
    }
    // Cleared first so that a fact that does not apply has an empty shown value, which factValue
    // then compares against.
    shownFacts_.fill(QString());
    for (int row = grid_row::kFirstFact; row <= grid_row::kLastFact; ++row) {
        // columnOfRow is dereferenced, so every row from kFirstFact to kLastFact must map to a
        // column.
        const Column fact = *grid_row::columnOfRow(row);
        const bool applies = context.applies(row);
        // A fact that does not apply is disabled and shows empty, but its control still exists and
        // can be read.
        factControl(fact)->setEnabled(applies);
        shownFacts_[static_cast<size_t>(fact)] = applies ? grid.text(row, column) : QString();
    }
    showFactValues([this](Column fact) { return shownFacts_[static_cast<size_t>(fact)]; });
}

void EntryPanel::clearFacts() {
    // Empties the controls but keeps shownFacts_ and context_, so putFacts still compares with the
    // last shown values and still skips facts that do not apply.
    showFactValues([](Column) { return QString(); });
}

void EntryPanel::showFactValues(const std::function<QString(Column)>& value) {
    selectChoice(facts_.sex, Column::Sex, value(Column::Sex));
    facts_.surnameReading->setText(value(Column::SurnameReading));
    facts_.givenNameReading->setText(value(Column::GivenNameReading));
    // Any non-empty value ticks the box, whatever its text; factValue later returns that text
    // while the tick stays.
    facts_.adopted->setChecked(!value(Column::Adopted).isEmpty());
    facts_.adoptionDate->setText(value(Column::AdoptionDate));
    facts_.dissolution->setText(value(Column::DissolutionDate));
    selectChoice(facts_.otherParent, Column::OtherParentSlot, value(Column::OtherParentSlot));
    facts_.marriage->setText(value(Column::MarriageDate));
    facts_.divorce->setText(value(Column::DivorceDate));
    selectChoice(facts_.disclosure, Column::Disclosure, value(Column::Disclosure));
    facts_.buddhistName->setText(value(Column::BuddhistName));
    facts_.grave->setText(value(Column::Grave));
    facts_.familyTemple->setText(value(Column::FamilyTemple));
    facts_.sect->setText(value(Column::Sect));
}

QString EntryPanel::foldReadings() {
    for (QLineEdit* box : {facts_.surnameReading, facts_.givenNameReading}) {
        // Disabled boxes hold facts that do not apply and are skipped.
        if (!box->isEnabled()) {
            continue;
        }
        // The surname is checked before the given name. The first reading that cannot be folded
        // stops the loop, so after a surname failure the given-name box is left as typed.
        const std::optional<QString> reading = reading_text::folded(box->text());
        if (!reading) {
            box->setFocus();
            return fact_input::readingRefusal(box->accessibleName(), box->text());
        }
        box->setText(*reading);
    }
    return {};
}

QString EntryPanel::factValue(Column fact) const {
    // For the choice columns, the shown text is returned when sameChoice says the selected entry
    // means the same as the shown text; otherwise the selected entry's stored data is returned.
    // Example: if the cell held another spelling of the chosen sex, that spelling is written back
    // unchanged.
    const QString shown = shownFacts_[static_cast<size_t>(fact)];
    QString value;
    switch (fact) {
    case Column::Sex:
        value = facts_.sex->currentData().toString();
        break;
    case Column::OtherParentSlot:
        value = facts_.otherParent->currentData().toString();
        break;
    case Column::Disclosure:
        value = facts_.disclosure->currentData().toString();
        break;
    case Column::Adopted:
        // A mark another program wrote stays while the box keeps its tick.
        if (facts_.adopted->isChecked()) {
            // Ticked over an empty cell gives column_values::kAdopted; ticked over any other mark
            // keeps that mark; unticked gives empty.
            return shown.isEmpty() ? column_values::kAdopted : shown;
        }
        return {};
    default:
        // Every fact column not handled above must have a QLineEdit as its control, because the
        // cast result is used without a check.
        return qobject_cast<QLineEdit*>(factControl(fact))->text();
    }
    return fact_input::sameChoice(fact, value, shown) ? shown : value;
}

void EntryPanel::putFacts(PersonGridModel& grid, int column) const {
    // Unlike the RowValues overload, this one does not filter by applies(); each row goes to
    // fact_rows::setEdited together with context_.
    for (int row = grid_row::kFirstFact; row <= grid_row::kLastFact; ++row) {
        const Column fact = *grid_row::columnOfRow(row);
        fact_rows::setEdited(grid, column, fact, factValue(fact), context_);
    }
}

void EntryPanel::putFacts(RowValues& values) const {
    for (int row = grid_row::kFirstFact; row <= grid_row::kLastFact; ++row) {
        // Facts that do not apply leave their slots in `values` untouched.
        if (!context_.applies(row)) {
            continue;
        }
        const Column fact = *grid_row::columnOfRow(row);
        const QString value = factValue(fact);
        // An empty value is stored as a null QVariant, not as an empty string.
        values[static_cast<size_t>(fact)] = value.isEmpty() ? QVariant() : QVariant(value);
    }
}

void EntryPanel::focusFact(int row) {
    // A row outside the fact rows has no column, so nothing gets focus; hidden or disabled
    // controls are also left alone.
    const auto fact = grid_row::columnOfRow(row);
    QWidget* control = fact ? factControl(*fact) : nullptr;
    if (control != nullptr && control->isVisible() && control->isEnabled()) {
        control->setFocus();
    }
}

QString EntryPanel::field(int index) const {
    const QLineEdit* box = fieldBox(index);
    return box != nullptr ? box->text() : QString();
}

void EntryPanel::setField(int index, const QString& text) {
    if (QLineEdit* box = fieldBox(index)) {
        box->setText(text);
    }
}

QLineEdit* EntryPanel::fieldBox(int index) const {
    // Indices outside kFirstField..kLastField give nullptr; field and setField then return empty
    // or do nothing.
    if (index < kFirstField || index > kLastField) {
        return nullptr;
    }
    return boxes_[static_cast<size_t>(index - kFirstField)];
}

void EntryPanel::clearFields(int from, int to) {
    // Indices without a box are skipped, so a wide range such as 1..20 clears all ten boxes.
    for (int index = from; index <= to; ++index) {
        if (QLineEdit* box = fieldBox(index)) {
            box->clear();
        }
    }
}

QImage EntryPanel::photo() const {
    return photo_;
}

void EntryPanel::setPhoto(const QImage& picture) {
    // The image is kept unscaled and only the displayed pixmap is scaled, so photo() returns the
    // full picture.
    photo_ = picture;
    showPhoto();
}

void EntryPanel::showPhoto() {
    if (photo_.isNull()) {
        photoFrame_->clear();
        return;
    }
    // The scaling keeps the aspect ratio. Example: with a 1-pixel frame the area is 118×118, so a
    // 240×120 image is shown at 118×59.
    const QSize area = photoFrame_->contentsRect().size();
    photoFrame_->setPixmap(
        QPixmap::fromImage(photo_.scaled(area, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void EntryPanel::setCaption(const QString& text) {
    caption_->setText(text);
}

QString EntryPanel::caption() const {
    return caption_->text();
}

void EntryPanel::setMode(Mode mode) {
    // Closed hides Register, Modify and DeleteData; Clear and Back stay visible in every mode.
    buttons_[Register]->setHidden(mode != Mode::Registration);
    buttons_[Modify]->setHidden(mode != Mode::Modification);
    buttons_[DeleteData]->setHidden(mode != Mode::Modification);
}

void EntryPanel::focusField(int index) {
    // The box gets focus only while it is visible, that is, while the panel is shown.
    if (QLineEdit* box = fieldBox(index); box != nullptr && box->isVisible()) {
        box->setFocus();
    }
}

QWidget* EntryPanel::titleImage() const {
    return title_;
}

bool EntryPanel::inRegistrationMode() const {
    // isHidden, not isVisible: the answer must not depend on whether the panel is shown.
    return !buttons_[Register]->isHidden();
}

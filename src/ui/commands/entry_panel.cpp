#include "ui/commands/entry_panel.h"

#include "ui/shared/accessible.h"
#include "ui/shared/fonts.h"
#include "ui/shared/twips.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace {

// A field box that reports a double-click after the box has handled it itself, so a
// handler that replaces the text also replaces the word selection the double-click made
// (a selection left over a new date would be overwritten by the next key press).
class FieldBox : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    std::function<void()> onDoubleClick;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override {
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
        if (event->button() == Qt::LeftButton && onDoubleClick) {
            onDoubleClick();
            event->accept();
            return;
        }
        QLabel::mouseDoubleClickEvent(event);
    }
    // Reached by Tab, Enter or Space opens the photos as a double-click does.
    void keyPressEvent(QKeyEvent* event) override {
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
        setLineWidth(3);
        QLabel::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override {
        setLineWidth(1);
        QLabel::focusOutEvent(event);
    }
};

struct FieldText {
    int index;
    const char* label;
};

constexpr FieldText kFieldLabels[] = {
    {3, "氏　名（姓）"}, {4, "（名）"}, {5, "旧　姓"},  {6, "生年月日"},  {7, "現住所"},
    {8, "連絡先(Tel)"},  {9, "画像名"}, {10, "備　考"}, {11, "没年月日"}, {12, "整理番号"},
};

constexpr const char* kButtonTexts[] = {"クリアー", "戻　る", "新規登録", "修正登録",
                                        "データー削除"};

constexpr int kPhotoPixels = 120;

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
        box->onDoubleClick = [this, index = entry.index] { Q_EMIT fieldDoubleClicked(index); };
        label->setBuddy(box);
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
    photo->setFocusPolicy(Qt::StrongFocus);
    accessible::describe(photo, QStringLiteral("写真"),
                         QStringLiteral("Enter またはダブルクリックで写真の登録画面を開きます"));
    photoFrame_ = photo;
    fields->addWidget(photoFrame_, 0, 2, 6, 1, Qt::AlignTop | Qt::AlignHCenter);
    fields->setColumnStretch(1, 1);

    // Hidden buttons give up their place, so each mode shows its buttons side by side.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
        auto* button = new QPushButton(QString::fromUtf8(kButtonTexts[i]), this);
        button->setObjectName(QStringLiteral("Command_Input_%1").arg(i));
        button->setFixedSize(toPixels(1350), toPixels(450));
        buttons_[static_cast<size_t>(i)] = button;
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    connect(buttons_[Clear], &QPushButton::clicked, this, &EntryPanel::clearClicked);
    connect(buttons_[Back], &QPushButton::clicked, this, &EntryPanel::backClicked);
    connect(buttons_[Register], &QPushButton::clicked, this, &EntryPanel::registerClicked);
    connect(buttons_[Modify], &QPushButton::clicked, this, &EntryPanel::modifyClicked);
    connect(buttons_[DeleteData], &QPushButton::clicked, this, &EntryPanel::deleteClicked);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 8);
    layout->setSpacing(6);
    layout->addWidget(title);
    layout->addWidget(caption_);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addLayout(buttons);

    setMode(Mode::Registration);
    setFixedSize(toPixels(7500), toPixels(6200));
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
    if (index < kFirstField || index > kLastField) {
        return nullptr;
    }
    return boxes_[static_cast<size_t>(index - kFirstField)];
}

void EntryPanel::clearFields(int from, int to) {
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
    photo_ = picture;
    showPhoto();
}

void EntryPanel::showPhoto() {
    if (photo_.isNull()) {
        photoFrame_->clear();
        return;
    }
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
    buttons_[Register]->setHidden(mode != Mode::Registration);
    buttons_[Modify]->setHidden(mode != Mode::Modification);
    buttons_[DeleteData]->setHidden(mode != Mode::Modification);
}

void EntryPanel::focusField(int index) {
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

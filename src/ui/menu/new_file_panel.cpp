/*
 * Builds the menu screen's new-file panel at fixed twip positions and turns its button clicks, and
 * Enter in the name box, into the panel's own signals. The menu screen calls open() each time the
 * panel is shown and reads name() after executeClicked; the panel itself creates nothing.
 */
#include "ui/menu/new_file_panel.h"

#include "ui/shared/fonts.h"
#include "ui/shared/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

NewFilePanel::NewFilePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NewFilePanel"));
    setFont(gothicFont());

    auto* prompt = new QLabel(QStringLiteral("新規登録するファイル名を入力してください"), this);
    prompt->setObjectName(QStringLiteral("Label4"));
    prompt->setWordWrap(true);
    prompt->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    prompt->setGeometry(twipRect(0, 0, 2640, 600));

    nameBox_ = new QLineEdit(this);
    nameBox_->setObjectName(QStringLiteral("Text3"));
    // Ties the prompt to the name box it describes.
    prompt->setBuddy(nameBox_);
    nameBox_->setGeometry(twipRect(0, 660, 1980, 360));

    auto* extension = new QLabel(QStringLiteral(".MDB"), this);
    extension->setObjectName(QStringLiteral("Label3"));
    extension->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    extension->setGeometry(twipRect(2040, 660, 600, 360));

    auto* execute = new QPushButton(QStringLiteral("実　行"), this);
    execute->setObjectName(QStringLiteral("Command3_0"));
    execute->setGeometry(twipRect(0, 1260, 1260, 450));

    auto* back = new QPushButton(QStringLiteral("戻　る"), this);
    back->setObjectName(QStringLiteral("Command3_1"));
    back->setGeometry(twipRect(1380, 1260, 1260, 450));

    connect(execute, &QPushButton::clicked, this, &NewFilePanel::executeClicked);
    connect(nameBox_, &QLineEdit::returnPressed, this, &NewFilePanel::executeClicked);
    connect(back, &QPushButton::clicked, this, &NewFilePanel::backClicked);

    // The children reach 2640 twips across and end at 1260 + 450 = 1710 twips down, which is
    // exactly the constant size.
    setFixedSize(toPixels(kWidthTwips), toPixels(kHeightTwips));
}

void NewFilePanel::open() {
    // Cleared first so a name typed on an earlier visit is not offered again.
    nameBox_->clear();
    show();
    // Raised so the panel is drawn above the sibling controls it overlaps.
    raise();
    nameBox_->setFocus(Qt::OtherFocusReason);
}

QString NewFilePanel::name() const {
    return nameBox_->text();
}

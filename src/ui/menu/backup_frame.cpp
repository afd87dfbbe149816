#include "ui/menu/backup_frame.h"

#include "ui/shared/fonts.h"
#include "ui/shared/twips.h"

#include <QPushButton>

BackupFrame::BackupFrame(QWidget* parent) : QGroupBox(QStringLiteral("バックアップ処理"), parent) {
    setObjectName(QStringLiteral("Frame_BackUp"));
    setFont(gothicFont());
    setAutoFillBackground(true); // hides the controls it lies over

    constexpr int buttonWidth = 1260;
    constexpr int buttonHeight = 450;
    constexpr int margin = 180;
    back_ = new QPushButton(QStringLiteral("戻　る"), this);
    back_->setObjectName(QStringLiteral("Command5_3"));
    back_->setGeometry(twipRect(kWidthTwips - buttonWidth - margin,
                                kHeightTwips - buttonHeight - margin, buttonWidth, buttonHeight));
    connect(back_, &QPushButton::clicked, this, [this] {
        hide();
        Q_EMIT closed();
    });

    setFixedSize(toPixels(kWidthTwips), toPixels(kHeightTwips));
    hide();
}

void BackupFrame::open() {
    show();
    raise();
    back_->setFocus(Qt::OtherFocusReason);
}

/*
 * Builds a fixed grid of 50 picture squares, 10 columns by 5 rows, each with a read-only name box
 * below it, placed in twips. Each square's double-click and right-release is re-emitted with its
 * 1-based slot number. showPage empties the grid, writes up to 50 names and hands them to a
 * ThumbnailLoader, whose thumbnailReady fills slots by index as pictures arrive. clear cancels the
 * loader first, so pictures still coming for an old page are not shown.
 */
#include "ui/photos/thumbnail_grid.h"

#include "ui/photos/thumbnail_loader.h"
#include "ui/shared/twips.h"

#include <QLineEdit>
#include <QMouseEvent>

// picture_ keeps the unscaled image, so hasPicture follows what was delivered and not the
// stretched pixmap.
void ThumbnailSlot::setPicture(const QImage& picture) {
    picture_ = picture;
    if (picture.isNull()) {
        clear();
    } else {
        // Stretched to fill the square, as the user knows the list.
        setPixmap(QPixmap::fromImage(
            picture.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    }
}

void ThumbnailSlot::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Q_EMIT doubleClicked();
    }
}

void ThumbnailSlot::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        Q_EMIT rightReleased();
    }
}

ThumbnailGrid::ThumbnailGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ThumbnailGrid"));
    loader_ = new ThumbnailLoader(this);
    // The loader's index is the position in the list showPage passed, which is also the slot
    // position, because showPage fills slots from 0 without gaps and passes at most kSlots names.
    connect(loader_, &ThumbnailLoader::thumbnailReady, this,
            [this](int index, const QImage& picture) {
                slots_[static_cast<size_t>(index)]->setPicture(picture);
            });
    connect(loader_, &ThumbnailLoader::pageLoaded, this, &ThumbnailGrid::pageLoaded);
    // k is 1-based so object names and emitted slot numbers match; for example k = 23 gives row 2,
    // column 2, placed at x = 2490 twips and y = 3120 twips.
    for (int k = 1; k <= kSlots; ++k) {
        const int row = (k - 1) / 10;
        const int column = (k - 1) % 10;
        auto* slot = new ThumbnailSlot(this);
        slot->setObjectName(QStringLiteral("Image2_%1").arg(k));
        slot->setGeometry(twipRect(column * kColumnPitch, row * kRowPitch, kSlotTwips, kSlotTwips));
        slot->setFrameStyle(QFrame::Box | QFrame::Plain);
        slot->setStyleSheet(QStringLiteral("background-color: white; color: rgb(160,160,160);"));
        connect(slot, &ThumbnailSlot::doubleClicked, this,
                [this, k] { Q_EMIT slotDoubleClicked(k); });
        connect(slot, &ThumbnailSlot::rightReleased, this,
                [this, k] { Q_EMIT slotRightReleased(k); });
        auto* name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("Text1_%1").arg(k));
        name->setReadOnly(true);
        name->setFrame(false);
        name->setGeometry(twipRect(column * kColumnPitch, row * kRowPitch + kSlotTwips, kSlotTwips,
                                   kNameHeightTwips));
        QFont small = name->font();
        small.setPointSize(8);
        name->setFont(small);
        slots_[static_cast<size_t>(k - 1)] = slot;
        names_[static_cast<size_t>(k - 1)] = name;
    }
    // Width 9 × 1245 + 1200 = 12405 twips and height 4 × 1560 + 1200 + 270 = 7710 twips: the far
    // edge of the last column and of the last name box.
    setFixedSize(toPixels(9 * kColumnPitch + kSlotTwips),
                 toPixels(4 * kRowPitch + kSlotTwips + kNameHeightTwips));
}

void ThumbnailGrid::clear() {
    loader_->cancel();
    for (int k = 0; k < kSlots; ++k) {
        slots_[static_cast<size_t>(k)]->setPicture(QImage());
        names_[static_cast<size_t>(k)]->clear();
    }
}

void ThumbnailGrid::showPage(const QString& folder, const QStringList& names, int first) {
    clear();
    QStringList shown;
    for (int s = 0; s < kSlots; ++s) {
        // first is 1-based, so first = 51 puts names[50] in slot 0. The loop stops at the first
        // index out of range, and a first below 1 leaves the whole page empty.
        const int i = first - 1 + s;
        if (i < 0 || i >= names.size()) {
            break;
        }
        names_[static_cast<size_t>(s)]->setText(names[i]);
        // Shows the start of a name too long for its box.
        names_[static_cast<size_t>(s)]->setCursorPosition(0);
        shown.append(names[i]);
    }
    // All slots share one size, so the first slot's pixel size serves as the box for every
    // thumbnail.
    loader_->loadPage(folder, shown, slots_[0]->size());
}

QString ThumbnailGrid::nameAt(int slot) const {
    return slot >= 1 && slot <= kSlots ? names_[static_cast<size_t>(slot - 1)]->text() : QString();
}

bool ThumbnailGrid::hasPicture(int slot) const {
    return slot >= 1 && slot <= kSlots && slots_[static_cast<size_t>(slot - 1)]->hasPicture();
}

bool ThumbnailGrid::loading() const {
    return loader_->loading();
}

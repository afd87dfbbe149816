/*
 * Draws a caption, a path and an optional "not found" note in one line, eliding the middle of the
 * path to fit. setFolder stores the path and the missing flag and sets the full text as tooltip
 * and accessible description; elide then builds the shown text, and runs again on every resize or
 * font change because the room it computes depends on both.
 */
#include "ui/menu/folder_path_label.h"

#include <QDir>
#include <QEvent>
#include <QFontMetrics>

namespace {
const QString kMissingNote = QStringLiteral("（見つかりません）");
} // namespace

FolderPathLabel::FolderPathLabel(const QString& caption, QWidget* parent)
    : QLabel(parent), caption_(caption) {
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAccessibleName(caption_);
}

void FolderPathLabel::setFolder(const QString& folder, bool missing) {
    // Stored in native form, so the shown text, the tooltip and folder() all use the platform's
    // separators.
    folder_ = QDir::toNativeSeparators(folder);
    missing_ = missing;
    const QString full = missing_ ? folder_ + kMissingNote : folder_;
    setToolTip(full);
    setAccessibleDescription(full);
    elide();
}

void FolderPathLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // The room for the path is measured from the new width, so the text is elided again after the
    // base class has handled the resize.
    elide();
}

void FolderPathLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A font change alters every measured width, so the text is elided again.
        elide();
    }
}

void FolderPathLabel::elide() {
    const QFontMetrics metrics(font());
    const QString fixed = caption_ + QStringLiteral("： ");
    const QString note = missing_ ? kMissingNote : QString();
    // Room for the path is what is left after the caption and note; e.g. a 400-pixel content
    // width, no margin, caption 70 and note 90 leave 240 pixels. A negative room is clamped to 0
    // below, which elides the path to nothing or almost nothing rather than passing a negative
    // width.
    const int room = contentsRect().width() - 2 * margin() - metrics.horizontalAdvance(fixed) -
                     metrics.horizontalAdvance(note);
    setText(fixed + metrics.elidedText(folder_, Qt::ElideMiddle, std::max(room, 0)) + note);
}

#include "ui/menu/copy_progress.h"

CopyProgress::CopyProgress(QWidget* parent, const QString& title, const QString& label)
    : work_(parent, title, label, true), step_(work_.step()) {}

folder_copy::ProgressCallback CopyProgress::callback() {
    return [this](const folder_copy::Progress& progress) {
        if (progress.finishing && !finishing_) {
            // The copy is in place; what is left is deleting the folder it replaced.
            finishing_ = true;
            work_.beginStage(QStringLiteral("置き換えた古いデーターを削除しています。"), false);
        }
        return step_(static_cast<qint64>(progress.done), static_cast<qint64>(progress.total));
    };
}

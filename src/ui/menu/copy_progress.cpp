#include "ui/menu/copy_progress.h"

namespace {

constexpr int kScale = 1000;           // the dialog counts in thousandths of the bytes
constexpr int kAppearAfterMs = 500;    // shorter copies show no dialog
constexpr qint64 kRepaintEveryMs = 50; // keeps "中止" responsive between visible steps

} // namespace

CopyProgress::CopyProgress(QWidget* parent, const QString& title, const QString& label)
    : dialog_(label, QStringLiteral("中止"), 0, kScale, parent) {
    dialog_.setObjectName(QStringLiteral("CopyProgress"));
    dialog_.setWindowTitle(title);
    dialog_.setWindowModality(Qt::WindowModal);
    dialog_.setMinimumDuration(kAppearAfterMs);
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    sinceUpdate_.start();
}

folder_copy::ProgressCallback CopyProgress::callback() {
    return [this](const folder_copy::Progress& progress) {
        update(progress);
        return !dialog_.wasCanceled();
    };
}

void CopyProgress::update(const folder_copy::Progress& progress) {
    if (progress.finishing && !finishing_) {
        // The copy is in place; what is left is deleting the folder it replaced.
        finishing_ = true;
        dialog_.setCancelButton(nullptr);
        dialog_.setLabelText(QStringLiteral("置き換えた古いデーターを削除しています。"));
    }
    const int permille =
        progress.total == 0 ? 0 : static_cast<int>(progress.done * kScale / progress.total);
    // Many small files move the bar by less than one step each; redrawing for every one of
    // them would cost more than copying it.
    if (permille == shownPermille_ && sinceUpdate_.elapsed() < kRepaintEveryMs) {
        return;
    }
    shownPermille_ = permille;
    sinceUpdate_.restart();
    dialog_.setValue(permille);
}

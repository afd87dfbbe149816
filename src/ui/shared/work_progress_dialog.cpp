#include "ui/shared/work_progress_dialog.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Often enough that the windows never look stuck, seldom enough to cost nothing.
constexpr qint64 kEventsEveryMs = 50;
constexpr int kBarSteps = 1000;

} // namespace

// The dialog itself: Escape and the window's close button act as "中止" while the work may
// stop, and do nothing while it may not.
class WorkProgressDialog::Dialog : public QDialog {
public:
    Dialog(QWidget* parent, bool& cancelled) : QDialog(parent), cancelled_(cancelled) {
        setObjectName(QStringLiteral("WorkProgress"));
        setWindowModality(Qt::ApplicationModal);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        auto* layout = new QVBoxLayout(this);
        label_ = new QLabel(this);
        label_->setObjectName(QStringLiteral("WorkProgressLabel"));
        label_->setMinimumWidth(320);
        bar_ = new QProgressBar(this);
        bar_->setObjectName(QStringLiteral("WorkProgressBar"));
        bar_->setRange(0, kBarSteps);
        cancelButton_ = new QPushButton(QStringLiteral("中止"), this);
        cancelButton_->setObjectName(QStringLiteral("WorkProgressCancel"));
        cancelButton_->setAutoDefault(false);
        QObject::connect(cancelButton_, &QPushButton::clicked, this, [this] { cancel(); });
        layout->addWidget(label_);
        layout->addWidget(bar_);
        layout->addWidget(cancelButton_, 0, Qt::AlignRight);
    }

    void setStage(const QString& label, bool cancellable) {
        label_->setText(label);
        bar_->setAccessibleName(label);
        cancellable_ = cancellable;
        cancelButton_->setVisible(cancellable);
    }
    // Without a total the bar only shows that the work goes on.
    void setFraction(qint64 done, qint64 total) {
        if (total <= 0) {
            bar_->setRange(0, 0);
            return;
        }
        bar_->setRange(0, kBarSteps);
        bar_->setValue(static_cast<int>(std::clamp<qint64>(done, 0, total) * kBarSteps / total));
    }

    void reject() override { cancel(); }

protected:
    void closeEvent(QCloseEvent* event) override {
        cancel();
        event->ignore();
    }

private:
    void cancel() {
        if (!cancellable_) {
            return;
        }
        cancelled_ = true;
        cancelButton_->setEnabled(false);
        label_->setText(QStringLiteral("中止しています…"));
    }

    bool& cancelled_;
    bool cancellable_ = false;
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancelButton_;
};

WorkProgressDialog::WorkProgressDialog(QWidget* window, const QString& title, const QString& label,
                                       bool cancellable)
    : window_(window), title_(title), label_(label), cancellable_(cancellable) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    started_.start();
    sinceEvents_.start();
}

WorkProgressDialog::~WorkProgressDialog() {
    dialog_.reset();
    QGuiApplication::restoreOverrideCursor();
}

ProgressStep WorkProgressDialog::step() {
    return [this](qint64 done, qint64 total) { return advance(done, total); };
}

void WorkProgressDialog::beginStage(const QString& label, bool cancellable) {
    label_ = label;
    cancellable_ = cancellable;
    if (dialog_ != nullptr) {
        dialog_->setStage(label, cancellable);
        dialog_->setFraction(0, 1);
        // Shown at once, however quick the stage turns out to be.
        sinceEvents_.restart();
        QCoreApplication::processEvents();
    }
}

bool WorkProgressDialog::advance(qint64 done, qint64 total) {
    // Once the dialog is up, reports between two turns of the event loop change nothing seen;
    // until then, each report asks whether the time for the dialog has come.
    if (sinceEvents_.elapsed() < kEventsEveryMs && dialog_ != nullptr) {
        return !cancelled_;
    }
    if (dialog_ == nullptr && started_.elapsed() >= appearAfter.count()) {
        showDialog();
    }
    if (dialog_ == nullptr) {
        // The windows repaint; what the user does waits until the work is done.
        if (sinceEvents_.elapsed() >= kEventsEveryMs) {
            sinceEvents_.restart();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        return true;
    }
    dialog_->setFraction(done, total);
    sinceEvents_.restart();
    // The dialog is modal: input reaches nothing but its own button.
    QCoreApplication::processEvents();
    return !cancelled_;
}

void WorkProgressDialog::showDialog() {
    dialog_ = std::make_unique<Dialog>(window_, cancelled_);
    dialog_->setWindowTitle(title_);
    dialog_->setStage(label_, cancellable_);
    dialog_->show();
}

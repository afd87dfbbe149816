#pragma once

#include "store/work_progress.h"

#include <QElapsedTimer>
#include <QString>
#include <chrono>
#include <memory>

class QDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// Long work on the window's own thread: a wait cursor at once, the windows repainted while the
// work goes on, and a progress dialog once it has taken longer than `appearAfter`.
//
// Until the dialog appears, only paint and timer events get through; user input waits. The
// dialog is application-modal, so from then on the only thing a user can press is its "中止"
// (shown while the work may stop).
class WorkProgressDialog {
public:
    // The stage that rebuilds the trees after opening a family or after a command.
    static inline const QString kBuildingTreeStage = QStringLiteral("系図を組み立てています。");

    // Half a second: shorter work shows no dialog. Tests set it to zero.
    static inline std::chrono::milliseconds appearAfter{500};

    WorkProgressDialog(QWidget* window, const QString& title, const QString& label,
                       bool cancellable);
    ~WorkProgressDialog();
    WorkProgressDialog(const WorkProgressDialog&) = delete;
    WorkProgressDialog& operator=(const WorkProgressDialog&) = delete;

    // The step to hand to the work; it answers false once "中止" has been pressed. A total of
    // 0 means the work cannot tell how far it is.
    ProgressStep step();
    // The next stage of the work, with its own text and whether it may stop.
    void beginStage(const QString& label, bool cancellable);
    bool cancelled() const { return cancelled_; }

private:
    class Dialog;

    bool advance(qint64 done, qint64 total);
    void showDialog();

    QWidget* window_;
    QString title_;
    QString label_;
    bool cancellable_;
    bool cancelled_ = false;
    QElapsedTimer started_;
    QElapsedTimer sinceEvents_;
    std::unique_ptr<Dialog> dialog_;
};

#pragma once

#include "store/folder_copy.h"
#include "ui/shared/work_progress_dialog.h"

// The progress of a folder copy in the program's progress dialog, with "中止" until the copy
// is in place; while the folder it replaced is being deleted, the dialog says so and can no
// longer stop.
class CopyProgress {
public:
    CopyProgress(QWidget* parent, const QString& title, const QString& label);

    // The callback to hand to folder_copy; false once the user has pressed "中止".
    folder_copy::ProgressCallback callback();

private:
    WorkProgressDialog work_;
    ProgressStep step_;
    bool finishing_ = false;
};

#pragma once

#include "store/folder_copy.h"

#include <QElapsedTimer>
#include <QProgressDialog>

// The progress of a folder copy in a modal dialog with a "中止" button, which goes away once
// the copy is in place and only the folder it replaced is being deleted. The dialog appears
// only when the copy looks like taking more than half a second, so small folders copy
// without a flash of it.
class CopyProgress {
public:
    CopyProgress(QWidget* parent, const QString& title, const QString& label);

    // The callback to hand to folder_copy; false once the user has pressed "中止".
    folder_copy::ProgressCallback callback();

private:
    void update(const folder_copy::Progress& progress);

    QProgressDialog dialog_;
    QElapsedTimer sinceUpdate_;
    int shownPermille_ = -1;
    bool finishing_ = false;
};

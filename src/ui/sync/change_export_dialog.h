#pragma once

#include "sync/change_file.h"

#include <QDialog>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QRadioButton;

// Which changes 「変更を書き出す…」 writes, and for whom: those since the last change file written
// for the copy named (the usual exchange; a copy named for the first time gets all of them), or
// all of them (for a copy that lost the last file). The copies exchanged with before are offered,
// the most recent first.
class ChangeExportDialog : public QDialog {
    Q_OBJECT
public:
    ChangeExportDialog(const std::vector<change_file::Recipient>& recipients,
                       QWidget* parent = nullptr);

    // Shows the dialog; none for キャンセル.
    static std::optional<change_file::ExportTarget>
    ask(QWidget* parent, const std::vector<change_file::Recipient>& recipients);

    change_file::ExportTarget target() const;

private:
    // Says what "since the last file" means for the name typed.
    void describeRecipient();

    std::vector<change_file::Recipient> recipients_;
    QComboBox* recipient_;
    QLabel* lastWritten_;
    QRadioButton* sinceLast_;
    QRadioButton* all_;
};

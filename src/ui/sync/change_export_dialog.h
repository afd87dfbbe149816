#pragma once

#include <QDialog>
#include <optional>

class QRadioButton;

// Which changes 「変更を書き出す…」 writes: those since the last change file written from this
// family (the usual exchange with another copy), or all of them (for a copy that never had
// any, or lost the last file).
class ChangeExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit ChangeExportDialog(QWidget* parent = nullptr);

    // Shows the dialog; true for all changes, false for those since the last export, none
    // for キャンセル.
    static std::optional<bool> ask(QWidget* parent);

    bool allChosen() const;

private:
    QRadioButton* sinceLast_;
    QRadioButton* all_;
};

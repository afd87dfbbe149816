#include "ui/sync/change_export_dialog.h"

#include "ui/shared/fonts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

ChangeExportDialog::ChangeExportDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgExportChanges"));
    setWindowTitle(QStringLiteral("変更を書き出す"));
    setFont(gothicFont(10));
    auto* text = new QLabel(QStringLiteral("ほかの写しに渡す変更ファイルを作ります。どの変更を"
                                           "書き出しますか。"),
                            this);
    text->setWordWrap(true);
    sinceLast_ = new QRadioButton(QStringLiteral("前回書き出した後の変更だけ"), this);
    sinceLast_->setObjectName(QStringLiteral("Option_SinceLastExport"));
    sinceLast_->setChecked(true);
    all_ = new QRadioButton(QStringLiteral("すべての変更（初めて渡す写しや、前回のファイルを"
                                           "なくした写しに）"),
                            this);
    all_->setObjectName(QStringLiteral("Option_AllChanges"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("書き出す"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("Command_ExportOk"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    buttons->button(QDialogButtonBox::Cancel)
        ->setObjectName(QStringLiteral("Command_ExportCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(sinceLast_);
    layout->addWidget(all_);
    layout->addWidget(buttons);
}

bool ChangeExportDialog::allChosen() const {
    return all_->isChecked();
}

std::optional<bool> ChangeExportDialog::ask(QWidget* parent) {
    auto* dialog = new ChangeExportDialog(parent);
    // The dialog may go with its window while it is open.
    const QPointer<ChangeExportDialog> alive(dialog);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (alive.isNull()) {
        return std::nullopt;
    }
    const bool all = dialog->allChosen();
    delete dialog;
    return accepted ? std::optional<bool>(all) : std::nullopt;
}

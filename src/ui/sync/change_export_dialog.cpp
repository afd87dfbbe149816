/*
 * Lets the user pick a known recipient or type a new one, and choose changes since the last export
 * or all changes. ask runs it modally and returns the choice, or none on cancel. While the name is
 * edited, describeRecipient looks it up in the known list and says when that recipient was last
 * written to.
 */
#include "ui/sync/change_export_dialog.h"

#include "ui/shared/fonts.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

ChangeExportDialog::ChangeExportDialog(const std::vector<change_file::Recipient>& recipients,
                                       QWidget* parent)
    : QDialog(parent), recipients_(recipients) {
    setObjectName(QStringLiteral("dlgExportChanges"));
    setWindowTitle(QStringLiteral("変更を書き出す"));
    setFont(gothicFont(10));
    auto* text = new QLabel(QStringLiteral("ほかの写しに渡す変更ファイルを作ります。渡す相手と、"
                                           "どの変更を書き出すかを選んでください。"),
                            this);
    text->setWordWrap(true);
    recipient_ = new QComboBox(this);
    recipient_->setObjectName(QStringLiteral("Combo_Recipient"));
    // Editable, so a new recipient can be typed. NoInsert keeps typed names out of the list, which
    // stays the known recipients.
    recipient_->setEditable(true);
    recipient_->setInsertPolicy(QComboBox::NoInsert);
    recipient_->lineEdit()->setMaxLength(change_file::kMaxRecipientLength);
    recipient_->lineEdit()->setPlaceholderText(QStringLiteral("例: 鈴木 花子"));
    // Adding items to the empty combo makes the first known recipient current, so the dialog opens
    // on it when the list is non-empty.
    for (const change_file::Recipient& known : recipients_) {
        recipient_->addItem(known.name);
    }
    recipient_->setMinimumContentsLength(16);
    lastWritten_ = new QLabel(this);
    lastWritten_->setObjectName(QStringLiteral("Label_LastWritten"));
    lastWritten_->setWordWrap(true);
    sinceLast_ = new QRadioButton(QStringLiteral("前回書き出した後の変更だけ"), this);
    sinceLast_->setObjectName(QStringLiteral("Option_SinceLastExport"));
    // The two radio buttons share a parent and are auto-exclusive, so exactly one is checked.
    sinceLast_->setChecked(true);
    all_ = new QRadioButton(QStringLiteral("すべての変更（前回のファイルをなくした相手に）"), this);
    all_->setObjectName(QStringLiteral("Option_AllChanges"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("書き出す"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("Command_ExportOk"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    buttons->button(QDialogButtonBox::Cancel)
        ->setObjectName(QStringLiteral("Command_ExportCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // An editable combo changes its edit text both on typing and on picking an item, so the
    // description follows either.
    connect(recipient_, &QComboBox::editTextChanged, this, &ChangeExportDialog::describeRecipient);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("渡す相手:"), recipient_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(form);
    layout->addWidget(lastWritten_);
    layout->addWidget(sinceLast_);
    layout->addWidget(all_);
    layout->addWidget(buttons);
    // Called once, so the label has text before the dialog is first shown.
    describeRecipient();
    // Wide enough that what is said of the name keeps to one line.
    setMinimumWidth(lastWritten_->fontMetrics().horizontalAdvance(QStringLiteral(
                        "この相手には初めて書き出します。すべての変更を書き出します。")) +
                    40);
}

void ChangeExportDialog::describeRecipient() {
    // simplified() trims the ends and collapses inner runs of whitespace, so "  A   B " matches a
    // known "A B".
    const QString name = recipient_->currentText().simplified();
    if (name.isEmpty()) {
        lastWritten_->setText(
            QStringLiteral("相手を区別せず、名前なしで前回書き出した後の変更を書き出します。"));
        return;
    }
    const auto known = std::find_if(recipients_.begin(), recipients_.end(),
                                    [&](const auto& recipient) { return recipient.name == name; });
    // A known recipient with no recorded time is described like a new one.
    if (known == recipients_.end() || known->lastWritten.isEmpty()) {
        lastWritten_->setText(
            QStringLiteral("この相手には初めて書き出します。すべての変更を書き出します。"));
        return;
    }
    // Parsed as ISO 8601 and shown in local time to the minute.
    const QDateTime written = QDateTime::fromString(known->lastWritten, Qt::ISODate);
    lastWritten_->setText(
        QStringLiteral("この相手には %1 に書き出しました。")
            .arg(written.toLocalTime().toString(QStringLiteral("yyyy/MM/dd hh:mm"))));
}

change_file::ExportTarget ChangeExportDialog::target() const {
    // Uses the same simplification as describeRecipient. The bool is true when all changes are to
    // be written.
    return {recipient_->currentText().simplified(), all_->isChecked()};
}

std::optional<change_file::ExportTarget>
ChangeExportDialog::ask(QWidget* parent, const std::vector<change_file::Recipient>& recipients) {
    auto* dialog = new ChangeExportDialog(recipients, parent);
    // The dialog may go with its window while it is open.
    const QPointer<ChangeExportDialog> alive(dialog);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (alive.isNull()) {
        return std::nullopt;
    }
    // Read before deleting. A rejected dialog still yields no target.
    const change_file::ExportTarget target = dialog->target();
    delete dialog;
    return accepted ? std::optional(target) : std::nullopt;
}

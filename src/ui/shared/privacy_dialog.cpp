/*
 * Wraps a PrivacyChoicesBox between an explanatory label and 「出力」/キャンセル buttons, for the question
 * asked before an export. ask builds the dialog on the stack, runs it modally, or lets
 * answerForTests answer in the user's place, and copies the choices out before the dialog is
 * destroyed.
 */
#include "ui/shared/privacy_dialog.h"

#include "ui/shared/privacy_choices_box.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PrivacyDialog::PrivacyDialog(const QString& caption, const QString& text,
                             const family::PrivacyOptions& initial, PrivacySettings& settings,
                             Prompter& prompter, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("Form_PrivacyChoice"));
    setWindowTitle(caption);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setWordWrap(true);
    layout->addWidget(label);
    choices_ = new PrivacyChoicesBox(settings, prompter, this);
    // The choices are loaded before the dialog is shown, and setOptions emits no changed() while
    // it loads them.
    choices_->setOptions(initial);
    layout->addWidget(choices_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* go = buttons->addButton(QStringLiteral("出力(&O)"), QDialogButtonBox::AcceptRole);
    go->setObjectName(QStringLiteral("Command_PrivacyGo"));
    go->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("Command_PrivacyCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The width is fixed at 460 pixels, and the height is whatever the layout asks for.
    resize(460, sizeHint().height());
}

family::PrivacyOptions PrivacyDialog::options() const {
    return choices_->options();
}

std::optional<family::PrivacyOptions> PrivacyDialog::ask(const QString& caption,
                                                         const QString& text,
                                                         const family::PrivacyOptions& initial,
                                                         PrivacySettings& settings,
                                                         Prompter& prompter, QWidget* parent) {
    PrivacyDialog dialog(caption, text, initial, settings, prompter, parent);
    // When the test hook is set, exec() is never called and the hook's result stands for the
    // answer.
    const bool goOn = answerForTests ? answerForTests(dialog) : dialog.exec() == QDialog::Accepted;
    if (!goOn) {
        return std::nullopt;
    }
    return dialog.options();
}

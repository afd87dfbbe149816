/*
 * Builds the two modal dialogs the share menu uses: a server-login form whose fields depend on the
 * purpose, and a form for a relative's login and role. Each is shown through its static ask, which
 * runs it with exec and reads the fields only after acceptance, returning nothing on cancel. In
 * both, OK stays disabled while a required field is blank or only spaces, and is checked again on
 * every edit.
 */
#include "ui/server/server_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both dialogs get their buttons here; OK is made the default so Enter in a field presses it, and
// the object names given are how the callers find the OK button again.
QDialogButtonBox* okCancel(QDialog* dialog, const QString& okText, const QString& okName,
                           const QString& cancelName) {
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* ok = buttons->addButton(okText, QDialogButtonBox::AcceptRole);
    ok->setObjectName(okName);
    ok->setAccessibleName(okText);
    ok->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(cancelName);
    cancel->setAccessibleName(QStringLiteral("キャンセル"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// Wrapped labels for the explanatory text at the top of each dialog, so long sentences break to
// the dialog's width.
QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

} // namespace

ServerLoginDialog::ServerLoginDialog(Purpose purpose, const ServerLogin& initial,
                                     const QString& server, QWidget* parent)
    : QDialog(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    QString okText;
    // Only the title, the note and the OK text depend on the purpose here; which fields appear is
    // decided further down.
    switch (purpose) {
    case Purpose::Share:
        setObjectName(QStringLiteral("dlgShareFamily"));
        setWindowTitle(QStringLiteral("この家族を共有する"));
        layout->addWidget(note(QStringLiteral("親族が PostgreSQL サーバーに用意したデータベースへ、"
                                              "この家系図を送ります。持ち主のログイン名で"
                                              "つなぎます。パスワードはデスクトップの鍵束に"
                                              "しまい、ファイルには書きません。"),
                               this));
        okText = QStringLiteral("共有する");
        break;
    case Purpose::Join:
        setObjectName(QStringLiteral("dlgJoinFamily"));
        setWindowTitle(QStringLiteral("招待状から参加する"));
        layout->addWidget(
            note(QStringLiteral("サーバー: %1\nサーバーの家系図から、新しい家系図ファイルを"
                                "作ります。")
                     .arg(server),
                 this));
        okText = QStringLiteral("参加する");
        break;
    case Purpose::Password:
        setObjectName(QStringLiteral("dlgServerPassword"));
        setWindowTitle(QStringLiteral("共有サーバーのパスワード"));
        layout->addWidget(
            note(QStringLiteral("サーバー: %1\nパスワードを入れてください。").arg(server), this));
        okText = QStringLiteral("OK");
        break;
    }
    layout->addLayout(form);
    // Makes one labelled row; a required field joins required_ and rechecks the OK button on each
    // change. Nothing here marks the password required, so an empty password never disables OK.
    const auto field = [&](const QString& label, const QString& name, const QString& value,
                           bool required) {
        auto* edit = new QLineEdit(value, this);
        edit->setObjectName(name);
        edit->setAccessibleName(label);
        form->addRow(label, edit);
        if (required) {
            required_.append(edit);
            connect(edit, &QLineEdit::textChanged, this, &ServerLoginDialog::checkFilled);
        }
        return edit;
    };
    // Share alone asks for the server address; for Join and Password these stay null and login()
    // reports them empty.
    if (purpose == Purpose::Share) {
        host_ = field(QStringLiteral("サーバー"), QStringLiteral("Text_ServerHost"), initial.host,
                      true);
        port_ =
            field(QStringLiteral("ポート"), QStringLiteral("Text_ServerPort"), initial.port, true);
        database_ = field(QStringLiteral("データベース"), QStringLiteral("Text_Database"),
                          initial.database, true);
    }
    login_ = field(QStringLiteral("ログイン名"), QStringLiteral("Text_Login"), initial.login, true);
    // For Password the login is shown but fixed, so only the password can be changed.
    login_->setReadOnly(purpose == Purpose::Password);
    password_ = field(QStringLiteral("パスワード"), QStringLiteral("Text_Password"),
                      initial.password, false);
    password_->setEchoMode(QLineEdit::Password);
    if (purpose == Purpose::Join) {
        familyName_ = field(QStringLiteral("家系図の名前"), QStringLiteral("Text_FamilyName"),
                            initial.familyName, true);
    }
    QDialogButtonBox* buttons = okCancel(this, okText, QStringLiteral("Command_ServerOk"),
                                         QStringLiteral("Command_ServerCancel"));
    // Found by the name passed to okCancel just above; checkFilled relies on this pointer being
    // set.
    ok_ = findChild<QPushButton*>(QStringLiteral("Command_ServerOk"));
    layout->addWidget(buttons);
    // Checked once now so that OK starts disabled when an initial required value is missing,
    // before any edit.
    checkFilled();
    (purpose == Purpose::Password ? password_ : required_.constFirst())->setFocus();
}

void ServerLoginDialog::checkFilled() {
    bool filled = true;
    // A value of only spaces counts as empty, since it is trimmed first.
    for (const QLineEdit* edit : std::as_const(required_)) {
        filled = filled && !edit->text().trimmed().isEmpty();
    }
    ok_->setEnabled(filled);
}

ServerLogin ServerLoginDialog::login() const {
    // Fields not built for this purpose read as empty, so a Join returns an empty port rather than
    // the struct's 5432. The password is the only value returned untrimmed.
    const auto text = [](const QLineEdit* edit) {
        return edit == nullptr ? QString() : edit->text().trimmed();
    };
    return ServerLogin{text(host_),  text(port_),       text(database_),
                       text(login_), password_->text(), text(familyName_)};
}

std::optional<ServerLogin> ServerLoginDialog::ask(Purpose purpose, const ServerLogin& initial,
                                                  const QString& server, QWidget* parent) {
    ServerLoginDialog dialog(purpose, initial, server, parent);
    // The dialog lives on this stack frame, so its fields are read before it goes.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.login();
}

InvitationDialog::InvitationDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgMakeInvitation"));
    setWindowTitle(QStringLiteral("招待状を作る"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note(QStringLiteral("サーバーにある親族のログイン名と、その人の役割を"
                                          "選んでください。招待状にはパスワードは入りません。"),
                           this));
    auto* form = new QFormLayout;
    layout->addLayout(form);
    login_ = new QLineEdit(this);
    login_->setObjectName(QStringLiteral("Text_MemberLogin"));
    login_->setAccessibleName(QStringLiteral("ログイン名"));
    form->addRow(QStringLiteral("ログイン名"), login_);
    role_ = new QComboBox(this);
    role_->setObjectName(QStringLiteral("Combo_MemberRole"));
    role_->setAccessibleName(QStringLiteral("役割"));
    // member() returns the item's data string, not the label shown to the user.
    role_->addItem(QStringLiteral("編集者（すべて変更できる）"), QStringLiteral("editor"));
    role_->addItem(QStringLiteral("親族（見て、変更を提案する。存命の人の住所などは見えない）"),
                   QStringLiteral("relative"));
    role_->addItem(QStringLiteral("閲覧者（亡くなった人だけ見える）"), QStringLiteral("guest"));
    // Index 1 preselects the relative role.
    role_->setCurrentIndex(1);
    form->addRow(QStringLiteral("役割"), role_);
    QDialogButtonBox* buttons =
        okCancel(this, QStringLiteral("作る"), QStringLiteral("Command_InvitationOk"),
                 QStringLiteral("Command_InvitationCancel"));
    ok_ = findChild<QPushButton*>(QStringLiteral("Command_InvitationOk"));
    layout->addWidget(buttons);
    // OK starts disabled because the login starts empty; the lambda below re-enables it once the
    // login holds something besides spaces.
    ok_->setEnabled(false);
    connect(login_, &QLineEdit::textChanged, this,
            [this](const QString& text) { ok_->setEnabled(!text.trimmed().isEmpty()); });
}

InvitationDialog::Member InvitationDialog::member() const {
    return Member{login_->text().trimmed(), role_->currentData().toString()};
}

std::optional<InvitationDialog::Member> InvitationDialog::ask(QWidget* parent) {
    InvitationDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.member();
}

#pragma once

#include <QDialog>
#include <QString>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;

// What the user gives to meet a shared family's server.
struct ServerLogin {
    QString host;
    QString port = QStringLiteral("5432");
    QString database;
    QString login;
    QString password;
    QString familyName; // the family file a join makes
};

// The server's address and a login: 「この家族を共有する…」 asks for all of it, 「招待状から参加
// する…」 for the login, its password and the name of the new family file (the server is the
// invitation's), and a sync whose password the server refused for the password alone.
class ServerLoginDialog : public QDialog {
    Q_OBJECT
public:
    enum class Purpose { Share, Join, Password };

    ServerLoginDialog(Purpose purpose, const ServerLogin& initial, const QString& server,
                      QWidget* parent = nullptr);

    // Shows the dialog; none for キャンセル. `server` is the address shown when it is not asked.
    static std::optional<ServerLogin> ask(Purpose purpose, const ServerLogin& initial,
                                          const QString& server, QWidget* parent);

    ServerLogin login() const;

private:
    void checkFilled();

    QLineEdit* host_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLineEdit* database_ = nullptr;
    QLineEdit* login_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* familyName_ = nullptr;
    QList<QLineEdit*> required_;
    QPushButton* ok_ = nullptr;
};

// 「招待状を作る…」: the login a relative has on the server and the role the family gives it.
class InvitationDialog : public QDialog {
    Q_OBJECT
public:
    struct Member {
        QString login;
        QString role; // editor, relative or guest
    };

    explicit InvitationDialog(QWidget* parent = nullptr);
    static std::optional<Member> ask(QWidget* parent);

    Member member() const;

private:
    QLineEdit* login_;
    QComboBox* role_;
    QPushButton* ok_;
};

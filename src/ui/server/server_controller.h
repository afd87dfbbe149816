#pragma once

#include "ui/commands/command_runner.h"
#include "ui/shared/ui_services.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <future>
#include <memory>

struct AppState;
class FamilySession;
class FamilyTrees;
class PasswordStore;
class QLabel;
class WorkspaceSurface;

class QSocketNotifier;

namespace pg {
class Connection;
}
namespace shared_family {
struct Exchange;
}

// The 「共有」 menu: a family shared by relatives through a PostgreSQL server. 「この家族を
// 共有する…」 uploads the open family, 「招待状を作る…」 admits a relative's login and writes
// the invitation, 「招待状から参加する…」 makes a new family file from the server's copy and
// opens it, 「同期」 sends the outbox and merges what others sent through the family's session,
// as one undo step. The network runs on a thread of its own while the window repaints. The
// label for the window's status corner says how this copy stands with the server.
//
// While a shared family is open, a connection of its own listens for the server's news of
// each batch: what another copy commits is taken in at once, and what this copy commits is
// sent at once, both quietly, when no edit or question is open (else as soon as none is).
class ServerController : public QObject {
    Q_OBJECT
public:
    // The file dialogs for an invitation, offered a full path or a folder; tests put choosers
    // of their own here. Empty for the user's cancel.
    static inline std::function<QString(QWidget* parent, const QString& suggested)>
        chooseInvitationTarget;
    static inline std::function<QString(QWidget* parent, const QString& folder)>
        chooseInvitationSource;
    // Where passwords are kept; none: the desktop's keyring.
    static inline PasswordStore* passwords = nullptr;

    ServerController(AppState& state, UiServices services, FamilySession& session,
                     FamilyTrees& trees, WorkspaceSurface& surface, QObject* parent = nullptr);
    ~ServerController() override;

    void shareFamily();
    void makeInvitation();
    void joinFamily();
    void syncNow();

    // 同期済み, 未送信 n 件, オフライン or 食い違い n 件; empty for a family not shared.
    QLabel* statusLabel() const { return status_; }
    bool isListening() const { return listener_ != nullptr; }

Q_SIGNALS:
    // A sync kept conflicts for the user to decide.
    void conflictsKept();
    // A join made the family file `path`, to be opened in place of this one.
    void familyJoined(const QString& path);
    // A meeting with the server ended, in step or not.
    void exchanged();
    // The server's news of new batches reaches this copy from now on.
    void listening();

private:
    // Tells the user why the family cannot take part now; false when it can.
    bool refusedNow(const QString& caption);
    // Meets the server and takes in what it sent; `quiet` tells nothing but failures of the
    // merge. False when the server could not be met.
    bool exchange(bool send, bool quiet);
    // Merges what the server sent as one command; false when the merge did not happen.
    bool takeIn(const shared_family::Exchange& exchange, const QString& caption, bool quiet,
                int* merged, int* conflicts);
    void showStatus();
    // The listening connection for the open family; none for a family not shared.
    void startListening();
    void stopListening();
    void listenerReady();
    void notified();
    // A quiet exchange as soon as the window is free for it.
    void requestExchange();
    bool busy() const;
    PasswordStore& store() const;
    // Keeps `password` for `address`; tells the user when the keyring cannot keep it.
    void keep(const QString& address, const QString& password, const QString& caption);

    AppState& state_;
    UiServices services_;
    FamilySession& session_;
    FamilyTrees& trees_;
    WorkspaceSurface& surface_;
    CommandRunner runner_{services_.prompter, surface_};
    QLabel* status_;
    // The last meeting with the server failed for want of it.
    bool offline_ = false;
    // A password given in this session for the copy's address, when the keyring keeps none.
    QString sessionPassword_;
    bool exchanging_ = false;
    // The batches of the open family the server does not have yet, as last shown.
    int waiting_ = 0;
    std::future<std::unique_ptr<pg::Connection>> connecting_;
    std::unique_ptr<pg::Connection> listener_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer connectPoll_;
    QTimer exchangeSoon_;
    QTimer listenAgain_;
};

/*
 * ServerController links the open family to its shared server. Its menu actions share a family,
 * make or use an invitation, and sync on demand. Alongside them it keeps a LISTEN connection,
 * opened on a worker thread and collected by connectPoll_. A server notification or a local commit
 * schedules a quiet exchange through exchangeSoon_, which waits while the user is busy. exchange
 * sends the outbox and fetches others' batches, then takeIn merges them through the command
 * runner, and showStatus refreshes the corner label and waiting_. Network work leaves the GUI
 * thread through awayFromWindow, and passwords come from the keyring or from sessionPassword_.
 */
#include "ui/server/server_controller.h"

#include "server/pg_connection.h"
#include "server/server_error.h"
#include "server/shared_family.h"
#include "store/change_log_tables.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/sharing_tables.h"
#include "store/store_error.h"
#include "sync/merge.h"
#include "tree/app_state.h"
#include "tree/family_session.h"
#include "tree/family_trees.h"
#include "ui/commands/command_refusal.h"
#include "ui/commands/toolbar_commands.h"
#include "ui/commands/workspace_surface.h"
#include "ui/server/password_store.h"
#include "ui/server/server_dialogs.h"
#include "ui/shared/prompter.h"
#include "ui/shared/work_progress_dialog.h"
#include "ui/sync/author_name.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <chrono>
#include <future>

namespace {

const QString kShareCaption = QStringLiteral("この家族を共有する");
const QString kInvitationCaption = QStringLiteral("招待状を作る");
const QString kJoinCaption = QStringLiteral("招待状から参加する");
const QString kSyncCaption = QStringLiteral("同期");
const QString kInvitationFilter =
    QStringLiteral("ケイフナの招待状 (*.keifuna-invitation);;すべてのファイル (*)");
const QString kInvitationSuffix = QStringLiteral("keifuna-invitation");
const QString kOutboxKept = QStringLiteral("未送信の変更は家系図ファイルに残してあります。");

// Falls back to the home folder when the platform names no documents folder, or names one that
// does not exist.
QString documentsFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder.isEmpty() || !QFileInfo(folder).isDir() ? QDir::homePath() : folder;
}

// Runs `work` on a thread of its own while the windows repaint; what the user does waits, and
// after a moment a progress dialog says what goes on. Rethrows what the work threw.
template <typename Work>
auto awayFromWindow(QWidget* parent, const QString& caption, const QString& label, Work work) {
    WorkProgressDialog progress(parent, caption, label, false);
    // std::launch::async forces a new thread. A deferred launch would run the work inside get()
    // and freeze the windows.
    auto future = std::async(std::launch::async, std::move(work));
    const ProgressStep step = progress.step();
    // Waits in 20 ms slices and calls the progress step between them, with no count to report.
    while (future.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        step(0, 0);
    }
    // get() returns the work's result or rethrows its exception here on the GUI thread, so callers
    // catch ServerError and StoreError as if the work had run inline.
    return future.get();
}

// Whether the server turned the login away for its password (not for being out of reach).
bool passwordRefused(const ServerError& error) {
    // Decided by the message text alone: any message containing "password", in any letter case,
    // counts.
    return error.message().contains(QStringLiteral("password"), Qt::CaseInsensitive);
}

// How many batches of this copy's log the server does not have yet.
int outboxSize(FamilyFile& file) {
    // The pushed key holds the last batch number the server has. A missing key gives an empty
    // string, which toLongLong turns into 0, so then every batch counts. For example, pushed 12
    // with batches 1 to 15 gives 3.
    const qint64 pushed =
        sharing_tables::value(file, sharing_tables::kPushedKey).value_or(QString()).toLongLong();
    FamilyFile::Statement count(
        file, QStringLiteral("SELECT count(*) FROM \"変更バッチ\" WHERE \"連番\" > ?"));
    count.bind(1, pushed);
    return count.step() ? static_cast<int>(count.columnInt(0)) : 0;
}

// Thrown out of a merge the command runner did not complete; it has told the user already.
struct MergeNotDone {};

} // namespace

// Builds the status label and the four actions, each a QObject child of this controller, then
// wires the session signals and the three timers.
ServerController::ServerController(AppState& state, UiServices services, FamilySession& session,
                                   FamilyTrees& trees, WorkspaceSurface& surface, QObject* parent)
    : QObject(parent), state_(state), services_(services), session_(session), trees_(trees),
      surface_(surface), status_(new QLabel) {
    status_->setObjectName(QStringLiteral("Label_ShareStatus"));
    status_->setAccessibleName(QStringLiteral("共有の状態"));
    status_->setContentsMargins(8, 0, 8, 0);
    status_->setAlignment(Qt::AlignCenter);
    // Wide enough for every text from the start: the menu bar places its corner once.
    status_->setMinimumWidth(
        status_->fontMetrics().horizontalAdvance(QStringLiteral("食い違い 9999 件")) + 16);
    // Every call below drops the returned action, so each action stays reachable only as a child
    // of this controller.
    const auto action = [this](const QString& caption, const QString& name, auto run) {
        auto* entry = new QAction(caption, this);
        entry->setObjectName(name);
        connect(entry, &QAction::triggered, this, run);
        return entry;
    };
    action(QStringLiteral("この家族を共有する…"), QStringLiteral("ShareFamily"),
           &ServerController::shareFamily);
    action(QStringLiteral("招待状を作る…"), QStringLiteral("MakeInvitation"),
           &ServerController::makeInvitation);
    action(QStringLiteral("招待状から参加する…"), QStringLiteral("JoinFamily"),
           &ServerController::joinFamily);
    action(QStringLiteral("同期"), QStringLiteral("SyncNow"), &ServerController::syncNow);
    // When the rows change, no open family drops the listener. Rows that are present start one
    // only if none exists and none is being opened, so a reopening never doubles the connection.
    connect(&session_, &FamilySession::rowsReplaced, this, [this](Records* records) {
        showStatus();
        if (records == nullptr) {
            stopListening();
        } else if (!listener_ && !connecting_.valid()) {
            startListening();
        }
    });
    connect(&session_, &FamilySession::closing, this, [this] { stopListening(); });
    connect(&session_, &FamilySession::changed, this, [this] {
        showStatus();
        // What this copy committed goes to the server at once.
        if (!exchanging_ && waiting_ > 0) {
            requestExchange();
        }
    });
    // Checks the background connect every 50 ms instead of blocking on it.
    connectPoll_.setInterval(50);
    connect(&connectPoll_, &QTimer::timeout, this, &ServerController::listenerReady);
    // Single-shot: each requestExchange restarts it, so a burst of notifications or commits
    // collapses into one exchange.
    exchangeSoon_.setSingleShot(true);
    exchangeSoon_.setInterval(200);
    connect(&exchangeSoon_, &QTimer::timeout, this, [this] {
        // While the user is busy, the timer re-arms itself every 200 ms instead of dropping the
        // request; the exchange then runs quietly and sends.
        if (busy()) {
            exchangeSoon_.start();
        } else if (session_.records() != nullptr && !exchanging_) {
            exchange(true, true);
        }
    });
    // A server out of reach is tried again now and then.
    listenAgain_.setSingleShot(true);
    listenAgain_.setInterval(30000);
    connect(&listenAgain_, &QTimer::timeout, this, [this] {
        // Runs only if the family is still open and no listener exists or is pending; the exchange
        // then picks up whatever was missed while offline.
        if (session_.records() != nullptr && !listener_ && !connecting_.valid()) {
            startListening();
            requestExchange();
        }
    });
}

ServerController::~ServerController() {
    // The label lives in the window's corner unless the window never took it.
    if (status_->parent() == nullptr) {
        delete status_;
    }
}

// Acts only for an open, shared family that has a change log. Address and certificate are read
// here on the GUI thread and copied into the lambda, so the worker never touches the file.
void ServerController::startListening() {
    Records* records = session_.records();
    QString address;
    QString certificate;
    try {
        if (records == nullptr || !change_log_tables::present(records->file()) ||
            !shared_family::isShared(*records)) {
            return;
        }
        address = *sharing_tables::value(records->file(), sharing_tables::kServerKey);
        certificate = sharing_tables::value(records->file(), sharing_tables::kCertificateKey)
                          .value_or(QString());
    } catch (const StoreError&) {
        return; // the file cannot be read now; the next opening listens
    }
    // A password in the keyring wins. sessionPassword_ covers a keyring that refused to store one;
    // with neither, an empty password is sent.
    const QString password = store().read(address).value_or(sessionPassword_);
    connecting_ = std::async(std::launch::async, [address, password, certificate] {
        auto connection = std::make_unique<pg::Connection>(address, password, certificate);
        connection->listen(QStringLiteral("keifuna_batches"));
        return connection;
    });
    connectPoll_.start();
}

// Called by connectPoll_. It returns at once until the future is ready, so it never blocks.
void ServerController::listenerReady() {
    if (!connecting_.valid() ||
        connecting_.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        return;
    }
    connectPoll_.stop();
    try {
        // get() moves the connection out and leaves the future invalid, which is what the "not
        // connecting" guards elsewhere test.
        listener_ = connecting_.get();
    } catch (const ServerError&) {
        // On failure, clearing the future and starting listenAgain_ makes a retry run 30 s later.
        connecting_ = {};
        listenAgain_.start();
        return;
    }
    // Watches the connection's socket, so server notifications arrive through the event loop.
    notifier_ = std::make_unique<QSocketNotifier>(listener_->socket(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &ServerController::notified);
    Q_EMIT listening();
}

// Stops all three timers and drops the listener. A connect still under way is waited for, and its
// connection is then discarded.
void ServerController::stopListening() {
    connectPoll_.stop();
    exchangeSoon_.stop();
    listenAgain_.stop();
    notifier_.reset();
    listener_.reset();
    if (connecting_.valid()) {
        connecting_.wait();
        connecting_ = {};
    }
}

// Each readable socket drains the notifications, and any count above zero schedules an exchange. A
// read failure marks the copy offline and schedules a reconnect.
void ServerController::notified() {
    try {
        if (listener_->takeNotifications() > 0) {
            requestExchange();
        }
    } catch (const ServerError&) {
        notifier_.reset();
        listener_.reset();
        offline_ = true;
        showStatus();
        listenAgain_.start();
    }
}

// Any of these defers an automatic exchange: one already running, an open message box, pending
// tree edits, a panel over the trees, any modal widget, or a disabled main window.
bool ServerController::busy() const {
    QWidget* window = surface_.dialogParent();
    return exchanging_ || services_.prompter.boxOpen() || trees_.editsPending() ||
           panelOpenOverTrees(surface_) || QApplication::activeModalWidget() != nullptr ||
           (window != nullptr && !window->isEnabled());
}

// When busy, the exchange waits 200 ms, otherwise it fires on the next pass of the event loop.
// Either way the timer checks busy again before acting.
void ServerController::requestExchange() {
    exchangeSoon_.start(busy() ? 200 : 0);
}

// The `passwords` member, when set, replaces the desktop keyring.
PasswordStore& ServerController::store() const {
    return passwords != nullptr ? *passwords : PasswordStore::keyring();
}

// An empty password is never stored. When the keyring write fails, the password is kept only in
// sessionPassword_ for this run, and the user is told.
void ServerController::keep(const QString& address, const QString& password,
                            const QString& caption) {
    if (password.isEmpty()) {
        return;
    }
    if (!store().write(address, password)) {
        sessionPassword_ = password;
        services_.prompter.inform(
            surface_.dialogParent(),
            QStringLiteral("デスクトップの鍵束にパスワードをしまえませんでした。ケイフナを閉じる"
                           "までは覚えておきますが、次に開いたときにもう一度たずねます。"),
            caption);
    }
}

// True when a sharing command must not run: no family open, edits judged by refusedWhileEditing,
// or a file without the change-log or sharing tables. Only the table case is reported from here; a
// closed family returns silently.
bool ServerController::refusedNow(const QString& caption) {
    QWidget* main = surface_.dialogParent();
    if (session_.records() == nullptr) {
        return true;
    }
    if (refusedWhileEditing(surface_, trees_, services_.prompter, main, caption)) {
        return true;
    }
    if (!change_log_tables::present(session_.records()->file()) ||
        !sharing_tables::present(session_.records()->file())) {
        tellChangeLogMissing(services_.prompter, main, QStringLiteral("共有はできません。"),
                             caption);
        return true;
    }
    return false;
}

void ServerController::showStatus() {
    // Zeroed first, so a closed, unshared or unreadable family leaves no count that would make
    // each commit start an exchange.
    waiting_ = 0;
    Records* records = session_.records();
    int conflicts = 0;
    int waiting = 0;
    try {
        if (records == nullptr || !change_log_tables::present(records->file()) ||
            !shared_family::isShared(*records)) {
            status_->clear();
            status_->setToolTip(QString());
            return;
        }
        conflicts = static_cast<int>(merge::openConflicts(*records).size());
        waiting = outboxSize(records->file());
    } catch (const StoreError&) {
        // The file cannot be read now (the window is about to read it again): the status
        // stays until the next announcement.
        return;
    }
    waiting_ = waiting;
    // Conflicts outrank being offline, which outranks waiting batches. For example, 2 conflicts
    // while offline show the conflict text, while offline with 5 waiting shows the offline text,
    // with the count only in the tooltip.
    status_->setText(conflicts > 0 ? QStringLiteral("食い違い %1 件").arg(conflicts)
                     : offline_    ? QStringLiteral("オフライン")
                     : waiting > 0 ? QStringLiteral("未送信 %1 件").arg(waiting)
                                   : QStringLiteral("同期済み"));
    status_->setToolTip(offline_ && waiting > 0
                            ? QStringLiteral("サーバーにつながりません。未送信 %1 件").arg(waiting)
                            : QString());
}

// Checks that the family can be shared and asks for a login. It then uploads the whole family as
// its first batches on a worker thread, and records the address, batches, sequence and certificate
// in the file.
void ServerController::shareFamily() {
    QWidget* parent = surface_.dialogParent();
    if (refusedNow(kShareCaption) || !author_name::ensure(services_.prompter, parent)) {
        return;
    }
    // refusedNow returned false, so a family is open here.
    Records& records = *session_.records();
    try {
        shared_family::checkShareable(records, *session_.family()->changeLog());
    } catch (const StoreError& error) {
        services_.prompter.inform(parent, error.message(), kShareCaption);
        return;
    }
    const std::optional<ServerLogin> login =
        ServerLoginDialog::ask(ServerLoginDialog::Purpose::Share, {}, QString(), parent);
    if (!login) {
        return;
    }
    const QString address = pg::addressOf(login->host, login->port, login->database, login->login);
    const std::vector<family_sync::Batch> first = shared_family::firstUpload(records);
    const QString familyId = change_log_tables::familyId(records.file());
    try {
        QString certificate;
        // certificate is captured by reference and filled by upload on the worker; it is read only
        // after awayFromWindow has returned.
        const qint64 seq = awayFromWindow(
            parent, kShareCaption, QStringLiteral("家系図をサーバーへ送っています。"),
            [address, password = login->password, familyId, name = state_.familyName, first,
             &certificate] {
                return shared_family::upload(address, password, familyId, name, first, {},
                                             &certificate);
            });
        // Runs only after the upload succeeded, so a ServerError leaves the file as it was. A
        // StoreError here means the server holds the family but the file does not record it.
        shared_family::recordShared(records, address, first, seq, certificate);
    } catch (const ServerError& error) {
        services_.prompter.inform(
            parent,
            QStringLiteral("家系図を共有できませんでした。\r\n%1\r\n家系図ファイルは変更して"
                           "いません。")
                .arg(error.message()),
            kShareCaption);
        return;
    } catch (const StoreError& error) {
        services_.prompter.inform(
            parent,
            QStringLiteral("サーバーには送りましたが、家系図ファイルに共有を記録できません"
                           "でした。\r\n%1")
                .arg(error.message()),
            kShareCaption);
        return;
    }
    // Only once both steps have succeeded is the password kept and listening started.
    offline_ = false;
    keep(address, login->password, kShareCaption);
    showStatus();
    startListening();
    services_.prompter.inform(parent,
                              QStringLiteral("家系図をサーバーで共有しました。\r\n親族には"
                                             "「招待状を作る…」で招待状を渡してください。"),
                              kShareCaption);
}

void ServerController::makeInvitation() {
    QWidget* parent = surface_.dialogParent();
    if (refusedNow(kInvitationCaption)) {
        return;
    }
    // outbox succeeds only for a family that is already shared, and it supplies the address,
    // family id and certificate for the invitation.
    shared_family::Outbox outbox;
    try {
        outbox = shared_family::outbox(*session_.records());
    } catch (const StoreError& error) {
        services_.prompter.inform(parent,
                                  error.message() +
                                      QStringLiteral("\r\n先に「この家族を共有する…」を行って"
                                                     "ください。"),
                                  kInvitationCaption);
        return;
    }
    const std::optional<InvitationDialog::Member> member = InvitationDialog::ask(parent);
    if (!member) {
        return;
    }
    // For example, family A and login b give <documents>/A_招待状_b.keifuna-invitation.
    const QString suggested =
        QStringLiteral("%1/%2_招待状_%3.%4")
            .arg(documentsFolder(), state_.familyName, member->login, kInvitationSuffix);
    // When set, chooseInvitationTarget replaces the save dialog.
    QString target = chooseInvitationTarget
                         ? chooseInvitationTarget(parent, suggested)
                         : QFileDialog::getSaveFileName(parent, kInvitationCaption, suggested,
                                                        kInvitationFilter);
    if (target.isEmpty()) {
        return;
    }
    // A name typed without a suffix gets .keifuna-invitation; a name with any suffix is kept as
    // typed.
    if (QFileInfo(target).suffix().isEmpty()) {
        target += QLatin1Char('.') + kInvitationSuffix;
    }
    const QString password = store().read(outbox.address).value_or(sessionPassword_);
    try {
        // The member is admitted on the server before the file is written, so a failed write
        // leaves a registered login with no invitation, as the StoreError message says. outbox is
        // captured by reference while awayFromWindow waits for the work to end.
        awayFromWindow(parent, kInvitationCaption,
                       QStringLiteral("サーバーに参加者を登録しています。"),
                       [&outbox, password, member = *member] {
                           shared_family::admit(outbox.address, password, member.login, member.role,
                                                outbox.certificate);
                       });
        shared_family::writeInvitation(target, outbox.familyId, outbox.address, outbox.certificate);
    } catch (const ServerError& error) {
        services_.prompter.inform(
            parent, QStringLiteral("招待状を作れませんでした。\r\n%1").arg(error.message()),
            kInvitationCaption);
        return;
    } catch (const StoreError& error) {
        services_.prompter.inform(parent,
                                  QStringLiteral("ログイン名「%1」は登録しましたが、招待状を"
                                                 "書けませんでした。\r\n%2")
                                      .arg(member->login, error.message()),
                                  kInvitationCaption);
        return;
    }
    services_.prompter.inform(
        parent,
        QStringLiteral("招待状 [ %1 ] を作りました。ログイン名「%2」の人に渡してください。\r\n"
                       "招待状にパスワードは入っていません。パスワードは別に伝えてください。")
            .arg(QFileInfo(target).fileName(), member->login),
        kInvitationCaption);
}

// Needs no open family, only no pending tree edits. It asks until the name is usable, downloads
// the family into a new .mdb file in the data folder, keeps the password and emits familyJoined
// with the new path.
void ServerController::joinFamily() {
    QWidget* parent = surface_.dialogParent();
    if (session_.records() != nullptr && trees_.editsPending()) {
        services_.prompter.inform(parent, ToolbarCommands::kPendingEditsRefusal, kJoinCaption);
        return;
    }
    const QString source = chooseInvitationSource
                               ? chooseInvitationSource(parent, documentsFolder())
                               : QFileDialog::getOpenFileName(parent, kJoinCaption,
                                                              documentsFolder(), kInvitationFilter);
    if (source.isEmpty()) {
        return;
    }
    shared_family::Invitation invitation;
    try {
        invitation = shared_family::readInvitation(source);
    } catch (const StoreError& error) {
        services_.prompter.inform(parent, error.message(), kJoinCaption);
        return;
    }
    ServerLogin initial;
    // Suggests the file's base name up to _招待状, matching makeInvitation's suggestion. For example,
    // A_招待状_b.keifuna-invitation suggests A.
    initial.familyName =
        QFileInfo(source).completeBaseName().section(QStringLiteral("_招待状"), 0, 0);
    std::optional<ServerLogin> login;
    QString out;
    while (true) {
        login = ServerLoginDialog::ask(ServerLoginDialog::Purpose::Join, initial,
                                       pg::placeOf(invitation.address), parent);
        if (!login) {
            return;
        }
        initial = *login;
        const QString& name = login->familyName;
        // Refuses path separators and a leading dot, so the new file sits directly in the data
        // folder as a plain file.
        if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
            name.startsWith(QLatin1Char('.'))) {
            services_.prompter.inform(
                parent, QStringLiteral("家系図の名前に「/」「\\」や先頭の「.」は使えません。"),
                kJoinCaption);
            continue;
        }
        out = QDir(state_.dataFolder).absoluteFilePath(name + QStringLiteral(".mdb"));
        // Also checks the upper-case NAME.MDB spelling, so on a case-sensitive file system a
        // family under that spelling is not shadowed.
        if (QFileInfo::exists(out) ||
            QFileInfo::exists(QDir(state_.dataFolder)
                                  .absoluteFilePath(name.toUpper() + QStringLiteral(".MDB")))) {
            services_.prompter.inform(
                parent,
                QStringLiteral("家系図「%1」はすでにあります。別の名前にしてください。").arg(name),
                kJoinCaption);
            continue;
        }
        break;
    }
    try {
        awayFromWindow(parent, kJoinCaption,
                       QStringLiteral("サーバーから家系図を受け取っています。"),
                       [source, out, user = login->login, password = login->password] {
                           shared_family::join(source, out, user, password);
                       });
    } catch (const ServerError& error) {
        services_.prompter.inform(
            parent, QStringLiteral("家系図を受け取れませんでした。\r\n%1").arg(error.message()),
            kJoinCaption);
        return;
    } catch (const StoreError& error) {
        services_.prompter.inform(
            parent, QStringLiteral("家系図を受け取れませんでした。\r\n%1").arg(error.message()),
            kJoinCaption);
        return;
    }
    // The keyring key is the invitation's address combined with the chosen login.
    keep(pg::withUser(invitation.address, login->login), login->password, kJoinCaption);
    services_.prompter.inform(parent,
                              QStringLiteral("共有の家系図を「%1」として受け取りました。開きます。")
                                  .arg(login->familyName),
                              kJoinCaption);
    Q_EMIT familyJoined(out);
}

// The user's own sync: it sends and is not quiet, so results and errors are shown.
void ServerController::syncNow() {
    if (refusedNow(kSyncCaption)) {
        return;
    }
    exchange(true, false);
}

// Returns false when nothing was exchanged, either because there is no outbox or because the
// server failed. Returns true once the server answered, even when the merge did not run. The scope
// guard clears exchanging_ and emits exchanged on every return path.
bool ServerController::exchange(bool send, bool quiet) {
    exchanging_ = true;
    const auto done = qScopeGuard([this] {
        exchanging_ = false;
        Q_EMIT exchanged();
    });
    QWidget* parent = surface_.dialogParent();
    // Each caller has already checked that a family is open.
    Records& records = *session_.records();
    shared_family::Outbox outbox;
    try {
        outbox = shared_family::outbox(records);
    } catch (const StoreError& error) {
        if (!quiet) {
            services_.prompter.inform(
                parent,
                error.message() +
                    QStringLiteral("\r\n共有するには「この家族を共有する…」を選んでください。"),
                kSyncCaption);
        }
        return false;
    }
    QString password = store().read(outbox.address).value_or(sessionPassword_);
    shared_family::Exchange met;
    // Allows one retry. asked becomes true after the first pass, so a second refusal falls through
    // to the error report.
    for (bool asked = false;; asked = true) {
        try {
            met = awayFromWindow(parent, kSyncCaption,
                                 QStringLiteral("共有サーバーと変更をやりとりしています。"),
                                 [outbox, password, send] {
                                     return shared_family::exchange(outbox, password, send);
                                 });
            break;
        } catch (const ServerError& error) {
            // Only a non-quiet exchange asks for a new password, and only once.
            if (!quiet && !asked && error.unreachable() && passwordRefused(error)) {
                ServerLogin initial;
                initial.login = pg::userOf(outbox.address);
                const std::optional<ServerLogin> given =
                    ServerLoginDialog::ask(ServerLoginDialog::Purpose::Password, initial,
                                           pg::placeOf(outbox.address), parent);
                if (given) {
                    password = given->password;
                    continue;
                }
            }
            // offline_ follows whether the failure was the server being out of reach.
            offline_ = error.unreachable();
            showStatus();
            if (!quiet) {
                services_.prompter.inform(
                    parent, error.message() + QStringLiteral("\r\n") + kOutboxKept, kSyncCaption);
            }
            return false;
        }
    }
    // A password that differs from the stored one, that is one just typed, is kept now that it has
    // worked.
    if (password != store().read(outbox.address).value_or(sessionPassword_)) {
        keep(outbox.address, password, kSyncCaption);
    }
    offline_ = false;
    // A successful exchange also restores listening if it had been lost.
    if (!listener_ && !connecting_.valid()) {
        startListening();
    }
    int merged = 0;
    int kept = 0;
    // When the merge did not complete, the server exchange still happened, so only the status is
    // refreshed and true is returned.
    if (!takeIn(met, kSyncCaption, quiet, &merged, &kept)) {
        showStatus();
        return true;
    }
    showStatus();
    if (!quiet) {
        // "Sent" counts pushed plus proposed batches; "received" counts the batches the merge
        // applied.
        QString summary = QStringLiteral("送信 %1 件、受信 %2 件。")
                              .arg(met.outcome.pushed + met.outcome.proposed)
                              .arg(merged);
        if (met.outcome.proposed > 0) {
            summary += QStringLiteral("\r\n%1 件は提案として送りました。編集者が決めます。")
                           .arg(met.outcome.proposed);
        }
        if (met.outcome.serverConflicts > 0) {
            summary += QStringLiteral("\r\nサーバーでほかの人の変更と %1 か所食い違いました。")
                           .arg(met.outcome.serverConflicts);
        }
        const int open = static_cast<int>(merge::openConflicts(records).size());
        summary += open > 0 ? QStringLiteral("\r\n食い違いが %1 か所あります。どちらの値にするか、"
                                             "「食い違い」の画面で決めてください。")
                                  .arg(open)
                            : QStringLiteral("\r\nサーバーと同じになりました。");
        services_.prompter.inform(parent, summary, kSyncCaption);
    }
    // Emitted even for a quiet exchange whenever the merge kept conflicts.
    if (kept > 0) {
        Q_EMIT conflictsKept();
    }
    return true;
}

// Hands the received batches to shared_family::takeIn, whose callback applies them with
// merge::apply inside runner_.run under one command label. The counts are written only after a
// completed merge.
bool ServerController::takeIn(const shared_family::Exchange& exchange, const QString& caption,
                              bool quiet, int* merged, int* conflicts) {
    Records& records = *session_.records();
    family_sync::ChangeLog* log = session_.family()->changeLog();
    try {
        shared_family::takeIn(records, exchange, [&](const std::vector<family_sync::Batch>& in) {
            merge::Outcome outcome;
            const CommandOutcome result = runner_.run(
                records,
                {QStringLiteral("共有サーバーからの受信"), state_.currentCode, state_.currentCode},
                [&] { outcome = merge::apply(records, *log, in); },
                {.notAppliedNote = QStringLiteral("家系図は変更していません。"),
                 .caption = caption});
            // Throwing leaves the whole shared_family::takeIn call. The catch below turns it into
            // false with no further message, since the runner has told the user already.
            if (result != CommandOutcome::Done && result != CommandOutcome::Applied) {
                throw MergeNotDone{};
            }
            *merged = outcome.batchesApplied;
            *conflicts = static_cast<int>(outcome.conflicts.size());
        });
    } catch (const MergeNotDone&) {
        return false;
    } catch (const StoreError& error) {
        // A quiet exchange swallows file errors, and its status is refreshed by the caller.
        if (!quiet) {
            services_.prompter.inform(surface_.dialogParent(), error.message(), caption);
        }
        return false;
    }
    return true;
}

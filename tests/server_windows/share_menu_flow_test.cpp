// The 「共有」 menu driven through its dialogs against the throwaway cluster: the family shared
// from one window, a relative invited, the relative's copy made from the invitation, and the
// changes of each copy brought to the other by 「同期」 — with the status in the menu bar's
// corner, the keyring kept out of files, a refused password asked again and a server out of
// reach told without losing the outbox.
#include "main/window_harness.h"
#include "server/shared_family.h"
#include "server/test_server.h"
#include "store/change_log_tables.h"
#include "store/sharing_tables.h"
#include "support/accessibility_walk.h"
#include "support/dark_palette.h"
#include "support/screenshot.h"
#include "sync/change_log.h"
#include "tree/open_family.h"
#include "ui/server/password_store.h"
#include "ui/server/server_controller.h"
#include "ui/shared/work_progress_dialog.h"
#include "ui/sync/conflicts_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>

namespace {

// The keyring as tests see it: what the program kept, by address.
class FakeKeyring final : public PasswordStore {
public:
    std::optional<QString> read(const QString& key) override {
        return kept.contains(key) ? std::optional<QString>(kept.value(key)) : std::nullopt;
    }
    bool write(const QString& key, const QString& password) override {
        if (!reachable) {
            return false;
        }
        kept.insert(key, password);
        return true;
    }
    QMap<QString, QString> kept;
    bool reachable = true;
};

// The test cluster's own setup, inside a window test.
class Cluster : public ServerTest {
public:
    void start() { SetUp(); }
    void stop() { TearDown(); }
    using ServerTest::newFamilyDatabase;
    using ServerTest::newLogin;
    QString host() const { return host_; }
    QString port() const { return port_; }
    QString password() const { return password_; }

private:
    void TestBody() override {}
};

// The value of `key` in key=value settings.
QString settingOf(const QString& address, const QString& key) {
    for (const QString& part : address.split(QLatin1Char(' '))) {
        if (part.startsWith(key + QLatin1Char('='))) {
            return part.mid(key.size() + 1);
        }
    }
    return {};
}

class ShareMenuFlow : public WindowHarness {
protected:
    void SetUp() override {
        cluster.start();
        if (IsSkipped()) {
            return;
        }
        // Only what the dialogs give and the keyring keeps: no password in the environment.
        qunsetenv("PGPASSWORD");
        ServerController::passwords = &keyring;
        ServerController::chooseInvitationTarget = [this](QWidget*, const QString&) {
            return invitation;
        };
        ServerController::chooseInvitationSource = [this](QWidget*, const QString&) {
            return invitation;
        };
        WorkProgressDialog::appearAfter = std::chrono::milliseconds(0);
        family_sync::Author::setCurrent({q("本家"), q("installation-here")});
        invitation = family.folder() + q("招待状.keifuna-invitation");
        address = cluster.newFamilyDatabase();
    }
    void TearDown() override {
        window.reset();
        ServerController::passwords = nullptr;
        ServerController::chooseInvitationTarget = nullptr;
        ServerController::chooseInvitationSource = nullptr;
        WorkProgressDialog::appearAfter = std::chrono::milliseconds(500);
        cluster.stop();
    }

    void openSato() {
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "一郎");
            insertPerson(file, "A0102", "佐藤", "次郎");
        });
    }
    void reopen(const QString& fileName) {
        window.reset();
        state = AppState{};
        state.dataFolder = family.folder();
        state.familyFileName = fileName;
        window = std::make_unique<MainWindow>(state, services, help);
        ASSERT_TRUE(window->start());
    }
    void menu(const char* command) {
        auto* entry = window->findChild<QAction*>(q("Menu_") + q(command));
        ASSERT_NE(entry, nullptr) << command;
        entry->trigger();
        QCoreApplication::processEvents();
    }
    // Fills the dialog `name` when it opens, field by field, and presses its OK. The dialog
    // opens after the work before it, which lets events through: looked for until it is there.
    void whenShown(const char* name, std::vector<std::pair<const char*, QString>> fields,
                   const char* ok = "Command_ServerOk", int tries = 500) {
        QTimer::singleShot(10, [this, name, fields, ok, tries] {
            QWidget* dialog = gui::shownWindow(q(name));
            if (dialog == nullptr) {
                ASSERT_GT(tries, 0) << name << " never opened";
                whenShown(name, fields, ok, tries - 1);
                return;
            }
            for (const auto& [field, text] : fields) {
                auto* edit = dialog->findChild<QLineEdit*>(q(field));
                ASSERT_NE(edit, nullptr) << field;
                edit->clear();
                gui::type(edit, text);
            }
            EXPECT_TRUE(unnamedControls(dialog).isEmpty())
                << unnamedControls(dialog).join(q(", ")).toStdString();
            screenshots(dialog, q(name));
            shown.append(q(name));
            gui::clickButton(dialog, q(ok));
        });
    }
    // `window` as it looks, in the desktop's light theme and in a dark one.
    static void screenshots(QWidget* window, const QString& name) {
        saveScreenshot(window, name);
        const QPalette light = QApplication::palette();
        QApplication::setPalette(darkDesktopPalette());
        QCoreApplication::processEvents(); // the palette reaches the widgets by events
        saveScreenshot(window, name + q("_dark"));
        QApplication::setPalette(light);
        QCoreApplication::processEvents();
    }
    QString status() { return find<QLabel>(q("Label_ShareStatus"))->text(); }
    bool statusShown() {
        auto* label = find<QLabel>(q("Label_ShareStatus"));
        return label->isVisible() && !label->text().isEmpty();
    }
    QString lastMessage() const {
        return prompter.messages.isEmpty() ? QString() : prompter.messages.last();
    }
    // The family shared from the window, as its owner does it.
    void share() {
        whenShown("dlgShareFamily", {{"Text_ServerHost", cluster.host()},
                                     {"Text_ServerPort", cluster.port()},
                                     {"Text_Database", settingOf(address, q("dbname"))},
                                     {"Text_Login", settingOf(address, q("user"))},
                                     {"Text_Password", cluster.password()}});
        menu("ShareFamily");
    }
    // A change to a copy no window has open, as that copy's own program makes it.
    static void remark(const QString& copy, const char* code, const char* text) {
        OpenFamily open(copy);
        edit(open, q(code), {{Column::Remarks, q(text)}});
    }

    Cluster cluster;
    FakeKeyring keyring;
    QString address;
    QString invitation;
    QStringList shown;
};

TEST_F(ShareMenuFlow, SharedInvitedJoinedAndSyncedThroughTheMenus) {
    openSato();
    EXPECT_FALSE(statusShown()) << "a family that is not shared shows no status";

    share();
    ASSERT_TRUE(lastMessage().contains(q("共有しました"))) << lastMessage().toStdString();
    EXPECT_TRUE(statusShown());
    EXPECT_EQ(status(), q("同期済み"));
    // The password went to the keyring, under the address the file keeps; the file has none.
    const std::optional<QString> kept =
        sharing_tables::value(window->records()->file(), sharing_tables::kServerKey);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(keyring.kept.value(*kept), cluster.password());
    EXPECT_FALSE(kept->contains(cluster.password()));

    // A cousin's login, admitted as editor with the invitation written for her.
    const QString cousin = cluster.newLogin(q("cousin"));
    QTimer::singleShot(0, [&] {
        QWidget* dialog = gui::shownWindow(q("dlgMakeInvitation"));
        ASSERT_NE(dialog, nullptr);
        gui::type(dialog->findChild<QLineEdit*>(q("Text_MemberLogin")), cousin);
        dialog->findChild<QComboBox*>(q("Combo_MemberRole"))->setCurrentIndex(0);
        EXPECT_TRUE(unnamedControls(dialog).isEmpty());
        screenshots(dialog, q("dlgMakeInvitation"));
        gui::clickButton(dialog, q("Command_InvitationOk"));
    });
    menu("MakeInvitation");
    ASSERT_TRUE(lastMessage().contains(q("招待状 [ 招待状.keifuna-invitation ] を作りました")))
        << lastMessage().toStdString();
    QFile written(invitation);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray invitationText = written.readAll();
    EXPECT_FALSE(invitationText.contains(cluster.password().toUtf8()));
    EXPECT_FALSE(invitationText.contains("user=")) << "no login travels in an invitation";

    // She joins from her own window: a new family file in the data folder, opened at once.
    QSignalSpy opened(window.get(), &MainWindow::familyChosen);
    whenShown("dlgJoinFamily", {{"Text_Login", cousin},
                                {"Text_Password", cluster.password()},
                                {"Text_FamilyName", q("いとこ")}});
    menu("JoinFamily");
    ASSERT_EQ(opened.size(), 1) << lastMessage().toStdString();
    const QString copy = family.folder() + q("いとこ.mdb");
    EXPECT_EQ(opened.first().first().toString(), copy);
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_FALSE(QFile::exists(copy + q(".part")));
    {
        OpenFamily joined(copy);
        EXPECT_EQ(personsOf(joined).size(), 3u); // the template's top person, 一郎 and 次郎
    }

    // Her change reaches the server from her copy; 「同期」 here takes it in at once.
    remark(copy, "A0102", "大工");
    {
        OpenFamily open(copy);
        shared_family::sync(open.records(), *open.changeLog(), cluster.password());
    }
    reopen(q("SATO.MDB"));
    menu("SyncNow");
    EXPECT_TRUE(lastMessage().contains(q("受信 1 件"))) << lastMessage().toStdString();
    EXPECT_EQ(stored("A0102", "備考"), q("大工"));
    EXPECT_EQ(status(), q("同期済み"));

    // A change here waits in the outbox until sent; both change the same column meanwhile:
    // the conflict goes to its window and the status counts it.
    window.reset();
    remark(path, "A0101", "農家");
    remark(copy, "A0101", "漁師");
    {
        OpenFamily open(copy);
        shared_family::sync(open.records(), *open.changeLog(), cluster.password());
    }
    reopen(q("SATO.MDB"));
    EXPECT_EQ(status(), q("未送信 1 件"));
    menu("SyncNow");
    EXPECT_TRUE(lastMessage().contains(q("食い違いが 1 か所あります")))
        << lastMessage().toStdString();
    EXPECT_EQ(status(), q("食い違い 1 件"));
    auto* conflicts = window->findChild<ConflictsWindow*>(q("frmConflicts"));
    ASSERT_NE(conflicts, nullptr);
    EXPECT_TRUE(conflicts->isVisible());
    window->resize(1366, 768);
    QCoreApplication::processEvents();
    screenshots(window.get(), q("share_status_conflict"));
    EXPECT_TRUE(shown.contains(q("dlgJoinFamily")));
}

TEST_F(ShareMenuFlow, ARefusedPasswordIsAskedAgainAndAServerOutOfReachKeepsTheOutbox) {
    openSato();
    keyring.reachable = false;
    share();
    ASSERT_TRUE(prompter.messages.join(q("\n")).contains(q("共有しました")))
        << prompter.messages.join(q("\n")).toStdString();
    // The keyring could not keep it: said so, and this session still knows it.
    EXPECT_TRUE(prompter.messages.join(q("\n")).contains(q("鍵束にパスワードをしまえません")));
    menu("SyncNow");
    EXPECT_TRUE(lastMessage().contains(q("サーバーと同じになりました")))
        << lastMessage().toStdString();

    // A wrong password in the keyring: the server refuses it, the right one is asked and kept.
    keyring.reachable = true;
    window.reset();
    QString kept;
    {
        FamilyFile file = FamilyFile::open(path);
        kept = *sharing_tables::value(file, sharing_tables::kServerKey);
    }
    keyring.kept.insert(kept, q("wrong"));
    reopen(q("SATO.MDB"));
    whenShown("dlgServerPassword", {{"Text_Password", cluster.password()}});
    menu("SyncNow");
    EXPECT_TRUE(shown.contains(q("dlgServerPassword")));
    EXPECT_TRUE(lastMessage().contains(q("サーバーと同じになりました")))
        << lastMessage().toStdString();
    EXPECT_EQ(keyring.kept.value(kept), cluster.password());

    // Out of reach: told, the outbox kept, the status says so.
    window.reset();
    remark(path, "A0101", "農家");
    {
        FamilyFile file = FamilyFile::open(path);
        sharing_tables::setValue(
            file, sharing_tables::kServerKey,
            QString(kept).replace(q("port='%1'").arg(cluster.port()), q("port='1'")));
    }
    reopen(q("SATO.MDB"));
    EXPECT_EQ(status(), q("未送信 1 件"));
    menu("SyncNow");
    EXPECT_TRUE(lastMessage().contains(q("つながりません"))) << lastMessage().toStdString();
    EXPECT_TRUE(lastMessage().contains(q("未送信の変更は家系図ファイルに残してあります")));
    EXPECT_EQ(status(), q("オフライン"));
    EXPECT_EQ(stored("A0101", "備考"), q("農家"));
}

} // namespace

namespace {

TEST_F(ShareMenuFlow, AnOpenCopyTakesInAnotherCopysCommitAsTheServerAnnouncesIt) {
    openSato();
    share();
    ASSERT_TRUE(lastMessage().contains(q("共有しました"))) << lastMessage().toStdString();
    // The cousin's copy, made as her own program makes it.
    const QString owner =
        *sharing_tables::value(window->records()->file(), sharing_tables::kServerKey);
    const QString cousin = cluster.newLogin(q("cousin"));
    shared_family::admit(owner, cluster.password(), cousin, q("editor"));
    shared_family::writeInvitation(invitation,
                                   change_log_tables::familyId(window->records()->file()), owner);
    const QString copy = family.folder() + q("cousin.mdb");
    shared_family::join(invitation, copy, cousin, cluster.password());

    auto* server = window->findChild<ServerController*>();
    ASSERT_NE(server, nullptr);
    QSignalSpy listening(server, &ServerController::listening);
    if (!server->isListening()) {
        ASSERT_TRUE(listening.wait(5000));
    }
    QSignalSpy exchanged(server, &ServerController::exchanged);
    remark(copy, "A0102", "大工");
    {
        OpenFamily open(copy);
        shared_family::sync(open.records(), *open.changeLog(), cluster.password());
    }
    // Nobody pressed 「同期」: the server's news brought it, through the window's session.
    ASSERT_TRUE(exchanged.wait(5000));
    EXPECT_EQ(stored("A0102", "備考"), q("大工"));
    EXPECT_EQ(status(), q("同期済み"));
    EXPECT_TRUE(prompter.messages.filter(q("受信")).isEmpty()) << "taken in quietly";

    // The connection goes on listening: her next commit arrives the same way.
    remark(copy, "A0101", "漁師");
    {
        OpenFamily open(copy);
        shared_family::sync(open.records(), *open.changeLog(), cluster.password());
    }
    ASSERT_TRUE(exchanged.wait(5000));
    EXPECT_EQ(stored("A0101", "備考"), q("漁師"));

    // What is saved here leaves at once, without 「同期」: her next sync brings it.
    clickNode(0, "A0101");
    doubleClickCell(0, 5, 1);
    typeField(7, "東京都港区");
    gui::clickButton(window.get(), q("Command_Input_3"));
    gui::clickButton(window.get(), q("Command4_0"));
    ASSERT_EQ(stored("A0101", "現住所"), q("東京都港区"));
    ASSERT_TRUE(exchanged.wait(5000));
    EXPECT_EQ(status(), q("同期済み"));
    OpenFamily open(copy);
    shared_family::sync(open.records(), *open.changeLog(), cluster.password());
    ASSERT_TRUE(open.records().locateCode(q("A0101")));
    EXPECT_EQ(open.records().field(q("現住所")).toString(), q("東京都港区"));
}

} // namespace

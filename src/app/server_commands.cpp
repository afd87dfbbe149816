/*
 * Runs the three sharing commands without a window. --share sends a family to a PostgreSQL server,
 * --join makes a new family file from an invitation, and --sync exchanges changes.
 * runServerCommand checks the file count, a password in the address and the --member values, then
 * loads the author before touching any file or server. --join needs no open family, while --share
 * and --sync open it through OpenFamily, which must have migrated and must carry a change log.
 */
#include "app/server_commands.h"

#include "server/pg_connection.h"
#include "server/server_error.h"
#include "server/shared_family.h"
#include "store/change_log_tables.h"
#include "store/records.h"
#include "store/sharing_tables.h"
#include "store/store_error.h"
#include "sync/author_settings.h"
#include "tree/open_family.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

const QString kShare = QStringLiteral("share");
const QString kJoin = QStringLiteral("join");
const QString kSync = QStringLiteral("sync");
const QString kMember = QStringLiteral("member");
const QString kInvitation = QStringLiteral("invitation");
// The roles --member accepts, matched exactly and case-sensitively against the text after the
// first '='.
const QStringList kRoles = {QStringLiteral("editor"), QStringLiteral("relative"),
                            QStringLiteral("guest"), QStringLiteral("owner")};

void print(std::FILE* stream, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stream);
}

void fail(const QString& text) {
    print(stderr, QStringLiteral("keifuna: %1\n").arg(text));
}

// Turns a failed migration or a missing change log into StoreError, which exits with 2; both
// callers dereference changeLog() afterwards, so it must not be null here.
void openOrFail(OpenFamily& open) {
    if (!open.migration().failure.isEmpty()) {
        throw StoreError(open.migration().failure);
    }
    if (open.changeLog() == nullptr) {
        throw StoreError(QStringLiteral("この家系図ファイルには変更の記録がありません。"));
    }
}

} // namespace

bool isServerCommand(const QStringList& arguments) {
    return arguments.size() > 1 && (arguments[1] == QStringLiteral("--") + kShare ||
                                    arguments[1] == QStringLiteral("--") + kJoin ||
                                    arguments[1] == QStringLiteral("--") + kSync);
}

QString serverCommandHelp() {
    return QStringLiteral(
        "  --share 家系図ファイル サーバーのアドレス [--member ログイン名=役割]… [--invitation "
        "招待状]\n"
        "                         家系図を PostgreSQL "
        "サーバーで共有します（持ち主のログイン名で）。\n"
        "                         役割は editor、relative、guest のいずれか。\n"
        "  --join 招待状 家系図ファイル\n"
        "                         "
        "招待状のサーバーから家系図を受け取り、新しい家系図ファイルを作ります。\n"
        "  --sync 家系図ファイル  共有サーバーと変更をやりとりします。終了コード: 0 同期済み、\n"
        "                         1 食い違いが残っている、2 "
        "誤りかサーバーにつながらない（未送信の\n"
        "                         変更は家系図ファイルに残ります）。\n"
        "                         パスワードは PGPASSWORD か .pgpass ファイルで渡します。\n");
}

int runServerCommand(int& argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The settings the window keeps: the author's name and the installation id.
    QCoreApplication::setApplicationName(QStringLiteral("keifuna"));
    QCommandLineParser parser;
    parser.addOption(QCommandLineOption(kShare));
    parser.addOption(QCommandLineOption(kJoin));
    parser.addOption(QCommandLineOption(kSync));
    parser.addOption(QCommandLineOption(kMember, QString(), QStringLiteral("login=role")));
    parser.addOption(QCommandLineOption(kInvitation, QString(), QStringLiteral("file")));
    if (!parser.parse(QCoreApplication::arguments())) {
        fail(parser.errorText());
        return 2;
    }
    const QStringList files = parser.positionalArguments();
    const bool sharing = parser.isSet(kShare);
    const bool joining = parser.isSet(kJoin);
    const int wanted = parser.isSet(kSync) ? 1 : 2;
    // --member and --invitation belong to --share only: giving them with --join or --sync exits
    // with 2, as does a wrong number of files.
    if (files.size() != wanted ||
        (!sharing && (parser.isSet(kMember) || parser.isSet(kInvitation)))) {
        fail(sharing ? QStringLiteral("--share には家系図ファイルとサーバーのアドレスを指定して"
                                      "ください。")
             : joining ? QStringLiteral("--join には招待状と作る家系図ファイルを指定してください。")
                       : QStringLiteral("--sync には家系図ファイルを一つ指定してください。"));
        return 2;
    }
    // Under --share the server address is files[1]; an address carrying a password is refused
    // before anything is opened.
    if (sharing && pg::carriesPassword(files[1])) {
        fail(QStringLiteral("サーバーのアドレスにパスワードを書かないでください。パスワードは "
                            "PGPASSWORD か .pgpass ファイルで渡します。"));
        return 2;
    }
    const QStringList members = parser.values(kMember);
    for (const QString& member : members) {
        // Each member must look like "login=editor" with a known role; "login" alone or
        // "login=admin" exits with 2 before the server is contacted.
        if (!member.contains(QLatin1Char('=')) ||
            !kRoles.contains(member.section(QLatin1Char('='), 1))) {
            fail(QStringLiteral("--member は「ログイン名=役割」で、役割は editor、relative、guest、"
                                "owner のいずれかです: %1")
                     .arg(member));
            return 2;
        }
    }
    // Set before anything is shared or synced, so that every change these commands log names this
    // author and installation.
    family_sync::Author::setCurrent(author_settings::load());
    try {
        if (joining) {
            // Joining returns early: it makes its own family file and never opens one through
            // OpenFamily.
            shared_family::join(QDir::current().absoluteFilePath(files[0]),
                                QDir::current().absoluteFilePath(files[1]));
            print(stdout, QStringLiteral("共有の家系図を受け取りました。\n"));
            return 0;
        }
        OpenFamily open(QDir::current().absoluteFilePath(files[0]));
        openOrFail(open);
        if (sharing) {
            // The invitation, when asked for, is written only after sharing succeeded. It carries
            // the family id and the stored certificate key, or an empty string when no key is
            // stored.
            shared_family::share(open.records(), *open.changeLog(), files[1], members);
            if (parser.isSet(kInvitation)) {
                shared_family::writeInvitation(
                    QDir::current().absoluteFilePath(parser.value(kInvitation)),
                    change_log_tables::familyId(open.records().file()), files[1],
                    sharing_tables::value(open.records().file(), sharing_tables::kCertificateKey)
                        .value_or(QString()));
            }
            print(stdout, QStringLiteral("家系図をサーバーで共有しました。\n"));
            return 0;
        }
        const shared_family::SyncOutcome outcome =
            shared_family::sync(open.records(), *open.changeLog());
        print(stdout, QStringLiteral("送信 %1 件、提案 %2 件、受信 %3 件。\n")
                          .arg(outcome.pushed)
                          .arg(outcome.proposed)
                          .arg(outcome.pulled));
        // Open conflicts give 1 even though the counts above were printed, so a script can tell a
        // finished sync from one that waits for the user.
        if (outcome.openConflicts > 0) {
            print(stdout, QStringLiteral("食い違いが %1 か所あります。家系図を開いて、どちらに"
                                         "するか決めてください。\n")
                              .arg(outcome.openConflicts));
            return 1;
        }
        return 0;
    } catch (const ServerError& error) {
        // The note that unsent changes stay in the family file is added only for --sync and an
        // unreachable server.
        fail(error.message() + (parser.isSet(kSync) && error.unreachable()
                                    ? QStringLiteral("\n未送信の変更は家系図ファイルに残して"
                                                     "あります。")
                                    : QString()));
        return 2;
    } catch (const StoreError& error) {
        fail(error.message());
        return 2;
    }
}

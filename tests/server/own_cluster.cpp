/*
 * Runs a private PostgreSQL cluster for one test through an external script, and removes it when
 * the object is destroyed. The constructor calls the script's "start" with the temporary state
 * folder, then parses the key=value lines the script wrote to "env" in that folder into settings_.
 * Later calls to stop, start and serve all reach pg_ctl on folder()/data through pgCtl. When not
 * root, commands run as the current account.
 */
#include "own_cluster.h"

#include <QFile>
#include <QProcess>
#include <unistd.h>

namespace {

const QString kServerBinaries = QStringLiteral("/usr/lib/postgresql/15/bin/");

// `command` as the server's account runs it: PostgreSQL refuses to run as root.
bool runAsServer(QStringList command) {
    // As root, the command gains a runuser prefix, e.g. {pg_ctl, -D, …} becomes {runuser, -u,
    // postgres, --, pg_ctl, -D, …}.
    if (::geteuid() == 0) {
        command =
            QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} +
            command;
        command.prepend(QStringLiteral("runuser"));
    }
    QProcess process;
    // takeFirst separates the program from its arguments.
    process.start(command.takeFirst(), command);
    // Success needs all three: finished within 60 s, no crash, and exit code 0.
    return process.waitForFinished(60'000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

OwnCluster::OwnCluster() {
    QProcess script;
    script.start(QStringLiteral(KEIFUNA_TEST_POSTGRES_SCRIPT),
                 {QStringLiteral("start"), state_.path()});
    // On this path settings_ stays empty, so folder() and every setting return an empty string.
    if (!script.waitForFinished(120'000) || script.exitCode() != 0) {
        failure_ = QString::fromUtf8(script.readAllStandardError());
        return;
    }
    // From here on the script has a cluster to remove.
    started_ = true;
    QFile env(state_.filePath(QStringLiteral("env")));
    if (!env.open(QIODevice::ReadOnly)) {
        failure_ = QStringLiteral("the cluster wrote no settings");
        started_ = false;
        return;
    }
    for (const QByteArray& line : env.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Requiring equals > 0 skips lines with no '=' and lines starting with '='. Only the first
        // '=' splits, so "A=b=c" stores A as "b=c".
        if (equals > 0) {
            settings_[QString::fromUtf8(line.left(equals))] =
                QString::fromUtf8(line.mid(equals + 1));
        }
    }
}

OwnCluster::~OwnCluster() {
    // The script removes what it made even when starting failed part way.
    QProcess script;
    script.start(QStringLiteral(KEIFUNA_TEST_POSTGRES_SCRIPT),
                 {QStringLiteral("stop"), state_.path()});
    script.waitForFinished(60'000);
}

QString OwnCluster::setting(const char* key) const {
    const auto found = settings_.find(QString::fromUtf8(key));
    return found == settings_.end() ? QString() : found->second;
}

bool OwnCluster::giveToServer(const QString& path) const {
    // Without root, runAsServer runs the server as this same account, so no handover is needed.
    if (::geteuid() != 0) {
        return true;
    }
    QProcess process;
    process.start(QStringLiteral("chown"), {QStringLiteral("postgres:"), path});
    return process.waitForFinished(10'000) && process.exitCode() == 0;
}

bool OwnCluster::stop(bool immediate) {
    return pgCtl({QStringLiteral("-m"),
                  immediate ? QStringLiteral("immediate") : QStringLiteral("fast"),
                  QStringLiteral("-w"), QStringLiteral("stop")});
}

bool OwnCluster::start() {
    return pgCtl({QStringLiteral("-l"), folder() + QStringLiteral("/server.log"),
                  QStringLiteral("-w"), QStringLiteral("start")});
}

bool OwnCluster::serve(const QString& certificateFile, const QString& keyFile) {
    QFile config(folder() + QStringLiteral("/data/postgresql.conf"));
    if (!config.open(QIODevice::Append)) {
        return false;
    }
    // The last setting of a name wins.
    config.write(QStringLiteral("ssl_cert_file = '%1'\nssl_key_file = '%2'\n")
                     .arg(certificateFile, keyFile)
                     .toUtf8());
    config.close();
    // A fast stop, then a start, makes the server read the appended lines.
    return stop(false) && start();
}

bool OwnCluster::pgCtl(const QStringList& arguments) const {
    return runAsServer(QStringList{kServerBinaries + QStringLiteral("pg_ctl"), QStringLiteral("-D"),
                                   folder() + QStringLiteral("/data")} +
                       arguments);
}

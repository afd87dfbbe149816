/*
 * Runs the project's PostgreSQL script through QProcess and copies the settings file it keeps in
 * the state folder into this process's environment, so useSettings follows a successful start.
 */
#include "bench_cluster.h"

#include "store/store_error.h"

#include <QFile>
#include <QProcess>

namespace bench_cluster {

bool run(const QString& action, const QString& state) {
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral(KEIFUNA_SOURCE_DIR "/scripts/test-postgres.sh"), {action, state});
    return script.waitForFinished(120'000) && script.exitStatus() == QProcess::NormalExit &&
           script.exitCode() == 0;
}

void useSettings(const QString& state) {
    QFile file(state + QStringLiteral("/env"));
    if (!file.open(QIODevice::ReadOnly)) {
        throw StoreError(QStringLiteral("the cluster's settings are missing"));
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        // Lines without '=' or beginning with it are skipped; the value keeps everything after the
        // first '='.
        if (equals > 0) {
            qputenv(line.left(equals).constData(), line.mid(equals + 1));
        }
    }
}

} // namespace bench_cluster

/*
 * Brings the keifuna schema up to the newest migration the program knows. migrate works inside one
 * transaction: it creates the schema and its bookkeeping table if needed, and locks that table. It
 * then reads the version reached and runs each newer script in list order, recording each version
 * as it goes.
 */
#include "server/server_schema.h"

#include "server/pg_connection.h"
#include "server/server_error.h"

namespace server_schema {

int latestVersion() {
    // Relies on migrations() being in ascending order, so its last entry is the newest; an empty
    // list gives 0.
    return migrations().empty() ? 0 : migrations().back().version;
}

int version(pg::Connection& connection) {
    // to_regclass gives NULL for a missing table instead of an error, which would abort the
    // transaction migrate runs in.
    const pg::Value exists =
        connection.scalar(QStringLiteral("SELECT to_regclass('keifuna.migrations')::text"));
    if (!exists) {
        return 0;
    }
    const pg::Value reached =
        connection.scalar(QStringLiteral("SELECT max(version) FROM keifuna.migrations"));
    // max over an empty table is NULL, which reads as 0.
    return reached ? reached->toInt() : 0;
}

void migrate(pg::Connection& connection) {
    pg::inTransaction(connection, [&] {
        connection.script(QStringLiteral(
            "CREATE SCHEMA IF NOT EXISTS keifuna;"
            "CREATE TABLE IF NOT EXISTS keifuna.migrations (version integer PRIMARY KEY, "
            "applied timestamptz NOT NULL DEFAULT now());"
            // Two programs upgrading at once take turns.
            "LOCK TABLE keifuna.migrations IN EXCLUSIVE MODE;"));
        // Read after the lock is taken, so a program that waited sees the versions the other
        // program recorded.
        const int reached = version(connection);
        // Refused before any migration runs, so nothing is changed.
        if (reached > latestVersion()) {
            throw ServerError(QStringLiteral("サーバーの家系図はこのプログラムより新しい版で"
                                             "作られています（版 %1）。プログラムを更新して"
                                             "ください。")
                                  .arg(reached));
        }
        for (const Migration& migration : migrations()) {
            if (migration.version <= reached) {
                continue;
            }
            try {
                connection.script(QString::fromUtf8(migration.sql));
            } catch (const ServerError& error) {
                throw ServerError(QStringLiteral("サーバーの家系図を版 %1 に更新できませんでした。"
                                                 "\n理由: %2")
                                      .arg(migration.version)
                                      .arg(error.message()),
                                  error.unreachable());
            }
            // Recorded in the same transaction as its script, so a version appears only with its
            // changes.
            connection.query(QStringLiteral("INSERT INTO keifuna.migrations (version) VALUES ($1)"),
                             {QString::number(migration.version)});
        }
    });
}

} // namespace server_schema

#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <type_traits>
#include <vector>

struct pg_conn;
struct pg_result;

// One connection to the family's PostgreSQL server through libpq. Every statement takes its
// values as parameters, never pasted into the text. The password comes from the user's
// PostgreSQL settings (PGPASSWORD, a .pgpass file), never from the address.
namespace pg {

using Value = std::optional<QString>;
using Row = std::vector<Value>;

class Connection {
public:
    // Connects to `address` (a postgresql:// address or key=value settings). Throws
    // ServerError: unreachable when the server did not answer, and refused for an address
    // that carries a password.
    explicit Connection(const QString& address);
    // The same with the login's password given apart from the address (the desktop's keyring
    // keeps it); an empty one leaves it to the user's PostgreSQL settings. With `certificate`
    // (PEM), the server must prove it holds that certificate's key over TLS
    // (sslmode=verify-ca), whatever the address says.
    Connection(const QString& address, const QString& password,
               const QString& certificate = QString());
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs `sql` with `parameters` ($1, $2, …; none is SQL NULL) and returns its rows. Throws
    // ServerError with the server's message.
    std::vector<Row> query(const QString& sql, const std::vector<Value>& parameters = {});
    // The first column of the first row; none for no row or NULL.
    Value scalar(const QString& sql, const std::vector<Value>& parameters = {});
    // Runs a script of several statements without parameters (the schema's migrations).
    void script(const QString& sql);

    QString user() const;
    // The certificates (PEM) a copy checks this server against later: those above the
    // server's own in its chain up to a root, completed from the address's sslrootcert and the
    // system's roots; the server's own when it signed it itself. Empty without TLS. Throws
    // ServerError when the chain leads to no root this computer knows.
    QString serverCertificate() const;
    pg_conn* handle() { return conn_; }

    // Asks the server to announce `channel`'s notifications to this connection.
    void listen(const QString& channel);
    // The socket to watch for the server's notifications.
    int socket() const;
    // Reads what arrived on the socket; the notifications among it, counted. Throws ServerError
    // (unreachable) when the connection is gone.
    int takeNotifications();

private:
    pg_conn* conn_ = nullptr;
};

// Whether the settings of `address` name a password.
bool carriesPassword(const QString& address);
// `address` without its user and password: what an invitation passes on.
QString withoutUser(const QString& address);
// `address` as key=value settings with `user` as its login.
QString withUser(const QString& address, const QString& user);
// The key=value settings of a server, a database on it and a login.
QString addressOf(const QString& host, const QString& port, const QString& database,
                  const QString& user);
// Where `address` leads, as a person reads it: "host:port/database".
QString placeOf(const QString& address);
// The login `address` names; empty when it names none.
QString userOf(const QString& address);

// Runs `work` between BEGIN and COMMIT; a throw rolls back.
template <typename Work> auto inTransaction(Connection& connection, Work&& work) {
    connection.query(QStringLiteral("BEGIN"));
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            connection.query(QStringLiteral("COMMIT"));
        } else {
            auto result = work();
            connection.query(QStringLiteral("COMMIT"));
            return result;
        }
    } catch (...) {
        try {
            connection.query(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // The connection is gone; the server has rolled back already.
        }
        throw;
    }
}

} // namespace pg

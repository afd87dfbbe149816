/*
 * Wraps libpq for one connection, plus helpers that read and rewrite libpq connection settings.
 * The address helpers parse with PQconninfoParse through Options, which frees the parsed array on
 * scope exit, and rebuild key=value text through quotedSetting. The constructor refuses an address
 * that carries a password. It writes any pinned PEM to a temporary file for sslrootcert and turns
 * libpq failures into ServerError with `unreachable` set. query and script turn results into rows
 * of optional strings. serverCertificate uses OpenSSL to work out the chain that a later
 * connection pins.
 */
#include "server/pg_connection.h"

#include "server/server_error.h"

#include <QByteArray>
#include <QTemporaryFile>
#include <libpq-fe.h>
#include <memory>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

namespace pg {

namespace {

// libpq's last error on the connection, trimmed of the line feed libpq usually ends it with.
QString messageOf(pg_conn* conn) {
    return QString::fromUtf8(PQerrorMessage(conn)).trimmed();
}

// PQclear runs on every return and every throw, so no path leaks a result.
struct ResultDeleter {
    void operator()(pg_result* result) const { PQclear(result); }
};
using Result = std::unique_ptr<pg_result, ResultDeleter>;

// The server's own words for an error it raised; libpq's otherwise.
QString messageOf(pg_result* result, pg_conn* conn) {
    // Null when libpq itself failed rather than the server (or when the result is null), which
    // sends the message back to the connection's own error text.
    const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
    return primary != nullptr ? QString::fromUtf8(primary) : messageOf(conn);
}

// Every cell comes back as text, since queries ask for text format. A NULL cell becomes an empty
// optional, kept apart from an empty string; PQgetlength gives the exact byte count for the
// conversion.
std::vector<Row> rowsOf(pg_result* result) {
    std::vector<Row> rows;
    const int count = PQntuples(result);
    const int fields = PQnfields(result);
    rows.reserve(count);
    for (int r = 0; r < count; ++r) {
        Row row;
        row.reserve(fields);
        for (int f = 0; f < fields; ++f) {
            row.push_back(PQgetisnull(result, r, f)
                              ? Value()
                              : Value(QString::fromUtf8(PQgetvalue(result, r, f),
                                                        PQgetlength(result, r, f))));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// A value of key=value settings, quoted as libpq reads it.
QString quotedSetting(QString value) {
    // Backslashes are doubled before quotes are escaped, so the backslash added before a quote is
    // not doubled again. For example, a'b\c becomes 'a\'b\\c'.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// Whether the PEM text holds a self-signed certificate: only a chain that ends in one can be
// checked (an invitation of an older program may pin an intermediate CA's alone).
bool holdsRoot(const QString& pem) {
    // PEM text is plain ASCII, so Latin-1 keeps every byte.
    const QByteArray text = pem.toLatin1();
    std::unique_ptr<BIO, decltype(&BIO_free)> in(
        BIO_new_mem_buf(text.constData(), static_cast<int>(text.size())), &BIO_free);
    bool found = false;
    // Reads certificates one after another until one is self-signed or none is left. A failed BIO
    // allocation skips the loop and gives false.
    while (in && !found) {
        std::unique_ptr<X509, decltype(&X509_free)> certificate(
            PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr), &X509_free);
        if (!certificate) {
            break;
        }
        found = X509_self_signed(certificate.get(), 0) == 1;
    }
    ERR_clear_error(); // the end of the text reads as an error
    return found;
}

// Owns the parse of an address. `options` is null when the address does not parse, and every
// helper checks that first. The parse holds only what the address states, with no defaults from
// the environment.
struct Options {
    PQconninfoOption* options = nullptr;
    explicit Options(const QString& address) {
        options = PQconninfoParse(address.toUtf8().constData(), nullptr);
    }
    ~Options() { PQconninfoFree(options); }
};

} // namespace

// True only for a password setting with a non-empty value; an address that does not parse counts
// as having none.
bool carriesPassword(const QString& address) {
    const Options parsed(address);
    if (parsed.options == nullptr) {
        return false;
    }
    // libpq ends the option array with an entry whose keyword is null.
    for (PQconninfoOption* option = parsed.options; option->keyword != nullptr; ++option) {
        if (std::string_view(option->keyword) == "password" && option->val != nullptr &&
            *option->val != '\0') {
            return true;
        }
    }
    return false;
}

QString withoutUser(const QString& address) {
    const Options parsed(address);
    if (parsed.options == nullptr) {
        return address;
    }
    QStringList settings;
    for (PQconninfoOption* option = parsed.options; option->keyword != nullptr; ++option) {
        const std::string_view keyword(option->keyword);
        if (option->val == nullptr || *option->val == '\0' || keyword == "user" ||
            keyword == "password" || keyword == "passfile") {
            continue;
        }
        settings.append(QString::fromUtf8(option->keyword) + QLatin1Char('=') +
                        quotedSetting(QString::fromUtf8(option->val)));
    }
    return settings.join(QLatin1Char(' '));
}

QString withUser(const QString& address, const QString& user) {
    // withoutUser has removed any user already, so the result names exactly one user, this one.
    return withoutUser(address) + QStringLiteral(" user=") + quotedSetting(user);
}

QString addressOf(const QString& host, const QString& port, const QString& database,
                  const QString& user) {
    // Each value is quoted, so a space or quote inside it stays part of the value.
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4")
        .arg(quotedSetting(host), quotedSetting(port), quotedSetting(database),
             quotedSetting(user));
}

// hostaddr fills in only while no host value has been taken, and a host entry seen later replaces
// it. With no host the place reads localhost, and the colon goes only with a port. For example,
// host=h port=5432 dbname=d gives "h:5432/d".
QString placeOf(const QString& address) {
    const Options parsed(address);
    if (parsed.options == nullptr) {
        return address;
    }
    QString host;
    QString port;
    QString database;
    for (PQconninfoOption* option = parsed.options; option->keyword != nullptr; ++option) {
        const std::string_view keyword(option->keyword);
        const QString value = option->val != nullptr ? QString::fromUtf8(option->val) : QString();
        if (keyword == "host" || (keyword == "hostaddr" && host.isEmpty())) {
            host = value;
        } else if (keyword == "port") {
            port = value;
        } else if (keyword == "dbname") {
            database = value;
        }
    }
    return (host.isEmpty() ? QStringLiteral("localhost") : host) +
           (port.isEmpty() ? QString() : QLatin1Char(':') + port) + QLatin1Char('/') + database;
}

// Only the user the address itself states. A login that libpq would take from the environment is
// not seen here.
QString userOf(const QString& address) {
    const Options parsed(address);
    if (parsed.options == nullptr) {
        return {};
    }
    for (PQconninfoOption* option = parsed.options; option->keyword != nullptr; ++option) {
        if (std::string_view(option->keyword) == "user" && option->val != nullptr) {
            return QString::fromUtf8(option->val);
        }
    }
    return {};
}

// No password and no pinned certificate.
Connection::Connection(const QString& address) : Connection(address, QString()) {}

Connection::Connection(const QString& address, const QString& password,
                       const QString& certificate) {
    // Checked before any file is written or any connection is tried.
    if (carriesPassword(address)) {
        throw ServerError(
            QStringLiteral("サーバーのアドレスにパスワードを書かないでください。"
                           "パスワードは PGPASSWORD か .pgpass ファイルで渡します。"));
    }
    // libpq reads the certificate to check against from a file, while it connects.
    QTemporaryFile root;
    // The byte count written must match the certificate's UTF-8 size. The flush makes the content
    // visible to libpq, which opens the file by name. The file stays open until the constructor
    // returns and is removed with `root` afterwards. Without a certificate it is never opened, and
    // its name is never passed.
    if (!certificate.isEmpty() &&
        (!root.open() || root.write(certificate.toUtf8()) != certificate.toUtf8().size() ||
         !root.flush())) {
        throw ServerError(QStringLiteral("サーバーの証明書を一時ファイルに書けませんでした。"));
    }
    const QByteArray settings = address.toUtf8();
    const QByteArray secret = password.toUtf8();
    const QByteArray rootPath = root.fileName().toLocal8Bit();
    // The address first, expanded; what is given apart comes after it and wins.
    std::vector<const char*> keywords = {"dbname"};
    std::vector<const char*> values = {settings.constData()};
    if (!password.isEmpty()) {
        keywords.push_back("password");
        values.push_back(secret.constData());
    }
    if (!certificate.isEmpty()) {
        keywords.insert(keywords.end(), {"sslmode", "sslrootcert"});
        values.insert(values.end(), {"verify-ca", rootPath.constData()});
    }
    keywords.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = PQconnectdbParams(keywords.data(), values.data(), 1);
    // Null only when libpq could not allocate the connection object.
    if (conn_ == nullptr) {
        throw ServerError(QStringLiteral("サーバーにつなぐための記憶領域が足りません。"), true);
    }
    // A failed connection still holds a libpq object. A constructor that throws never runs the
    // destructor, so it is finished here.
    if (PQstatus(conn_) != CONNECTION_OK) {
        const QString reason = messageOf(conn_);
        PQfinish(conn_);
        conn_ = nullptr;
        // Matches libpq's English error text. With a pinned certificate, the two messages are told
        // apart by whether the pinned PEM contains a root that the chain could end in.
        if (!certificate.isEmpty() && reason.contains(QStringLiteral("certificate"))) {
            if (!holdsRoot(certificate)) {
                throw ServerError(
                    QStringLiteral("招待状の証明書にルート証明書が入っていないため、サーバーを"
                                   "確かめられません。何も送っていません。家系図の持ち主に"
                                   "招待状を作り直してもらってください。\n理由: %1")
                        .arg(reason),
                    true);
            }
            throw ServerError(
                QStringLiteral("サーバーの証明書が、招待状や前回のものと違います。別のサーバーに"
                               "つながっているおそれがあるため、何も送っていません。サーバーを"
                               "用意した人に確かめてください。\n理由: %1")
                    .arg(reason),
                true);
        }
        throw ServerError(QStringLiteral("共有サーバーにつながりません。\n理由: %1").arg(reason),
                          true);
    }
    // Statements are sent with toUtf8 and read with fromUtf8, so the server must talk UTF-8
    // whatever the client default is.
    PQsetClientEncoding(conn_, "UTF8");
    // The server's notices ("already exists, skipping") are no news for the user.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
}

// conn_ is set by every constructor that returns normally.
Connection::~Connection() {
    PQfinish(conn_);
}

std::vector<Row> Connection::query(const QString& sql, const std::vector<Value>& parameters) {
    // The byte arrays must outlive PQexecParams, because `values` points into them. A missing
    // parameter gets a null pointer, which libpq sends as SQL NULL.
    std::vector<QByteArray> texts;
    texts.reserve(parameters.size());
    for (const Value& parameter : parameters) {
        texts.push_back(parameter ? parameter->toUtf8() : QByteArray());
    }
    std::vector<const char*> values;
    for (size_t i = 0; i < parameters.size(); ++i) {
        values.push_back(parameters[i] ? texts[i].constData() : nullptr);
    }
    // Null types let the server infer each parameter's type; the final 0 asks for text results.
    const Result result(PQexecParams(conn_, sql.toUtf8().constData(),
                                     static_cast<int>(values.size()), nullptr, values.data(),
                                     nullptr, nullptr, 0));
    const ExecStatusType status = PQresultStatus(result.get());
    // The connection's status after the failure sets `unreachable`, so a dropped connection is
    // told apart from a statement the server refused.
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        throw ServerError(messageOf(result.get(), conn_), PQstatus(conn_) != CONNECTION_OK);
    }
    return rowsOf(result.get());
}

Value Connection::scalar(const QString& sql, const std::vector<Value>& parameters) {
    const std::vector<Row> rows = query(sql, parameters);
    // None for no row, for a row with no column, or for a NULL first value.
    return rows.empty() || rows.front().empty() ? Value() : rows.front().front();
}

void Connection::script(const QString& sql) {
    // PQexec accepts several semicolon-separated statements when there are no parameters, and its
    // status is that of the last result.
    const Result result(PQexec(conn_, sql.toUtf8().constData()));
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        throw ServerError(messageOf(result.get(), conn_), PQstatus(conn_) != CONNECTION_OK);
    }
}

void Connection::listen(const QString& channel) {
    const QByteArray name = channel.toUtf8();
    // PQescapeIdentifier double-quotes the name, so a channel may hold any characters. Its memory
    // belongs to libpq, so it is copied before PQfreemem.
    char* quoted = PQescapeIdentifier(conn_, name.constData(), static_cast<size_t>(name.size()));
    if (quoted == nullptr) {
        throw ServerError(messageOf(conn_));
    }
    const QString sql = QStringLiteral("LISTEN ") + QString::fromUtf8(quoted);
    PQfreemem(quoted);
    script(sql);
}

int Connection::socket() const {
    return PQsocket(conn_);
}

int Connection::takeNotifications() {
    // Returns 0 when the socket cannot be read. Each notification's channel and payload are
    // dropped; only the count is returned.
    if (PQconsumeInput(conn_) == 0) {
        throw ServerError(QStringLiteral("共有サーバーとのつながりが切れました。\n理由: %1")
                              .arg(messageOf(conn_)),
                          true);
    }
    int count = 0;
    while (PGnotify* notification = PQnotifies(conn_)) {
        PQfreemem(notification);
        ++count;
    }
    return count;
}

namespace {

using Store = std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)>;
using StoreContext = std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)>;

// Empty on any failure. The BIO owns the memory, so the text is copied into the QString before the
// BIO is freed.
QString pemOf(X509* certificate) {
    std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), &BIO_free);
    if (!out || PEM_write_bio_X509(out.get(), certificate) != 1) {
        return {};
    }
    char* data = nullptr;
    const long size = BIO_get_mem_data(out.get(), &data);
    return QString::fromLatin1(data, static_cast<qsizetype>(size));
}

// The certificates above the server's own in `chain`, or the server's own when it signed
// itself: what a copy checks the server against later.
QString pinnedOf(STACK_OF(X509) * chain) {
    // Index 0 is the server's own certificate and is skipped when there is more. For example,
    // [server, intermediate, root] gives the intermediate and the root joined, and [server] alone
    // gives the server's.
    QString pem;
    const int count = sk_X509_num(chain);
    for (int i = count > 1 ? 1 : 0; i < count; ++i) {
        pem += pemOf(sk_X509_value(chain, i));
    }
    return pem;
}

// The setting `keyword` of the open connection; empty when unset.
QString settingOf(pg_conn* conn, std::string_view keyword) {
    // PQconninfo lists the settings in effect on the open connection. The value is decoded as
    // local 8-bit, matching how the constructor encodes the sslrootcert path.
    std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(PQconninfo(conn),
                                                                         &PQconninfoFree);
    for (PQconninfoOption* option = options.get(); option && option->keyword; ++option) {
        if (keyword == option->keyword && option->val != nullptr) {
            return QString::fromLocal8Bit(option->val);
        }
    }
    return {};
}

} // namespace

QString Connection::serverCertificate() const {
    // Null without TLS or with another TLS library, which gives an empty result.
    auto* ssl = static_cast<SSL*>(PQsslStruct(conn_, "OpenSSL"));
    if (ssl == nullptr) {
        return {};
    }
    // On the client side, this chain starts with the server's own certificate, followed by
    // whatever else the server sent.
    STACK_OF(X509)* sent = SSL_get_peer_cert_chain(ssl);
    if (sent == nullptr || sk_X509_num(sent) == 0) {
        return {};
    }
    // A server whose certificate an intermediate CA signed sends that CA's certificate along,
    // but seldom the root above it, and a copy can only check a chain that ends in a root. The
    // chain is completed from the roots this computer trusts: the address's sslrootcert and
    // the system's.
    Store roots(X509_STORE_new(), &X509_STORE_free);
    StoreContext context(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
    if (roots && context) {
        // Both sources are loaded; one that fails to load leaves the store with whatever did load.
        X509_STORE_set_default_paths(roots.get());
        const QString rootFile = settingOf(conn_, "sslrootcert");
        if (!rootFile.isEmpty()) {
            X509_STORE_load_file(roots.get(), rootFile.toLocal8Bit().constData());
        }
        // Verifies from the server's certificate, using the sent ones as untrusted intermediates.
        // On success, the built chain ends in a trusted root, and pinnedOf drops its first entry.
        if (X509_STORE_CTX_init(context.get(), roots.get(), sk_X509_value(sent, 0), sent) == 1 &&
            X509_verify_cert(context.get()) == 1) {
            return pinnedOf(X509_STORE_CTX_get0_chain(context.get()));
        }
        // What did not verify is no error of the connection's.
        ERR_clear_error();
    }
    // A server that signed its own certificate, or sent its chain up to the root.
    if (X509_self_signed(sk_X509_value(sent, sk_X509_num(sent) - 1), 0) == 1) {
        return pinnedOf(sent);
    }
    // Reached when verification failed and the sent chain does not end in a self-signed
    // certificate; `unreachable` stays false.
    throw ServerError(QStringLiteral(
        "サーバーの証明書を発行した認証局のルート証明書が、このパソコンにありません。"
        "サーバーを用意した人からルート証明書のファイルを受け取り、アドレスに "
        "sslrootcert=ファイルの場所 を加えてください。"));
}

QString Connection::user() const {
    // The login actually in use, which may come from libpq's defaults rather than the address.
    return QString::fromUtf8(PQuser(conn_));
}

} // namespace pg

#include "server/pg_copy.h"

#include "server/pg_connection.h"
#include "server/server_error.h"

#include <algorithm>
#include <libpq-fe.h>
#include <memory>

namespace pg {

namespace {

constexpr qsizetype kFlushBytes = 1 << 20;

struct ResultDeleter {
    void operator()(pg_result* result) const { PQclear(result); }
};
using Result = std::unique_ptr<pg_result, ResultDeleter>;

[[noreturn]] void fail(pg_conn* conn, pg_result* result = nullptr) {
    const char* primary =
        result != nullptr ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    throw ServerError(primary != nullptr ? QString::fromUtf8(primary)
                                         : QString::fromUtf8(PQerrorMessage(conn)).trimmed(),
                      PQstatus(conn) != CONNECTION_OK);
}

// The text form escapes the backslash and the characters that end a field or a row. The text
// between them goes in whole: a first upload copies tens of megabytes, and appending them a
// character at a time was a quarter of its cost.
void appendEscaped(QByteArray& out, const QByteArray& text) {
    const char* run = text.constData();
    const char* const end = run + text.size();
    for (const char* at = run; at != end; ++at) {
        const char* escape = nullptr;
        switch (*at) {
        case '\\':
            escape = "\\\\";
            break;
        case '\t':
            escape = "\\t";
            break;
        case '\n':
            escape = "\\n";
            break;
        case '\r':
            escape = "\\r";
            break;
        default:
            continue;
        }
        out.append(run, at - run);
        out.append(escape, 2);
        run = at + 1;
    }
    out.append(run, end - run);
}

} // namespace

CopyIn::CopyIn(Connection& connection, const QString& sql) : connection_(connection) {
    const Result result(PQexec(connection_.handle(), sql.toUtf8().constData()));
    if (PQresultStatus(result.get()) != PGRES_COPY_IN) {
        open_ = false;
        fail(connection_.handle(), result.get());
    }
    buffer_.reserve(kFlushBytes + 64 * 1024);
}

CopyIn::~CopyIn() {
    if (open_) {
        // Abandoned (a throw on the way): the server throws away what it received.
        PQputCopyEnd(connection_.handle(), "abandoned");
        while (PGresult* result = PQgetResult(connection_.handle())) {
            PQclear(result);
        }
    }
}

void CopyIn::field(const std::optional<QString>& value) {
    if (rowStarted_) {
        buffer_.append('\t');
    }
    rowStarted_ = true;
    if (!value) {
        buffer_.append("\\N");
        return;
    }
    // Most values hold nothing to escape: they are encoded straight into the buffer, without a
    // copy of their own for each of a million fields.
    const bool plain = std::none_of(value->cbegin(), value->cend(), [](QChar c) {
        return c == u'\\' || c == u'\t' || c == u'\n' || c == u'\r';
    });
    if (!plain) {
        appendEscaped(buffer_, value->toUtf8());
        return;
    }
    const qsizetype at = buffer_.size();
    buffer_.resize(at + encoder_.requiredSpace(value->size()));
    const char* end = encoder_.appendToBuffer(buffer_.data() + at, *value);
    buffer_.resize(end - buffer_.constData());
}

void CopyIn::field(qint64 value) {
    if (rowStarted_) {
        buffer_.append('\t');
    }
    rowStarted_ = true;
    buffer_.append(QByteArray::number(value));
}

void CopyIn::endRow() {
    buffer_.append('\n');
    rowStarted_ = false;
    if (buffer_.size() >= kFlushBytes) {
        flush();
    }
}

void CopyIn::flush() {
    if (!buffer_.isEmpty() && PQputCopyData(connection_.handle(), buffer_.constData(),
                                            static_cast<int>(buffer_.size())) != 1) {
        fail(connection_.handle());
    }
    buffer_.resize(0);
}

void CopyIn::finish() {
    flush();
    open_ = false;
    if (PQputCopyEnd(connection_.handle(), nullptr) != 1) {
        fail(connection_.handle());
    }
    const Result result(PQgetResult(connection_.handle()));
    // The connection takes statements again only once every result is read.
    while (PGresult* rest = PQgetResult(connection_.handle())) {
        PQclear(rest);
    }
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
        fail(connection_.handle(), result.get());
    }
}

} // namespace pg

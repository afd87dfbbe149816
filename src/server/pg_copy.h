#pragma once

#include <QByteArray>
#include <QString>
#include <QStringEncoder>
#include <optional>

namespace pg {

class Connection;

// Rows streamed into a table with COPY … FROM STDIN in text form: a family's first upload
// writes a million rows, which as statements (or one large value) cost the server far more
// than the rows themselves. The rows are sent as they fill a buffer; the copy counts only once
// finish() returns, and one left unfinished is abandoned by the server.
class CopyIn {
public:
    // Starts `sql` (a COPY … FROM STDIN). Throws ServerError.
    CopyIn(Connection& connection, const QString& sql);
    ~CopyIn();
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    // One field of the row being written; none is SQL NULL.
    void field(const std::optional<QString>& value);
    void field(qint64 value);
    // Ends the row being written. Throws ServerError.
    void endRow();
    // Sends what is left and ends the copy. Throws ServerError with the server's reason.
    void finish();

private:
    void flush();

    Connection& connection_;
    QByteArray buffer_;
    QStringEncoder encoder_{QStringConverter::Utf8, QStringConverter::Flag::Stateless};
    bool rowStarted_ = false;
    bool open_ = true;
};

} // namespace pg

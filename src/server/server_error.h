#pragma once

#include <QString>
#include <stdexcept>

// A failure of the shared server, with a Japanese message for the user. `unreachable` tells a
// server that could not be reached (nothing was sent) from one that refused or failed.
class ServerError : public std::runtime_error {
public:
    explicit ServerError(const QString& message, bool unreachable = false)
        : std::runtime_error(message.toStdString()), message_(message), unreachable_(unreachable) {}

    const QString& message() const { return message_; }
    bool unreachable() const { return unreachable_; }

private:
    QString message_;
    bool unreachable_;
};

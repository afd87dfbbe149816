#pragma once

#include <QString>
#include <stdexcept>

// A failure of the family file, with the Japanese text to show the user.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

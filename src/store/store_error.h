#pragma once

#include <QString>
#include <stdexcept>

// A failure of the family file, with the Japanese text to show the user and what became of
// the change that failed.
class StoreError : public std::runtime_error {
public:
    enum class Effect {
        NotApplied, // the file is as before the command
        Applied,    // the change reached the file although the disk reported an error
        Unknown,    // the file could not be read back; what it holds is not known
    };

    explicit StoreError(const QString& message, Effect effect = Effect::NotApplied)
        : std::runtime_error(message.toStdString()), message_(message), effect_(effect) {}
    const QString& message() const { return message_; }
    Effect effect() const { return effect_; }

private:
    QString message_;
    Effect effect_;
};

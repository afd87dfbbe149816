#pragma once

#include <QString>
#include <optional>

// Where the desktop keeps the password of a login on a shared family's server: the desktop's
// keyring, never a file. Tests put a store of their own in its place (no keyring runs there).
class PasswordStore {
public:
    virtual ~PasswordStore() = default;

    // The password kept for `key` (a server's address with its login); none when none is kept
    // or the keyring cannot be reached.
    virtual std::optional<QString> read(const QString& key) = 0;
    // Keeps `password` for `key`; false when the keyring cannot be reached.
    virtual bool write(const QString& key, const QString& password) = 0;

    // The keyring of the desktop (Secret Service, KWallet).
    static PasswordStore& keyring();
};

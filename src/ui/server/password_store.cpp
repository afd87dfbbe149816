/*
 * Gives PasswordStore::keyring a backing in the desktop keyring through QtKeychain. Each read or
 * write builds one job under the service name kService and runs it to the end in a local event
 * loop. Any job error becomes no password or false. A single Keyring object serves the whole run.
 */
#include "ui/server/password_store.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("keifuna");

// Waits for a keyring job, letting the windows repaint meanwhile.
void finish(QKeychain::Job& job) {
    // The job lives on the caller's stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

class Keyring final : public PasswordStore {
public:
    std::optional<QString> read(const QString& key) override {
        QKeychain::ReadPasswordJob job(kService);
        job.setKey(key);
        finish(job);
        if (job.error() != QKeychain::NoError) {
            return std::nullopt;
        }
        return job.textData();
    }
    bool write(const QString& key, const QString& password) override {
        QKeychain::WritePasswordJob job(kService);
        job.setKey(key);
        job.setTextData(password);
        finish(job);
        return job.error() == QKeychain::NoError;
    }
};

} // namespace

PasswordStore& PasswordStore::keyring() {
    static Keyring keyring;
    return keyring;
}

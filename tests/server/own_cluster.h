#pragma once

#include <QString>
#include <QTemporaryDir>
#include <map>

// A throwaway cluster of scripts/test-postgres.sh of a test's own, for a test that stops the
// server or changes what it serves, which the shared cluster's other tests must not see. It
// is removed when the object goes, whatever happened.
class OwnCluster {
public:
    OwnCluster();
    ~OwnCluster();
    OwnCluster(const OwnCluster&) = delete;
    OwnCluster& operator=(const OwnCluster&) = delete;

    bool started() const { return started_; }
    // Why it did not start.
    const QString& failure() const { return failure_; }
    // A setting the script wrote: PGHOST, PGPORT, PGPASSWORD, KEIFUNA_PG_FOLDER, …
    QString setting(const char* key) const;
    // The folder the server reads its files from (and may read files a test puts there).
    QString folder() const { return setting("KEIFUNA_PG_FOLDER"); }
    // Hands a file the test wrote into folder() to the server's account.
    bool giveToServer(const QString& path) const;

    // `immediate` stops it as a crash would: no checkpoint, sessions cut off mid-statement.
    bool stop(bool immediate);
    bool start();
    // Serves the certificate chain and key in these files of folder() from now on.
    bool serve(const QString& certificateFile, const QString& keyFile);

private:
    bool pgCtl(const QStringList& arguments) const;

    QTemporaryDir state_;
    std::map<QString, QString> settings_;
    QString failure_;
    bool started_ = false;
};

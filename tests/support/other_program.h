#pragma once

#include <QProcess>
#include <QString>

// Another running program holding the family file `path` open, as a second copy of this
// program does, for as long as the object lives. A real process: locks of this one's own
// would not show what another program sees.
class OtherProgramHolding {
public:
    explicit OtherProgramHolding(const QString& path);
    ~OtherProgramHolding();
    OtherProgramHolding(const OtherProgramHolding&) = delete;
    OtherProgramHolding& operator=(const OtherProgramHolding&) = delete;

    // Whether it opened the file and holds it.
    bool holds() const { return holds_; }
    // Ends it as kill -9 does: the file is let go without being closed.
    void kill();

private:
    QProcess process_;
    bool holds_ = false;
};

// Copies the folder `from` into `to` in another process as a backup does and kills that
// process part way, as a power cut would. False when it did not get that far.
bool killWhileCopying(const QString& from, const QString& to);

// Leaves the family file `path` as a crash in the middle of a change does: partly written,
// with its old pages in a hot rollback journal beside it. False when that failed.
bool crashWhileWriting(const QString& path);

// Imports the GEDCOM `gedcom` into the data folder `folder` in another process, which dies
// (SIGKILL, as in a crash) just before its write number `write`. False when it did not die so.
bool killWhileImporting(const QString& gedcom, const QString& folder, int write);

// Brings the older family file `path` to the current format in another process, which dies
// just before its write number `write`. False when it did not die so.
bool killWhileMigrating(const QString& path, int write);

// Another program importing the GEDCOM `gedcom` into `folder`, stopped once the family is
// written and before it takes its name, for as long as the object lives; then killed.
class OtherProgramImporting {
public:
    OtherProgramImporting(const QString& gedcom, const QString& folder);
    ~OtherProgramImporting();
    OtherProgramImporting(const OtherProgramImporting&) = delete;
    OtherProgramImporting& operator=(const OtherProgramImporting&) = delete;

    // Whether it got that far and waits there.
    bool waiting() const { return waiting_; }

private:
    QProcess process_;
    bool waiting_ = false;
};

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

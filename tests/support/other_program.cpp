/*
 * Drives a separate helper program through QProcess, passing it a mode word and paths, so tests
 * see what another process does to the family file. The holding and importing objects start the
 * helper in their constructors and wait for its one-line report ("held", "importing") before they
 * count as ready; their destructors end it. The free functions start the helper, wait for it, and
 * judge it by how it ended: a normal zero exit for the crash mode, a crash exit for the import and
 * migrate modes, and a "copying" line read before a forced kill for the copy mode.
 */
#include "support/other_program.h"

OtherProgramHolding::OtherProgramHolding(const QString& path) {
    process_.start(QStringLiteral(KEIFUNA_OTHER_PROGRAM), {QStringLiteral("hold"), path});
    // True only if the process started, printed a line within 10 seconds, and that line trimmed is
    // exactly "held"; any other first line leaves it false.
    holds_ = process_.waitForStarted() && process_.waitForReadyRead(10'000) &&
             process_.readLine().trimmed() == "held";
}

OtherProgramHolding::~OtherProgramHolding() {
    process_.closeWriteChannel(); // the holder lets go when its input ends
    // If the holder has not quit within 10 seconds of its input closing, it is killed, so a stuck
    // holder does not outlive the object.
    if (!process_.waitForFinished(10'000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

void OtherProgramHolding::kill() {
    process_.kill();
    process_.waitForFinished();
}

bool crashWhileWriting(const QString& path) {
    QProcess process;
    process.start(QStringLiteral(KEIFUNA_OTHER_PROGRAM), {QStringLiteral("crash"), path});
    // Success needs the helper to end on its own within 10 seconds with exit code 0; a timeout, a
    // crash or any other code gives false.
    return process.waitForFinished(10'000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

bool killWhileCopying(const QString& from, const QString& to) {
    QProcess process;
    process.start(QStringLiteral(KEIFUNA_OTHER_PROGRAM), {QStringLiteral("copy"), from, to});
    const bool copying = process.waitForStarted() && process.waitForReadyRead(10'000) &&
                         process.readLine().trimmed() == "copying";
    // The kill follows the read at once, so the copy is cut part way; the process is killed even
    // when the line never came.
    process.kill();
    process.waitForFinished();
    return copying;
}

namespace {

bool killedAt(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(KEIFUNA_OTHER_PROGRAM), arguments);
    // Success here is the reverse of crashWhileWriting: the helper must end as a crash within 30
    // seconds.
    return process.waitForFinished(30'000) && process.exitStatus() == QProcess::CrashExit;
}

} // namespace

bool killWhileImporting(const QString& gedcom, const QString& folder, int write) {
    return killedAt({QStringLiteral("import"), gedcom, folder, QString::number(write)});
}

bool killWhileMigrating(const QString& path, int write) {
    return killedAt({QStringLiteral("migrate"), path, QString::number(write)});
}

OtherProgramImporting::OtherProgramImporting(const QString& gedcom, const QString& folder) {
    process_.start(QStringLiteral(KEIFUNA_OTHER_PROGRAM),
                   {QStringLiteral("import"), gedcom, folder, QStringLiteral("0")});
    waiting_ = process_.waitForStarted() && process_.waitForReadyRead(30'000) &&
               process_.readLine().trimmed() == "importing";
}

OtherProgramImporting::~OtherProgramImporting() {
    process_.kill();
    process_.waitForFinished();
}

/*
 * Runs the built binary, whose path is fixed at build time by KEIFUNA_BINARY, with a UTF-8 locale
 * and every display variable removed. It waits up to a minute and returns the exit code, or -1
 * when the run did not end normally, together with both outputs decoded as UTF-8.
 */
#include "program_run.h"

#include <QProcess>
#include <gtest/gtest.h>

ProgramRun runProgram(const QStringList& arguments, const QString& folder) {
    QProcess process;
    process.setProgram(QStringLiteral(KEIFUNA_BINARY));
    process.setArguments(arguments);
    if (!folder.isEmpty()) {
        process.setWorkingDirectory(folder);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A UTF-8 locale makes the program's Japanese output match the UTF-8 decoding below.
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    // With no display, X11 or Wayland, and no forced platform, a command-line path that needed a
    // window would fail instead of quietly finding one.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(environment);
    process.start();
    // A run that hangs is reported as a failure, but the outputs are still read and returned.
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

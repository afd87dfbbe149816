#include "ui/shared/desktop.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTimer>

bool QtDesktop::openUrl(const QUrl& url) {
    // QDesktopServices only starts the opener and reports success before the opener has
    // found (or failed to find) an application, so the opener is run and heard here.
    const QString target = url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded);
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({target});
    opener->setStandardInputFile(QProcess::nullDevice());
    // Its complaints go where the program's own do.
    opener->setProcessChannelMode(QProcess::ForwardedChannels);

    QEventLoop waiting;
    QTimer patience;
    patience.setSingleShot(true);
    QObject::connect(&patience, &QTimer::timeout, &waiting, &QEventLoop::quit);
    QObject::connect(opener, &QProcess::finished, &waiting, &QEventLoop::quit);
    QObject::connect(opener, &QProcess::errorOccurred, &waiting, &QEventLoop::quit);
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    opener->start();
    if (opener->state() != QProcess::NotRunning) {
        patience.start(openerPatience_);
        // Paint and timer events only: a click now must not start another command.
        waiting.exec(QEventLoop::ExcludeUserInputEvents);
    }
    QGuiApplication::restoreOverrideCursor();

    if (opener->state() != QProcess::NotRunning) {
        // Stopping it could close the application it runs; it cleans up after itself.
        QObject::disconnect(opener, nullptr, &waiting, nullptr);
        QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
        return true;
    }
    const bool opened = opener->error() == QProcess::UnknownError &&
                        opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
    delete opener;
    return opened;
}

bool QtDesktop::choosePrinter(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

QString QtDesktop::chooseFolder(QWidget* parent, const QString& caption, const QString& start) {
    // The desktop's native dialog where there is one (the portal's on GNOME and KDE).
    return QFileDialog::getExistingDirectory(parent, caption, start, QFileDialog::ShowDirsOnly);
}

#pragma once

#include <QString>
#include <QUrl>
#include <chrono>

class QPrinter;
class QWidget;

// What the program asks of the desktop around it: opening a URL (mailto:, a file) with the
// default application, and letting the user choose a printer. Never goes through a shell.
class Desktop {
public:
    virtual ~Desktop() = default;
    // True when the desktop opened `url`; false when nothing could open it.
    virtual bool openUrl(const QUrl& url) = 0;
    // Shows the printer dialog for `printer` (its printers and printing to a PDF file);
    // false when the user cancels. On true, `printer` is set up as chosen.
    virtual bool choosePrinter(QPrinter& printer, QWidget* parent) = 0;
    // Lets the user choose a folder, starting at `start`, with the desktop's own folder
    // dialog; empty when the user cancels (and on a desktop that offers no dialog).
    virtual QString chooseFolder(QWidget* /*parent*/, const QString& /*caption*/,
                                 const QString& /*start*/) {
        return {};
    }
};

class QtDesktop final : public Desktop {
public:
    // How long opening waits for the desktop's opener to report.
    static constexpr std::chrono::milliseconds kOpenerPatience{5000};

    explicit QtDesktop(std::chrono::milliseconds openerPatience = kOpenerPatience)
        : openerPatience_(openerPatience) {}

    // Runs xdg-open and waits for its exit status, the windows repainting meanwhile. An
    // opener still running after the patience has started the application itself and is
    // taken as success; it is left running.
    bool openUrl(const QUrl& url) override;
    bool choosePrinter(QPrinter& printer, QWidget* parent) override;
    QString chooseFolder(QWidget* parent, const QString& caption, const QString& start) override;

private:
    std::chrono::milliseconds openerPatience_;
};

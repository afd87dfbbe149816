#pragma once

#include <QUrl>

class QPrinter;
class QWidget;

// What the program asks of the desktop around it: opening a URL (mailto:, a file) with the
// default application, and letting the user choose a printer. Never goes through a shell.
class Desktop {
public:
    virtual ~Desktop() = default;
    virtual bool openUrl(const QUrl& url) = 0;
    // Shows the printer dialog for `printer` (its printers and printing to a PDF file);
    // false when the user cancels. On true, `printer` is set up as chosen.
    virtual bool choosePrinter(QPrinter& printer, QWidget* parent) = 0;
};

class QtDesktop final : public Desktop {
public:
    bool openUrl(const QUrl& url) override;
    bool choosePrinter(QPrinter& printer, QWidget* parent) override;
};

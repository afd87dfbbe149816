#pragma once

#include <QUrl>

// Hands a URL (mailto:, a file) to the desktop's default application.
// Never goes through a shell.
class Desktop {
public:
    virtual ~Desktop() = default;
    virtual bool openUrl(const QUrl& url) = 0;
};

class QtDesktop final : public Desktop {
public:
    bool openUrl(const QUrl& url) override;
};

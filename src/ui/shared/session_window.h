#pragma once

#include <QObject>
#include <QString>
#include <functional>

class FamilySession;
class QWidget;

// A tool window over the main window that shows something of the open family: opened with the
// family's name in its title, filled again for each change the session announces while it is
// shown (a hidden one is filled when opened), and closed when the family closes, there being
// nothing left to show.
class SessionWindow : public QObject {
public:
    // `fill` reads the family into the window; `title` heads it, before the family's name.
    SessionWindow(FamilySession& session, QWidget& window, QString title,
                  std::function<void()> fill, QObject* parent);

    // Fills the window and shows it over the others; nothing while no family is open.
    void open(const QString& familyName);

private:
    FamilySession& session_;
    QWidget& window_;
    QString title_;
    std::function<void()> fill_;
};

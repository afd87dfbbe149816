#pragma once

#include <QHash>
#include <QString>
#include <QToolBar>

class QAction;

// The main window's toolbar (tbToolBar). Every button reports its key; the main window
// decides what the key does.
class MainToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit MainToolBar(QWidget* parent = nullptr);

    // The action of the button with this key; nullptr for an unknown key.
    QAction* action(const QString& key) const;

Q_SIGNALS:
    void buttonClicked(const QString& key);

private:
    QHash<QString, QAction*> actions_; // by key
};

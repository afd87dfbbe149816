#pragma once

#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// The window 「食い違い」: the conflicts another copy's changes left open, one a line (person,
// column, the common base, this copy's value, the other copy's, who changed it there and
// when); the selected one with both values side by side, and the three answers: keep this
// copy's value, take the other's, or type one. It only shows and asks; the decision is made
// elsewhere.
class ConflictsWindow : public QWidget {
    Q_OBJECT
public:
    // One conflict as the window shows it.
    struct Line {
        qint64 number = 0;
        QString person;
        QString column;
        QString base;
        QString ours;
        QString theirs;
        QString author;
        QString time;
        // The values as the decision names them.
        std::optional<QString> oursValue;
        std::optional<QString> theirsValue;
        bool theirsTakable = false;
        bool typable = false;
        // What a typed value starts from.
        QString typedStart;
    };

    explicit ConflictsWindow(QWidget* parent = nullptr);

    // Lists `lines`, keeping the selected conflict selected when it is still listed.
    void showLines(std::vector<Line> lines);

Q_SIGNALS:
    void decided(qint64 number, std::optional<QString> value);

private:
    void showSelected();
    const Line* selected() const;

    std::vector<Line> lines_;
    QLabel* summary_;
    QTreeWidget* list_;
    QLabel* base_;
    QLabel* ours_;
    QLabel* theirs_;
    QLabel* note_;
    QPushButton* keepOurs_;
    QPushButton* takeTheirs_;
    QLineEdit* typed_;
    QPushButton* takeTyped_;
};

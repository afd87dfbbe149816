#pragma once

#include "ui/commands/command_runner.h"
#include "ui/shared/ui_services.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <array>
#include <optional>

class ConflictMarks;
class ConflictsWindow;
class FamilySession;
class FamilyTrees;
class QAbstractItemView;
class QAction;
class QPushButton;
class WorkspaceSurface;

// ツール「食い違い」: the window of the conflicts another copy's changes left open, listed again
// for each change the family's session announces. A decision runs as one undo step. Persons
// with open conflicts are marked in the trees, and the window's title strip counts the
// conflicts (「食い違い n 件」, which opens the window).
class ConflictsController : public QObject {
    Q_OBJECT
public:
    ConflictsController(UiServices services, FamilySession& session, FamilyTrees& trees,
                        WorkspaceSurface& surface, std::array<QAbstractItemView*, 2> treeViews,
                        QWidget* titleStrip, QObject* parent = nullptr);

    // Lists the open conflicts of the family and shows the window.
    void open();

Q_SIGNALS:
    // The open window listed the conflicts again.
    void shownAgain();

private:
    void follow();
    void refresh();
    void decide(qint64 number, const std::optional<QString>& value);
    void placeCount();

    UiServices services_;
    FamilySession& session_;
    FamilyTrees& trees_;
    WorkspaceSurface& surface_;
    CommandRunner runner_{services_.prompter, surface_};
    ConflictsWindow* window_;
    QAction* action_;
    QWidget* titleStrip_;
    QPushButton* count_;
    QSet<QString> markedCodes_;
    // Owned by the tree views, which may go first.
    std::array<QPointer<ConflictMarks>, 2> marks_{};
};

#pragma once

#include "ui/commands/command_runner.h"
#include "ui/shared/ui_services.h"

#include <QObject>
#include <QString>
#include <functional>

struct AppState;
class FamilySession;
class FamilyTrees;
class QAction;
class WorkspaceSurface;

// ファイル「変更を書き出す…」 and 「変更を取り込む…」: this copy's changes to a change file for
// another copy of the family, and another copy's file merged in as one undo step that the
// family's session announces, so that every window shows the merged persons at once. Also
// 「変更の作成者名…」, the name the changes carry.
class ChangeExchangeController : public QObject {
    Q_OBJECT
public:
    // The file dialogs, offered `suggested` (a full path) or the folder to start in; tests put
    // choosers of their own here. Empty for the user's cancel.
    static inline std::function<QString(QWidget* parent, const QString& suggested)> chooseTarget;
    static inline std::function<QString(QWidget* parent, const QString& folder)> chooseSource;

    ChangeExchangeController(AppState& state, UiServices services, FamilySession& session,
                             FamilyTrees& trees, WorkspaceSurface& surface,
                             QObject* parent = nullptr);

    void exportChanges();
    void applyChanges();

Q_SIGNALS:
    // An apply kept conflicts for the user to decide.
    void conflictsKept();

private:
    // Tells the user why the family cannot take part now; false when it can.
    bool refusedNow(const QString& caption);

    AppState& state_;
    UiServices services_;
    FamilySession& session_;
    FamilyTrees& trees_;
    WorkspaceSurface& surface_;
    CommandRunner runner_{services_.prompter, surface_};
};

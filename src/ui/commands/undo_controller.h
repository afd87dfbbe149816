#pragma once

#include "ui/shared/ui_services.h"

#include <QObject>
#include <memory>

struct AppState;
class ChangeHistory;
class FamilyTrees;
class MainToolBar;
class QAction;
class Records;
class Selection;
class WorkspaceSurface;

// Taking changes back and repeating them: the buttons "元に戻す" and "やり直し" at the end of
// the toolbar (the menu bar gives them Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y). The history lives from the
// opening of a family file to its closing; afterwards the trees and tables show the file again and
// the selection goes back to the person the step was about.
class UndoController : public QObject {
    Q_OBJECT
public:
    UndoController(AppState& state, UiServices services, FamilyTrees& trees, Selection& selection,
                   WorkspaceSurface& surface, MainToolBar& toolbar, QObject* parent = nullptr);
    ~UndoController() override;

    void undo();
    void redo();

    // The name of a step: the command and the person it is about ("削除 佐藤 一郎").
    static QString stepLabel(const QString& command, const QString& surname,
                             const QString& givenName);
    // The same for the person `code` as the file holds it; moves the cursor.
    static QString stepLabel(const QString& command, Records& records, const QString& code);

private:
    void familyChanged(Records* records);
    void refreshActions();
    void step(bool back);
    // A panel open over the trees works on the rows as they are: the step waits for it.
    bool panelOpen() const;
    // Selects `code`, or the nearest person above it that a tree shows.
    void selectNear(const QString& code);
    bool select(int tree, const QString& code);

    AppState& state_;
    UiServices services_;
    FamilyTrees& trees_;
    Selection& selection_;
    WorkspaceSurface& surface_;
    QAction* undoAction_;
    QAction* redoAction_;
    // The open family's history; none while no family is open.
    ChangeHistory* history_ = nullptr;
};

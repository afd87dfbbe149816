#pragma once

#include "ui/commands/command_runner.h"
#include "ui/shared/ui_services.h"

#include <QObject>

struct AppState;
class FamilyTrees;
class RegistrationController;
class Selection;
class WorkspaceSurface;

// Editing the details tables: the cell double-click (the entry panel for a person, the
// spouse's family as the sub lineage tree) and the overwrite save that writes a table back.
class DetailsEditor : public QObject {
    Q_OBJECT
public:
    DetailsEditor(AppState& state, UiServices services, FamilyTrees& trees, Selection& selection,
                  WorkspaceSurface& surface, RegistrationController& registration,
                  QObject* parent = nullptr);

    // A double-click on the cell at grid position (row, column) of details table `table`.
    void cellDoubleClicked(int table, int row, int column);

    // The "上書登録" button of details table `table`.
    void overwriteSave(int table);

    static const QString kOtherTableRefusal;
    static const QString kNoSubTreeRefusal;
    static const QString kSaveFirstRefusal;

private:
    void openSpouseFamily(int column);

    AppState& state_;
    UiServices services_;
    FamilyTrees& trees_;
    Selection& selection_;
    WorkspaceSurface& surface_;
    CommandRunner runner_{services_.prompter, surface_};
    RegistrationController& registration_;
};

#pragma once

#include "ui/commands/command_runner.h"
#include "ui/shared/ui_services.h"

#include <QObject>

struct AppState;
class FamilyTrees;
class ReorderPanel;
class WorkspaceSurface;

// Giving the children of one person a new order: the reorder panel opened by a right click
// on one of them, names placed by double-click or by "生年月日順", and "実　行", which
// renumbers the siblings with everything built from their codes.
class ReorderController : public QObject {
    Q_OBJECT
public:
    ReorderController(AppState& state, UiServices services, FamilyTrees& trees,
                      WorkspaceSurface& surface, ReorderPanel& panel, QObject* parent = nullptr);

    // Opens the panel for the siblings of node `key` of tree `tree`.
    void open(int tree, const QString& key);

    static const QString kIncompleteOrder;

private:
    void place(int row, int column);
    void clearNewOrder();
    // The new order by the siblings' birth dates, to be checked and carried out by "実　行".
    void orderByBirth();
    void execute();
    void close();

    AppState& state_;
    UiServices services_;
    FamilyTrees& trees_;
    WorkspaceSurface& surface_;
    CommandRunner runner_{services_.prompter, surface_};
    ReorderPanel& panel_;
    QString parent_;
    int siblings_ = 0;
};

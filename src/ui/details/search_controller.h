#pragma once

#include "ui/shared/ui_services.h"

#include <QObject>
#include <QTimer>

struct AppState;
class FamilyTrees;
class SearchChooser;
class SearchPanel;
class Selection;
class WorkspaceSurface;

// The toolbar's "検索": the chooser of the search method and the text search panel, whose
// result lines show the found person in the details tables and trees. The list follows the
// query as it is typed.
class SearchController : public QObject {
    Q_OBJECT
public:
    SearchController(AppState& state, UiServices services, FamilyTrees& trees, Selection& selection,
                     WorkspaceSurface& surface, SearchChooser& chooser, SearchPanel& panel,
                     QObject* parent = nullptr);

    void showChooser();
    // Shows the found person with this lineage code.
    void showResult(const QString& code);

Q_SIGNALS:
    // "画像から検索": the album takes over; the main window waits until it is given back.
    void photoSearchRequested();

private:
    void openTextSearch();
    void search();
    void closeTextSearch();

    AppState& state_;
    UiServices services_;
    FamilyTrees& trees_;
    Selection& selection_;
    WorkspaceSurface& surface_;
    SearchChooser& chooser_;
    SearchPanel& panel_;
    QTimer typingPause_;
};

#include "ui/details/search_controller.h"

#include "store/app_state.h"
#include "tree/family_trees.h"
#include "tree/selection.h"
#include "tree/text_search.h"
#include "ui/commands/workspace_surface.h"
#include "ui/details/search_panels.h"

#include <QLineEdit>

SearchController::SearchController(AppState& state, UiServices services, FamilyTrees& trees,
                                   Selection& selection, WorkspaceSurface& surface,
                                   SearchChooser& chooser, SearchPanel& panel, QObject* parent)
    : QObject(parent), state_(state), services_(services), trees_(trees), selection_(selection),
      surface_(surface), chooser_(chooser), panel_(panel) {
    connect(&chooser_, &SearchChooser::buttonClicked, this, &SearchController::chooserClicked);
    connect(&chooser_, &SearchChooser::helpRequested, this, [this] { surface_.openHelp(9); });
    connect(&panel_, &SearchPanel::buttonClicked, this, &SearchController::panelClicked);
    connect(&panel_, &SearchPanel::helpRequested, this, [this] { surface_.openHelp(9); });
    connect(&panel_, &SearchPanel::resultClicked, this, &SearchController::showResult);
}

void SearchController::showChooser() {
    chooser_.show();
    chooser_.raise();
}

void SearchController::chooserClicked(int index) {
    if (index == SearchChooser::ByText) {
        panel_.setResults({});
        panel_.setQuery(QString());
        surface_.setToolbarVisible(false);
        surface_.setTreesAndTablesEnabled(false);
        panel_.show();
        panel_.raise();
        panel_.queryBox()->setFocus();
    }
    // The search by photo belongs to the album window, which this program does not have yet.
    chooser_.hide();
}

void SearchController::panelClicked(int index) {
    if (index == SearchPanel::Search) {
        panel_.setResults({});
        if (trees_.records() != nullptr) {
            panel_.setResults(text_search::search(*trees_.records(), panel_.query()));
        }
    } else if (index == SearchPanel::Back) {
        surface_.setToolbarVisible(true);
        panel_.hide();
        surface_.setTreesAndTablesEnabled(true);
    }
}

void SearchController::showResult(const QString& line) {
    const auto target = text_search::targetOf(line);
    if (!target) {
        return;
    }
    state_.currentTree = 0;
    state_.currentCode = target->mainPerson;
    state_.currentNodeText = trees_.tree(0).text(target->mainPerson);
    selection_.refreshSelection();
    surface_.showTreeNode(0, target->mainPerson);
    if (target->familySpouse.isEmpty()) {
        return;
    }
    // The found family's spouse column names the sub tree's title.
    state_.subTreeColumn = target->spouseColumn;
    state_.spouseFamilyCode = target->familySpouse;
    state_.currentTree = 1;
    trees_.buildSubTree(target->familySpouse);
    state_.currentCode = target->person;
    state_.currentNodeText = trees_.tree(1).text(target->person);
    selection_.refreshSelection();
    surface_.showTreeNode(1, target->person);
}

/*
 * Drives the search dialogs. The chooser either hands over to the text panel or hides itself and
 * raises photoSearchRequested. Opening the text panel clears it, hides the toolbar and disables
 * the trees and tables; closeTextSearch turns them back on. A query runs through
 * text_search::search against the session's records, either at once (button or Enter) or 150 ms
 * after the last edit through the single-shot typingPause_. A clicked result moves AppState and
 * the selection to the found person in the main tree, and into a sub tree built for the spouse
 * family when the hit lies there.
 */
#include "ui/details/search_controller.h"

#include "tree/app_state.h"
#include "tree/family_session.h"
#include "tree/family_trees.h"
#include "tree/selection.h"
#include "tree/text_search.h"
#include "ui/commands/workspace_surface.h"
#include "ui/details/search_panels.h"

namespace {

// A list longer than this is not read but narrowed by typing more.
constexpr qsizetype kListedHits = 500;

} // namespace

SearchController::SearchController(AppState& state, UiServices services, FamilyTrees& trees,
                                   Selection& selection, WorkspaceSurface& surface,
                                   SearchChooser& chooser, SearchPanel& panel, QObject* parent)
    : QObject(parent), state_(state), services_(services), trees_(trees), selection_(selection),
      surface_(surface), chooser_(chooser), panel_(panel) {
    connect(&chooser_, &SearchChooser::byTextClicked, this, &SearchController::openTextSearch);
    connect(&chooser_, &SearchChooser::byPhotoClicked, this, [this] {
        chooser_.hide();
        Q_EMIT photoSearchRequested();
    });
    connect(&chooser_, &SearchChooser::cancelClicked, &chooser_, &QWidget::hide);
    connect(&chooser_, &SearchChooser::helpRequested, this, [this] { surface_.openHelp(9); });
    connect(&panel_, &SearchPanel::searchClicked, this, &SearchController::search);
    // A search while typing waits for a pause, so that a fast typist does not wait for
    // results of words half typed.
    typingPause_.setSingleShot(true);
    typingPause_.setInterval(150);
    connect(&typingPause_, &QTimer::timeout, this, &SearchController::search);
    // Each edit restarts the single-shot timer, so only a 150 ms pause after the last edit fires
    // search; qOverload picks start() without arguments, which keeps the interval set above.
    connect(&panel_, &SearchPanel::queryEdited, &typingPause_, qOverload<>(&QTimer::start));
    connect(&panel_, &SearchPanel::backClicked, this, &SearchController::closeTextSearch);
    connect(&panel_, &SearchPanel::helpRequested, this, [this] { surface_.openHelp(9); });
    connect(&panel_, &SearchPanel::resultClicked, this, &SearchController::showResult);
    // The results listed name persons as the rows held them: they are found again.
    connect(&surface_.session(), &FamilySession::changed, this, [this] {
        // Only a visible panel searches again; a hidden one keeps stale results, which
        // openTextSearch clears on the next opening.
        if (panel_.isVisible()) {
            search();
        }
    });
}

void SearchController::showChooser() {
    chooser_.show();
    chooser_.raise();
    chooser_.focusFirstChoice();
}

void SearchController::openTextSearch() {
    // Stopping the timer keeps a pause left from an earlier visit from searching just after the
    // panel reopens.
    typingPause_.stop();
    panel_.clearResults();
    panel_.setQuery(QString());
    surface_.setToolbarVisible(false);
    surface_.setTreesAndTablesEnabled(false);
    panel_.show();
    panel_.raise();
    panel_.focusQuery();
    chooser_.hide();
}

void SearchController::search() {
    typingPause_.stop();
    // Clearing comes before the checks, so a blank query or a session without records leaves an
    // empty list and count, not stale hits.
    panel_.clearResults();
    FamilySession& session = surface_.session();
    const Records* records = session.records();
    if (records == nullptr || panel_.query().trimmed().isEmpty()) {
        return;
    }
    // The untrimmed query is passed on; kListedHits goes to text_search::search as the limit on
    // listed lines.
    panel_.setResults(text_search::search(session.search(), *records, panel_.query(), kListedHits));
}

void SearchController::closeTextSearch() {
    typingPause_.stop();
    surface_.setToolbarVisible(true);
    panel_.hide();
    surface_.setTreesAndTablesEnabled(true);
}

void SearchController::showResult(const QString& code) {
    // Without records there is nothing to resolve the code against, so the click does nothing.
    if (trees_.records() == nullptr) {
        return;
    }
    const auto target = text_search::targetOf(trees_.graph(), code);
    // A code that resolves to no target leaves the current selection as it was.
    if (!target) {
        return;
    }
    // The main tree is selected first, so it shows the main person even when the hit lies in a
    // spouse family.
    state_.currentTree = kMainTree;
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
    state_.currentTree = kSubTree;
    // The sub tree must be built for this spouse family before tree 1 can give the text of
    // target->person.
    trees_.buildSubTree(target->familySpouse);
    state_.currentCode = target->person;
    state_.currentNodeText = trees_.tree(1).text(target->person);
    selection_.refreshSelection();
    surface_.showTreeNode(1, target->person);
}

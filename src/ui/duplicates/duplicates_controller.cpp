/*
 * Connects the duplicate-candidates window to the open family. Listing takes the candidate pairs
 * found in the session's graph, given the pairs stored as distinct in the family file, and hands
 * them to the window. A merge or a distinct marking asked for in the window is refused while
 * editing, checked against the current graph, and then written through the command runner as one
 * named step. The window is not listed again here after a write; it follows the session's
 * announcement through the refresh callback given to SessionWindow, and shownAgain is emitted
 * after each successful listing.
 */
#include "ui/duplicates/duplicates_controller.h"

#include "duplicates/distinct_marking.h"
#include "duplicates/duplicate_candidates.h"
#include "duplicates/person_merge.h"
#include "store/distinct_persons.h"
#include "store/records.h"
#include "store/store_error.h"
#include "tree/app_state.h"
#include "tree/family_session.h"
#include "tree/family_trees.h"
#include "ui/commands/command_refusal.h"
#include "ui/commands/workspace_surface.h"
#include "ui/duplicates/duplicates_window.h"
#include "ui/shared/prompter.h"
#include "ui/shared/session_window.h"

namespace {
const QString kCaption = QStringLiteral("重複の候補");

// Formats a person as "surname given [code]"; used both in the merge question and in the step
// names.
QString shown(const FamilyGraph& graph, FamilyGraph::PersonId person) {
    const Records::RowView row = graph.row(person);
    return QStringLiteral("%1 %2 [%3]")
        .arg(row.text(Column::Surname), row.text(Column::GivenName), row.text(Column::Code));
}
} // namespace

DuplicatesController::DuplicatesController(AppState& state, UiServices services,
                                           FamilySession& session, FamilyTrees& trees,
                                           WorkspaceSurface& surface, QObject* parent)
    : QObject(parent), state_(state), services_(services), session_(session), trees_(trees),
      surface_(surface), window_(new DuplicatesWindow(surface.dialogParent())),
      shown_(new SessionWindow(
          session, *window_, kCaption, [this] { refresh(); }, this)) {
    connect(window_, &DuplicatesWindow::mergeRequested, this, &DuplicatesController::merge);
    connect(window_, &DuplicatesWindow::distinctRequested, this,
            &DuplicatesController::markDistinct);
}

void DuplicatesController::open() {
    shown_->open(state_.familyName);
}

// With no family open this does nothing. A StoreError while reading the distinct pairs or finding
// candidates is shown as a message, the old list stays as it was, and shownAgain is not emitted.
void DuplicatesController::refresh() {
    Records* records = session_.records();
    if (records == nullptr) {
        return;
    }
    const FamilyGraph& graph = session_.graph();
    try {
        window_->showCandidates(duplicates::find(graph, distinct_persons::read(records->file())),
                                graph);
        Q_EMIT shownAgain();
    } catch (const StoreError& error) {
        services_.prompter.inform(window_, error.message(), kCaption);
    }
}

bool DuplicatesController::refusedNow() {
    return refusedWhileEditing(surface_, trees_, services_.prompter, window_);
}

void DuplicatesController::merge(FamilyGraph::PersonId kept, FamilyGraph::PersonId merged) {
    Records* records = session_.records();
    if (records == nullptr || refusedNow()) {
        return;
    }
    const FamilyGraph& graph = session_.graph();
    // The window's list can lag behind the family, so a selected pair may name a person no longer
    // in the graph; the list is rebuilt instead of writing.
    if (!graph.contains(kept) || !graph.contains(merged)) {
        refresh();
        return;
    }
    const QString question =
        QStringLiteral("%1 を %2 にまとめます。\r\n違う値は %2 の備考に残し、子と配偶者は %2 "
                       "につなぎ直します。\r\nよろしいですか。")
            .arg(shown(graph, merged), shown(graph, kept));
    // いいえ is the default answer, and declining returns with nothing written.
    if (!services_.prompter.ask(window_, question, kCaption, Prompter::Default::No)) {
        return;
    }
    // The step is named after the kept person, whose code fills both code fields of the step name.
    const QString keptCode = graph.code(kept).toString();
    const StepName step{person_merge::stepLabel(graph.row(kept)), keptCode, keptCode};
    // Every window, this one too, follows the merge by the session's announcement.
    runner_.run(*records, step, [&] { person_merge::merge(*records, kept, merged); },
                {.notAppliedNote = QStringLiteral("何も変更していません。"), .caption = kCaption});
}

void DuplicatesController::markDistinct(FamilyGraph::PersonId first, FamilyGraph::PersonId second) {
    Records* records = session_.records();
    if (records == nullptr || refusedNow()) {
        return;
    }
    const FamilyGraph& graph = session_.graph();
    if (!graph.contains(first) || !graph.contains(second)) {
        refresh();
        return;
    }
    // One step of the history like any other write: undone, the pair is proposed again. The
    // window lists again when the session announces it.
    const QString firstCode = graph.code(first).toString();
    // The step label names both persons, so the history shows which pair was marked; the first
    // person's code fills both code fields.
    const StepName step{
        QStringLiteral("別人 %1・%2").arg(shown(graph, first), shown(graph, second)), firstCode,
        firstCode};
    runner_.run(*records, step, [&] { duplicates::markDistinct(*records, first, second); },
                {.notAppliedNote = QStringLiteral("何も記録していません。"), .caption = kCaption});
}

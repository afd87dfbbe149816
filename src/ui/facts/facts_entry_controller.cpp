/*
 * Ties the quick-entry window and its list model to the open family's session. The menu action
 * opens the window, each session announcement marks the list stale, and the list is reloaded only
 * while the window is visible. Otherwise it waits until the window is opened, saved or switched to
 * other facts. The window's save callback writes every entry as one undo step through the command
 * runner, after refusing while tree edits are pending or an entry panel is open. A closing family
 * is offered a last save while its rows still exist.
 */
#include "ui/facts/facts_entry_controller.h"

#include "family/reading_dictionary.h"
#include "store/records.h"
#include "tree/family_session.h"
#include "tree/family_trees.h"
#include "ui/commands/toolbar_commands.h"
#include "ui/commands/workspace_surface.h"
#include "ui/facts/facts_entry_window.h"
#include "ui/shared/prompter.h"

#include <QAction>

namespace {

// Only the action's text: the window sets its own title from the facts it lists.
const QString kCaption = QStringLiteral("性別・よみの一括入力");

// The undo step of writing `written`: named after the facts and how many, about the first
// of them.
StepName entryStep(const FamilyGraph& graph, const std::vector<sex_and_readings::Entry>& written) {
    // front() needs at least one entry. Both callers reach here only after hasEdits() was true,
    // and entries() pushes one entry for each row with an edit, so the list is never empty.
    const QString focus = graph.code(written.front().person).toString();
    const bool buddhist = std::any_of(written.begin(), written.end(),
                                      [](const auto& entry) { return entry.setsBuddhistFacts(); });
    const bool sexOrReadings = std::any_of(written.begin(), written.end(), [](const auto& entry) {
        return entry.sex || entry.surnameReading || entry.givenNameReading;
    });
    // Example: only Buddhist facts entered gives "仏事". Both kinds give "性別・よみ・仏事". Any list
    // without Buddhist facts gives "性別・よみ".
    const QString facts = !buddhist        ? QStringLiteral("性別・よみ")
                          : !sexOrReadings ? QStringLiteral("仏事")
                                           : QStringLiteral("性別・よみ・仏事");
    // Three entries setting readings make "性別・よみ 3人". The first person's code fills both of the
    // step's other fields.
    return {QStringLiteral("%1 %2人").arg(facts).arg(written.size()), focus, focus};
}

} // namespace

FactsEntryController::FactsEntryController(UiServices services, FamilySession& session,
                                           FamilyTrees& trees, WorkspaceSurface& surface,
                                           QObject* parent)
    : QObject(parent), services_(services), session_(session), trees_(trees), surface_(surface),
      window_(new FactsEntryWindow(
          model_, services.prompter, [this] { return save(); }, surface.dialogParent())),
      action_(new QAction(kCaption, this)) {
    // Stays hidden until open(). Building it up front lets the signals below reach it at any time.
    window_->hide();
    // The window's hint says whether readings of kanji names can be proposed, which depends on a
    // system reader existing.
    window_->setKanjiProposals(systemKanjiReader() != nullptr);
    action_->setObjectName(QStringLiteral("FactsQuickEntry"));
    // Enabled only once rowsReplaced announces rows, and disabled again when they go.
    action_->setEnabled(false);
    connect(action_, &QAction::triggered, this, &FactsEntryController::open);
    // A new choice of facts must reload even if nothing changed in the family. Stale is set first
    // because refresh() does nothing on a fresh list. load() keeps the user's entries across the
    // switch.
    connect(window_, &FactsEntryWindow::factsChosen, this, [this](FactsEntryModel::Facts facts) {
        model_.setFacts(facts);
        stale_ = true;
        refresh();
    });
    connect(&session_, &FamilySession::changed, this, &FactsEntryController::follow);
    // New rows are only marked stale here. The list is read again when it is next shown or saved.
    connect(&session_, &FamilySession::rowsReplaced, this, [this](Records* records) {
        action_->setEnabled(records != nullptr);
        stale_ = true;
    });
    // Sent while the closing family's rows are still there: they can still take the entries.
    connect(&session_, &FamilySession::closing, this, [this](Records& records) {
        // saveBeforeClosing drops the entries on every path, so the close that follows finds no
        // edits and does not ask a second time.
        saveBeforeClosing(records);
        window_->close();
    });
}

void FactsEntryController::open() {
    // Without an open family there is nothing to list, so the window stays closed.
    if (session_.records() == nullptr) {
        return;
    }
    // Reloads only if something changed since the last fill.
    refresh();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void FactsEntryController::follow() {
    stale_ = true;
    // A hidden window is filled when opened or saved.
    if (window_->isVisible()) {
        refresh();
    }
}

void FactsEntryController::refresh() {
    // A fresh list is left as it is: reloading it would cost reading every name again for nothing.
    if (session_.records() == nullptr || !stale_) {
        return;
    }
    model_.load(session_.graph(), systemKanjiReader());
    stale_ = false;
    // Emitted only when the rows were actually read again.
    Q_EMIT shownAgain();
}

bool FactsEntryController::refusedNow() {
    if (trees_.editsPending()) {
        // Saving shows the written rows again in the tables, which would lose those edits.
        services_.prompter.inform(window_, ToolbarCommands::kPendingEditsRefusal,
                                  window_->windowTitle());
        return true;
    }
    // Checked after pending edits, so the user sees one refusal at a time.
    if (panelOpenOverTrees(surface_)) {
        services_.prompter.inform(
            window_, QStringLiteral("開いている入力画面を閉じてから、もう一度保存してください。"),
            window_->windowTitle());
        return true;
    }
    return false;
}

bool FactsEntryController::save() {
    Records* records = session_.records();
    if (records == nullptr) {
        return false;
    }
    refresh(); // the entries go to the persons as the rows hold them now
    // No entries counts as saved: true lets the window's close prompt close the window.
    if (!model_.hasEdits()) {
        return true;
    }
    if (refusedNow()) {
        return false;
    }
    const auto entries = model_.entries();
    // A reading that is not kana stops the whole save. The message names the row, and nothing is
    // written.
    if (const QString* refusal = std::get_if<QString>(&entries)) {
        services_.prompter.inform(window_, *refusal, window_->windowTitle());
        return false;
    }
    const auto& written = std::get<std::vector<sex_and_readings::Entry>>(entries);
    const FamilyGraph& graph = session_.graph();
    // The write and dropEdits run inside the command. This way the reload triggered by the
    // session's announcement already finds no entries to carry over. beforeReopening drops them
    // for the same reason.
    const CommandOutcome outcome =
        runner_.run(*records, entryStep(graph, written),
                    [&] {
                        sex_and_readings::write(*records, graph, written);
                        // Written: the list the announcement fills again holds no entries of the
                        // user's.
                        model_.dropEdits();
                    },
                    {.notAppliedNote = QStringLiteral("入力した内容は一覧に残っています。"),
                     .caption = window_->windowTitle(),
                     .beforeReopening = [this] { model_.dropEdits(); }});
    switch (outcome) {
    // False keeps the window open with the entries, so a close that asked to save is cancelled.
    case CommandOutcome::NotApplied:
        return false;
    case CommandOutcome::Reopened:
    case CommandOutcome::Unknown:
        return true;
    case CommandOutcome::Applied:
        // The entries reached the file although the disk complained: they are saved.
        model_.dropEdits();
        stale_ = true;
        refresh();
        break;
    // The announcement during the command has already reloaded a visible list.
    case CommandOutcome::Done:
        break;
    }
    // The tables showed the written rows again with the announcement.
    return true;
}

void FactsEntryController::saveBeforeClosing(Records& closing) {
    // Rows that could not be read back after a failure are no ground to write on.
    if (!model_.hasEdits() || closing.rowsLost()) {
        model_.dropEdits();
        return;
    }
    const auto entries = model_.entries();
    // Dropped before asking, so the entries are gone whichever answer follows and whether the
    // write succeeds.
    model_.dropEdits();
    // Appended after the refusal message, so the user knows nothing was written.
    const QString notSaved = QStringLiteral("\r\n一括入力で入力した内容は保存していません。");
    if (const QString* refusal = std::get_if<QString>(&entries)) {
        services_.prompter.inform(surface_.dialogParent(), *refusal + notSaved,
                                  window_->windowTitle());
        return;
    }
    // Defaults to yes; a no leaves the entries unwritten.
    if (!services_.prompter.ask(surface_.dialogParent(),
                                QStringLiteral("一括入力で入力した内容が、まだ保存されていません。"
                                               "\r\n家系図を閉じる前に保存しますか。"),
                                window_->windowTitle(), Prompter::Default::Yes)) {
        return;
    }
    const auto& written = std::get<std::vector<sex_and_readings::Entry>>(entries);
    const FamilyGraph& graph = session_.graph();
    // Writes into the closing rows passed in, not the session's current records. The graph still
    // describes the family that is closing.
    runner_.run(closing, entryStep(graph, written),
                [&] { sex_and_readings::write(closing, graph, written); },
                {.notAppliedNote = QStringLiteral("一括入力で入力した内容は保存していません。"),
                 .caption = window_->windowTitle()});
}

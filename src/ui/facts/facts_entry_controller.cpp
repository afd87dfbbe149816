#include "ui/facts/facts_entry_controller.h"

#include "family/reading_dictionary.h"
#include "store/records.h"
#include "store/store_error.h"
#include "tree/family_trees.h"
#include "tree/selection.h"
#include "ui/commands/toolbar_commands.h"
#include "ui/commands/workspace_surface.h"
#include "ui/facts/facts_entry_window.h"
#include "ui/shared/prompter.h"
#include "ui/shared/tree_change_watch.h"

#include <QAction>
#include <QTimer>

namespace {

const QString kCaption = QStringLiteral("性別・よみの一括入力");

} // namespace

FactsEntryController::FactsEntryController(UiServices services, FamilyTrees& trees,
                                           Selection& selection, WorkspaceSurface& surface,
                                           QObject* parent)
    : QObject(parent), services_(services), trees_(trees), selection_(selection), surface_(surface),
      window_(new FactsEntryWindow(
          model_, services.prompter, [this] { return save(); }, surface.dialogParent())),
      action_(new QAction(kCaption, this)) {
    window_->hide();
    window_->setKanjiProposals(systemKanjiReader() != nullptr);
    action_->setObjectName(QStringLiteral("FactsQuickEntry"));
    action_->setEnabled(false);
    connect(action_, &QAction::triggered, this, &FactsEntryController::open);
    // A details table is filled again after its save, which need not touch a tree.
    watchTreeChanges(trees_, this, [this] { refreshSoon(); });
    for (int tree = 0; tree < 2; ++tree) {
        connect(&trees_.details(tree), &QAbstractItemModel::dataChanged, this,
                &FactsEntryController::refreshSoon);
    }
    // Sent before a closed family's rows go away: they can still take the entries.
    connect(&trees_, &FamilyTrees::recordsChanged, this, [this](Records* records) {
        if (records_ != nullptr) {
            saveBeforeClosing(*records_);
        }
        records_ = records;
        shownRevision_.reset();
        action_->setEnabled(records != nullptr);
        if (records == nullptr) {
            window_->close();
        } else {
            refreshSoon();
        }
    });
}

void FactsEntryController::open() {
    if (trees_.records() == nullptr) {
        return;
    }
    refresh();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void FactsEntryController::refreshSoon() {
    if (window_->isVisible()) {
        refreshCall_.request();
    }
}

void FactsEntryController::refresh() {
    Records* records = trees_.records();
    if (records == nullptr || shownRevision_ == records->revision()) {
        return;
    }
    model_.load(trees_.graph(), systemKanjiReader());
    shownRevision_ = records->revision();
}

bool FactsEntryController::refusedNow() {
    if (trees_.editsPending()) {
        // Saving shows the written rows again in the tables, which would lose those edits.
        services_.prompter.inform(window_, ToolbarCommands::kPendingEditsRefusal, kCaption);
        return true;
    }
    // A panel over the trees works on the rows as they are; the entry panel shows one row.
    QWidget* main = surface_.dialogParent();
    const auto* tree = main->findChild<QWidget*>(QStringLiteral("tvTreeView_0"));
    const auto* entry = main->findChild<QWidget*>(QStringLiteral("Frame_Input"));
    if ((tree != nullptr && !tree->isEnabled()) || (entry != nullptr && entry->isVisible())) {
        services_.prompter.inform(
            window_, QStringLiteral("開いている入力画面を閉じてから、もう一度保存してください。"),
            kCaption);
        return true;
    }
    return false;
}

bool FactsEntryController::save() {
    Records* records = trees_.records();
    if (records == nullptr) {
        return false;
    }
    refresh(); // the entries go to the persons as the rows hold them now
    if (!model_.hasEdits()) {
        return true;
    }
    if (refusedNow()) {
        return false;
    }
    const auto entries = model_.entries();
    if (const QString* refusal = std::get_if<QString>(&entries)) {
        services_.prompter.inform(window_, *refusal, kCaption);
        return false;
    }
    const auto& written = std::get<std::vector<sex_and_readings::Entry>>(entries);
    const FamilyGraph& graph = trees_.graph();
    const QString focus = graph.code(written.front().person).toString();
    const StepName step{QStringLiteral("性別・よみ %1人").arg(written.size()), focus, focus};
    const CommandOutcome outcome =
        runner_.run(*records, step, [&] { sex_and_readings::write(*records, graph, written); },
                    {.notAppliedNote = QStringLiteral("入力した内容は一覧に残っています。"),
                     .caption = kCaption,
                     .beforeReopening = [this] { model_.dropEdits(); }});
    if (outcome == CommandOutcome::NotApplied) {
        return false;
    }
    if (outcome == CommandOutcome::Reopened) {
        return true;
    }
    model_.dropEdits();
    // The tables show the written rows again, so none of them shows an older value.
    selection_.refreshTables();
    refresh();
    return true;
}

void FactsEntryController::saveBeforeClosing(Records& closing) {
    // Rows that could not be read back after a failure are no ground to write on.
    if (!model_.hasEdits() || closing.rowsLost()) {
        model_.dropEdits();
        return;
    }
    const auto entries = model_.entries();
    model_.dropEdits();
    const QString notSaved = QStringLiteral("\r\n入力した性別・よみは保存していません。");
    if (const QString* refusal = std::get_if<QString>(&entries)) {
        services_.prompter.inform(surface_.dialogParent(), *refusal + notSaved, kCaption);
        return;
    }
    if (!services_.prompter.ask(surface_.dialogParent(),
                                QStringLiteral("性別・よみの一括入力で入力した内容が、まだ保存され"
                                               "ていません。\r\n家系図を閉じる前に保存しますか。"),
                                kCaption, Prompter::Default::Yes)) {
        return;
    }
    try {
        sex_and_readings::write(closing, FamilyGraph::build(closing),
                                std::get<std::vector<sex_and_readings::Entry>>(entries));
    } catch (const StoreError& error) {
        services_.prompter.inform(surface_.dialogParent(), error.message() + notSaved, kCaption);
    }
}

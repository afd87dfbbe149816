/*
 * Runs the family check window for the open family. The constructor gives the SessionWindow
 * refresh as its callback; refresh lists koseki::familyFindings of the session's records and
 * graph. A row the user picks goes through choose, which checks that the person still exists and
 * that the code leads back to that person alone before emitting personChosen. A repair button goes
 * through repair, which looks up its kRepairs entry, asks first and runs it through CommandRunner
 * as one named undo step, then reports what was mended and what was refused. Both refuse while
 * table edits are pending or a panel is open.
 */
#include "ui/check/family_check_controller.h"

#include "family/family_check.h"
#include "records/koseki_check.h"
#include "store/records.h"
#include "tree/app_state.h"
#include "tree/family_repairs.h"
#include "tree/family_session.h"
#include "tree/family_trees.h"
#include "ui/commands/command_refusal.h"
#include "ui/commands/workspace_surface.h"
#include "ui/shared/prompter.h"
#include "ui/shared/session_window.h"

namespace {

using Repair = FamilyCheckWindow::Repair;

const QString kCaption = QStringLiteral("家系チェック");

// One repair as the controller runs it: the question asked first, the label of its undo step, and
// the function that changes the records and fills an Outcome with the number of places mended and
// the list of what could not be mended.
struct RepairCommand {
    Repair repair;
    const char* question;
    const char* stepLabel;
    void (*run)(Records&, family_repairs::Outcome&);
};

// There is one entry for each of the four Repair values; repair dereferences find_if over this
// table without an end check, so each value the window can emit needs its entry here.
const RepairCommand kRepairs[] = {
    {Repair::StripMarkers,
     "並び換えが途中で止まった跡を、家系図全体で元の整理番号に戻します。\r\nよろしいですか。",
     "並び換えの跡の修復", family_repairs::stripReorderMarkers},
    {Repair::RestorePlaceholders,
     "配偶者の家族に欠けている「先々代」「先代」の行を補います。\r\nよろしいですか。",
     "先代・先々代の補充", family_repairs::restorePlaceholders},
    {Repair::CompleteLinks,
     "片方からしかない配偶者のつながりを、相手の行にも書き入れます。\r\nよろしいですか。",
     "配偶者のつながりの修復", family_repairs::completeSpouseLinks},
    {Repair::MendKoseki,
     "戸籍の記載のうち、家系図にない人や戸籍を指しているつながりを外します。\r\n"
     "記載の氏名と身分事項は残ります。戸籍のない記載は、新しい戸籍にまとめます。\r\n"
     "よろしいですか。",
     "戸籍の記載の修復",
     [](Records& records, family_repairs::Outcome& outcome) {
         // The koseki mending reports through its own Mending; its count and refused list are
         // carried into the shared Outcome, so the report below reads the same for every repair.
         koseki::Mending mending;
         koseki::mendEntries(records, mending);
         outcome = {mending.mended, mending.refused};
     }},
};

} // namespace

// The window is parented to the surface's dialog parent. The two connections send the window's row
// activation to choose and its repair buttons to repair.
FamilyCheckController::FamilyCheckController(AppState& state, UiServices services,
                                             FamilySession& session, FamilyTrees& trees,
                                             WorkspaceSurface& surface, QObject* parent)
    : QObject(parent), state_(state), services_(services), session_(session), trees_(trees),
      surface_(surface), window_(new FamilyCheckWindow(surface.dialogParent())),
      shown_(new SessionWindow(
          session, *window_, kCaption, [this] { refresh(); }, this)) {
    connect(window_, &FamilyCheckWindow::personChosen, this, &FamilyCheckController::choose);
    connect(window_, &FamilyCheckWindow::repairRequested, this, &FamilyCheckController::repair);
}

// Passes the family's name from the app state to the SessionWindow, which holds refresh as its
// callback.
void FamilyCheckController::open() {
    shown_->open(state_.familyName);
}

void FamilyCheckController::refresh() {
    // With no records open there is nothing to check, and the list keeps what it showed last.
    if (session_.records() == nullptr) {
        return;
    }
    const FamilyGraph& graph = session_.graph();
    // The same graph goes to the window so that person rows are named from the current graph.
    window_->showFindings(koseki::familyFindings(session_.records()->file(), graph), graph);
    // Emitted after every refill, including the one choose starts when a listed person is gone.
    Q_EMIT shownAgain();
}

bool FamilyCheckController::refusedNow() {
    return refusedWhileEditing(surface_, trees_, services_.prompter, window_);
}

void FamilyCheckController::choose(FamilyGraph::PersonId person, const QString& code) {
    if (session_.records() == nullptr || refusedNow()) {
        return;
    }
    // Person 0 is a finding with no person row: the window shows the finding's own name for it,
    // and there is no tree node to select, so the user is sent to the koseki entry screen.
    if (person == 0) {
        services_.prompter.inform(window_,
                                  QStringLiteral("戸籍の記載は、《ツール》→《戸籍の入力》 で"
                                                 "確かめてください。"));
        return;
    }
    const FamilyGraph& graph = session_.graph();
    // The findings can be older than the latest change. A person missing from the graph makes the
    // list be rebuilt instead of selecting anything.
    if (!graph.contains(person)) {
        refresh(); // the list was older than the rows
        return;
    }
    // byCode must answer with this very person. An empty code, or one for which byCode answers
    // with another person or with none, is refused.
    if (code.isEmpty() || graph.byCode(code) != person) {
        // Its code would show somebody else.
        services_.prompter.inform(window_,
                                  QStringLiteral("この人は整理番号がないか、ほかの人と重なって"
                                                 "いるため、家系図では選べません。"));
        return;
    }
    // The check below reads the app state once the emit has returned, and tells the user when the
    // shown tree does not hold the current code.
    Q_EMIT personChosen(code);
    const int shown = state_.currentTree;
    if (state_.currentCode.isEmpty() || !trees_.tree(shown).contains(state_.currentCode)) {
        services_.prompter.inform(
            window_, QStringLiteral("この人 [%1] はツリーに表示されていません。").arg(code));
    }
}

void FamilyCheckController::repair(Repair repair) {
    Records* records = session_.records();
    if (records == nullptr || refusedNow()) {
        return;
    }
    // kRepairs holds every Repair value, so the entry is always found.
    const RepairCommand& command =
        *std::find_if(std::begin(kRepairs), std::end(kRepairs),
                      [repair](const RepairCommand& entry) { return entry.repair == repair; });
    // The default answer is No; declining leaves the records untouched and nothing is reported.
    if (!services_.prompter.ask(window_, QString::fromUtf8(command.question), kCaption,
                                Prompter::Default::No)) {
        return;
    }
    family_repairs::Outcome outcome;
    const StepName step{QString::fromUtf8(command.stepLabel), QString(), QString()};
    const CommandOutcome result = runner_.run(
        *records, step, [&] { command.run(*records, outcome); },
        {.notAppliedNote = QStringLiteral("何も変更していません。"), .caption = kCaption});
    // NotApplied has already been told with notAppliedNote. After Reopened the family was read
    // again, so there is nothing to report. Done, Applied and Unknown go on to the report.
    if (result == CommandOutcome::NotApplied || result == CommandOutcome::Reopened) {
        return;
    }
    // The trees, the tables and the list follow the session's announcement.
    QString report = outcome.mended > 0
                         ? QStringLiteral("%1 か所を直しました。").arg(outcome.mended)
                         : QStringLiteral("何も変更していません。");
    // Each refused item gets its own line after the count. For example, 2 mended and one refused
    // gives 「2 か所を直しました。」, the heading line, then that item.
    if (!outcome.refused.isEmpty()) {
        report += QStringLiteral("\r\n次のものは直せませんでした。\r\n") +
                  outcome.refused.join(QStringLiteral("\r\n"));
    }
    services_.prompter.inform(window_, report, kCaption);
}

/*
 * Provides export and apply of change files as controller-owned QActions, plus an author-name
 * action. Export and apply are enabled by rowsReplaced only while the session has records. Both
 * must first pass refusedNow. Export asks for the author name and a recipient target, then writes
 * under a progress dialog. Apply reads a chosen file against this family's id and merges it inside
 * CommandRunner::run, then summarises applied, skipped and conflicting counts.
 */
#include "ui/sync/change_exchange_controller.h"

#include "store/change_log_tables.h"
#include "store/records.h"
#include "store/store_error.h"
#include "sync/change_file.h"
#include "sync/merge.h"
#include "tree/app_state.h"
#include "tree/family_session.h"
#include "tree/family_trees.h"
#include "ui/commands/command_refusal.h"
#include "ui/commands/workspace_surface.h"
#include "ui/shared/prompter.h"
#include "ui/shared/work_progress_dialog.h"
#include "ui/sync/author_name.h"
#include "ui/sync/change_export_dialog.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kExportCaption = QStringLiteral("変更を書き出す");
const QString kApplyCaption = QStringLiteral("変更を取り込む");
const QString kFilter = QStringLiteral("変更ファイル (*.jsonl);;すべてのファイル (*)");
const QString kSuffix = QStringLiteral("jsonl");

// The user's documents folder when there is one, else the home folder.
QString documentsFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A Documents path that is configured but missing on disk also falls back to the home folder.
    return folder.isEmpty() || !QFileInfo(folder).isDir() ? QDir::homePath() : folder;
}

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

ChangeExchangeController::ChangeExchangeController(AppState& state, UiServices services,
                                                   FamilySession& session, FamilyTrees& trees,
                                                   WorkspaceSurface& surface, QObject* parent)
    : QObject(parent), state_(state), services_(services), session_(session), trees_(trees),
      surface_(surface) {
    // A generic lambda, so that both member-function pointers fit. Each action's enabled state
    // follows rowsReplaced, through a connection owned by the action.
    const auto action = [this](const QString& caption, const QString& name, auto run) {
        auto* entry = new QAction(caption, this);
        entry->setObjectName(name);
        connect(entry, &QAction::triggered, this, run);
        connect(&session_, &FamilySession::rowsReplaced, entry,
                [entry](Records* records) { entry->setEnabled(records != nullptr); });
        return entry;
    };
    action(QStringLiteral("変更を書き出す…"), QStringLiteral("ExportChanges"),
           &ChangeExchangeController::exportChanges);
    action(QStringLiteral("変更を取り込む…"), QStringLiteral("ApplyChanges"),
           &ChangeExchangeController::applyChanges);
    auto* author = new QAction(QStringLiteral("変更の作成者名…"), this);
    author->setObjectName(QStringLiteral("AuthorName"));
    connect(author, &QAction::triggered, this,
            [this] { author_name::change(services_.prompter, surface_.dialogParent()); });
}

bool ChangeExchangeController::refusedNow(const QString& caption) {
    QWidget* main = surface_.dialogParent();
    if (session_.records() == nullptr) {
        return true;
    }
    if (refusedWhileEditing(surface_, trees_, services_.prompter, main, caption)) {
        return true;
    }
    // A file without the change-log tables can neither export nor take changes.
    if (!change_log_tables::present(session_.records()->file())) {
        tellChangeLogMissing(services_.prompter, main,
                             QStringLiteral("変更の書き出しと取り込みはできません。"), caption);
        return true;
    }
    return false;
}

void ChangeExchangeController::exportChanges() {
    QWidget* parent = surface_.dialogParent();
    // The author name is asked only after the refusal checks pass, so a refused command never
    // prompts for it.
    if (refusedNow(kExportCaption) || !author_name::ensure(services_.prompter, parent)) {
        return;
    }
    Records* records = session_.records();
    std::vector<change_file::Recipient> recipients;
    // A failed recipient read stops the command before any dialog is shown, with only the error's
    // message.
    try {
        recipients = change_file::recipients(records->file());
    } catch (const StoreError& error) {
        services_.prompter.inform(parent, error.message(), kExportCaption);
        return;
    }
    const std::optional<change_file::ExportTarget> choice =
        ChangeExportDialog::ask(parent, recipients);
    if (!choice) {
        return;
    }
    // Folder, family name, 変更 and today's date as yyyyMMdd, giving for example
    // <documents>/Name_変更_yyyyMMdd.jsonl.
    const QString suggested =
        QStringLiteral("%1/%2_変更_%3.%4")
            .arg(documentsFolder(), state_.familyName,
                 QDate::currentDate().toString(QStringLiteral("yyyyMMdd")), kSuffix);
    // When a test chooser is set, it replaces the save dialog. An empty path means the user
    // cancelled.
    QString target = chooseTarget
                         ? chooseTarget(parent, suggested)
                         : QFileDialog::getSaveFileName(parent, kExportCaption, suggested, kFilter);
    if (target.isEmpty()) {
        return;
    }
    // Adds .jsonl only when no suffix was typed: out.txt stays as it is, and out becomes
    // out.jsonl.
    if (QFileInfo(target).suffix().isEmpty()) {
        target += QLatin1Char('.') + kSuffix;
    }
    int batches = 0;
    try {
        // Scoped inside the try, so its cursor is restored before any message below is shown.
        // Passing false means the export cannot be stopped.
        const WorkProgressDialog progress(
            parent, kExportCaption,
            QStringLiteral("[ %1 ] に書き出しています。").arg(fileName(target)), false);
        batches = change_file::exportTo(records->file(), target, *choice);
    } catch (const StoreError& error) {
        services_.prompter.inform(parent,
                                  QStringLiteral("変更を [ %1 ] に書き出せませんでした。\r\n%2")
                                      .arg(fileName(target), error.message()),
                                  kExportCaption);
        return;
    }
    // A batch count of zero still means a file was written. The recipient's name prefixes the
    // message only when one was given.
    services_.prompter.inform(
        parent,
        batches == 0
            ? (choice->recipient.isEmpty() ? QString()
                                           : QStringLiteral("[%1] に").arg(choice->recipient)) +
                  QStringLiteral("前回書き出した後の変更はありません。変更のない"
                                 "変更ファイル [ %1 ] を書き出しました。")
                      .arg(fileName(target))
            : QStringLiteral("変更 %1 件を [ %2 ] に書き出しました。\r\nほかの写しの"
                             "「変更を取り込む…」で取り込めます。")
                  .arg(batches)
                  .arg(fileName(target)),
        kExportCaption);
}

void ChangeExchangeController::applyChanges() {
    QWidget* parent = surface_.dialogParent();
    if (refusedNow(kApplyCaption)) {
        return;
    }
    Records* records = session_.records();
    family_sync::ChangeLog* log = session_.family()->changeLog();
    const QString familyId = change_log_tables::familyId(records->file());
    // readFile needs the family id and merge needs the log, so without either the apply stops
    // here.
    if (log == nullptr || familyId.isEmpty()) {
        services_.prompter.inform(
            parent,
            QStringLiteral("この家系図には変更を取り込めません（変更の記録がありません）。"),
            kApplyCaption);
        return;
    }
    const QString source = chooseSource ? chooseSource(parent, documentsFolder())
                                        : QFileDialog::getOpenFileName(parent, kApplyCaption,
                                                                       documentsFolder(), kFilter);
    if (source.isEmpty()) {
        return;
    }
    const QString refusal =
        QStringLiteral("変更ファイル [ %1 ] を取り込めませんでした。").arg(fileName(source));
    // Held in an optional so it can be closed before any message, yet carry a second stage for the
    // merge.
    std::optional<WorkProgressDialog> progress;
    progress.emplace(parent, kApplyCaption,
                     QStringLiteral("[ %1 ] を読んでいます。").arg(fileName(source)), false);
    std::vector<family_sync::Batch> batches;
    try {
        batches = change_file::readFile(source, familyId);
    } catch (const StoreError& error) {
        // Closed first, so the modal progress dialog and wait cursor are gone while the error is
        // shown.
        progress.reset();
        services_.prompter.inform(
            parent,
            refusal + QStringLiteral("\r\n%1\r\n家系図は変更していません。").arg(error.message()),
            kApplyCaption);
        return;
    }
    progress->beginStage(QStringLiteral("変更を取り込んでいます。"), false);
    merge::Outcome outcome;
    // The command is named for the merge, with the current code given twice. outcome is filled
    // only if merge::apply returns.
    const CommandOutcome result = runner_.run(
        *records, {QStringLiteral("変更の取り込み"), state_.currentCode, state_.currentCode},
        [&] {
            try {
                outcome = merge::apply(*records, *log, batches);
            } catch (const StoreError& error) {
                // Rethrown with the refusal line in front but the same effect, so the runner's
                // report still tells whether the change reached the file.
                throw StoreError(refusal + QStringLiteral("\r\n") + error.message(),
                                 error.effect());
            }
        },
        {.notAppliedNote = QStringLiteral("家系図は変更していません。"),
         .caption = kApplyCaption,
         .beforeTelling = [&] { progress.reset(); }});
    // Also closes the dialog on paths where beforeTelling did not run. Resetting an empty optional
    // does nothing.
    progress.reset();
    // Only Done and Applied lead to a summary; any other outcome returns here.
    if (result != CommandOutcome::Done && result != CommandOutcome::Applied) {
        return;
    }
    // Example: 5 applied and 2 already known gives the 5-change line plus "2 件は飛ばしました". With 0
    // applied, only the already-imported line appears.
    QString summary =
        outcome.batchesApplied == 0
            ? QStringLiteral("[ %1 ] の変更はすべて取り込み済みです。何も変更していません。")
                  .arg(fileName(source))
            : QStringLiteral("[ %1 ] から変更 %2 件を取り込みました。")
                  .arg(fileName(source))
                  .arg(outcome.batchesApplied);
    if (outcome.batchesApplied > 0 && outcome.batchesKnown > 0) {
        summary +=
            QStringLiteral("（取り込み済みの %1 件は飛ばしました。）").arg(outcome.batchesKnown);
    }
    // The no-conflict line is added only when something was applied.
    if (!outcome.conflicts.empty()) {
        summary += QStringLiteral("\r\n食い違いが %1 か所あります。どちらの値にするか、"
                                  "「食い違い」の画面で決めてください。")
                       .arg(outcome.conflicts.size());
    } else if (outcome.batchesApplied > 0) {
        summary += QStringLiteral("\r\n食い違いはありません。");
    }
    services_.prompter.inform(parent, summary, kApplyCaption);
    // Emitted after the summary, and only when conflicts were kept.
    if (!outcome.conflicts.empty()) {
        Q_EMIT conflictsKept();
    }
}

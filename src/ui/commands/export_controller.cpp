/*
 * Writes every person row of the open family into a spreadsheet workbook in the data folder, then
 * hands the workbook to the desktop and ends the program. exportAll first asks for the privacy
 * options, and a refusal ends it with nothing written. It then builds a privacy filter from
 * everyone's kinship and today's date and runs the write under a progress dialog. A cancelled or
 * failed write returns with the family still open. Only a successful write goes on: the family
 * file is closed, the workbook opened, and the summary built by summary is shown before the
 * program ends.
 */
#include "ui/commands/export_controller.h"

#include "family/kinship.h"
#include "family/living_persons.h"
#include "family/privacy_choices.h"
#include "family/privacy_settings.h"
#include "store/data_folder.h"
#include "tree/app_state.h"
#include "tree/family_trees.h"
#include "tree/spreadsheet_export.h"
#include "ui/commands/workspace_surface.h"
#include "ui/shared/desktop.h"
#include "ui/shared/privacy_dialog.h"
#include "ui/shared/prompter.h"
#include "ui/shared/work_progress_dialog.h"

#include <QDir>
#include <optional>

ExportController::ExportController(AppState& state, UiServices services, FamilyTrees& trees,
                                   WorkspaceSurface& surface, QObject* parent)
    : QObject(parent), state_(state), services_(services), trees_(trees), surface_(surface) {}

void ExportController::exportAll() {
    Records* records = trees_.records();
    // No records means no family is open, so there is nothing to export and no dialog is shown.
    if (records == nullptr) {
        return;
    }
    // One settings object serves three calls: it gives the dialog its starting options, it is
    // passed to the dialog, and it receives the remembered choices.
    PrivacySettings settings;
    const std::optional<family::PrivacyOptions> privacy = PrivacyDialog::ask(
        kCaption,
        QStringLiteral("全データーを表計算ソフトに書き出します。ほかの方に渡すときは、存命と"
                       "思われる方を保護できます。"),
        family::initialOptions(family::PrivacyOutput::Spreadsheet, settings), settings,
        services_.prompter, surface_.dialogParent());
    if (!privacy) {
        return; // nothing written, and the family stays open
    }
    // Not kept: the next export starts protected, which is the safe side.
    family::rememberChoices(family::PrivacyOutput::Spreadsheet, *privacy, settings);
    const Kinship& kinship = trees_.kinship().ofEveryone(*records);
    // The filter lives on this stack frame and is lent to writeWorkbook by pointer, so it must
    // outlast the write.
    const family::PrivacyFilter filter(kinship, *privacy, QDate::currentDate());
    // The outcome is set inside the try block. Code after the block runs only when writeWorkbook
    // returned, so the dereferences below always find a value.
    std::optional<spreadsheet_export::Outcome> outcome;
    try {
        // The progress dialog is scoped to the try block, so it is gone before any message below
        // is shown. Its step is handed to the writer, and a WorkCancelled from the write lands in
        // the first catch.
        WorkProgressDialog work(surface_.dialogParent(), QStringLiteral("表計算ソフトへの書き出し"),
                                QStringLiteral("全データーを「%1」に書き出しています。")
                                    .arg(spreadsheet_export::kWorkbookName),
                                true);
        outcome = spreadsheet_export::writeWorkbook(*records,
                                                    data_folder::withSeparator(state_.dataFolder),
                                                    state_.familyName, work.step(), &filter);
    } catch (const WorkCancelled&) {
        // Stopped by the user: no workbook, and the family stays open.
        return;
    } catch (const spreadsheet_export::ExportError& error) {
        services_.prompter.inform(surface_.dialogParent(), error.message());
        return;
    }

    // The family file is closed only after the workbook exists, so a cancelled or failed export
    // never closes it.
    surface_.closeFamilyFile();
    // The opener is heard out first, so that the summary says whether the workbook is open.
    const bool opened = services_.desktop.openUrl(QUrl::fromLocalFile(outcome->path));
    services_.prompter.inform(surface_.dialogParent(), summary(*outcome, *privacy, opened),
                              kCaption);
    surface_.endProgram();
}

// The text uses "\r\n" line breaks. Example: rows 120 and opened true give the "opened" sentence
// with 120, then the native path on the next line. Three shortened cells add a paragraph naming
// kCellTextLimit and 3. A protection summary follows only when non-empty, and the overwrite note
// always comes last.
QString ExportController::summary(const spreadsheet_export::Outcome& outcome,
                                  const family::PrivacyOptions& privacy, bool opened) {
    // The path in every case: the program ends now, and the file is replaced by the next export.
    QString text =
        (opened ? QStringLiteral("全データー（%1 件）を次のファイルに書き出し、表計算ソフトで"
                                 "開きました。")
                : QStringLiteral("表計算ソフトで開けませんでした。全データー（%1 件）は次の"
                                 "ファイルに書き出してあります。"))
            .arg(outcome.rows) +
        QStringLiteral("\r\n") + QDir::toNativeSeparators(outcome.path);
    if (outcome.shortenedCells > 0) {
        text += QStringLiteral("\r\n\r\n%1 文字を超える項目が %2 件あり、表計算ソフトの 1 つの"
                               "セルに入りきらないため、先頭の %1 文字だけを書き出しました。")
                    .arg(spreadsheet_export::kCellTextLimit)
                    .arg(outcome.shortenedCells);
    }
    if (const QString protection =
            family::protectionSummary(privacy, outcome.protectedPersons, outcome.leftOutRows);
        !protection.isEmpty()) {
        text += QStringLiteral("\r\n\r\n") + protection;
    }
    return text + QStringLiteral("\r\n\r\nこのファイルは次の「Excel表示」で上書きされます。"
                                 "残すときは別の名前で保存してください。");
}

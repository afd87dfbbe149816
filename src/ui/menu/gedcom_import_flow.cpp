/*
 * Runs a GEDCOM import from the menu: shows GedcomImportDialog, and after an accept writes the new
 * family into the data folder behind a progress dialog, then shows the import report. The returned
 * name tells the caller whether a family file now exists, so it can refresh its list only then.
 */
#include "ui/menu/gedcom_import_flow.h"

#include "store/data_folder.h"
#include "store/store_error.h"
#include "ui/menu/gedcom_import_dialog.h"
#include "ui/menu/gedcom_report_dialog.h"
#include "ui/shared/accessible.h"
#include "ui/shared/prompter.h"
#include "ui/shared/twips.h"
#include "ui/shared/work_progress_dialog.h"

#include <QPushButton>

namespace gedcom_import_flow {

namespace {
const QString kCaption = QStringLiteral("GEDCOM取込");
}

QPushButton* makeButton(QWidget* menu) {
    auto* button = new QPushButton(kCaption, menu);
    button->setObjectName(QStringLiteral("CommandGedcomImport"));
    accessible::name(button, QStringLiteral("GEDCOM ファイルから新しい家系図を作る"));
    // Left in the row under the family list, as high as the menu's other buttons.
    button->setGeometry(twipRect(360, 4380, 2880, 450));
    return button;
}

QString run(QWidget* parent, UiServices services, const QString& dataFolder) {
    // The dialog is a local, so the parsed import it holds stays alive for the write below and is
    // freed when run returns.
    GedcomImportDialog dialog(services, dataFolder, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    GedcomImport::Report report;
    try {
        // The progress dialog lives only in the try and closes before any message or report; it
        // has no cancel button.
        WorkProgressDialog progress(parent, kCaption,
                                    QStringLiteral("家系図ファイル [ %1 ] を作成しています。")
                                        .arg(dialog.familyName() + data_folder::kFamilyExtension),
                                    false);
        // Writes from the accepted answers: the name and the top person's index as chosen in the
        // dialog.
        report =
            dialog.import().write(dataFolder, dialog.familyName(), dialog.top(), progress.step());
    } catch (const StoreError& error) {
        // A write failure is told and returns empty, so the caller does not refresh the family
        // list.
        services.prompter.inform(parent, error.message(), kCaption);
        return {};
    }
    // The report is shown only after a successful write, and run returns once the user closes it.
    showGedcomReport(parent, report);
    // The same name plus extension that the progress text named, which is the file just written.
    return dialog.familyName() + data_folder::kFamilyExtension;
}

} // namespace gedcom_import_flow

/*
 * Runs the GEDCOM export of the selected family: checks a family is selected, asks for a target
 * file (through chooseTarget when set, else a save dialog), asks how to treat living persons,
 * writes the file behind a progress dialog and reports the summary or the failure through the
 * prompter. makeButton places the button and attaches StepAside, which hides it while the
 * new-family panel is shown. Every failure or cancel ends in a message or a quiet return; no
 * exception leaves run except ones not caught here.
 */
#include "ui/menu/gedcom_export_flow.h"

#include "exchange/gedcom_export.h"
#include "family/privacy_choices.h"
#include "family/privacy_settings.h"
#include "store/data_folder.h"
#include "tree/app_state.h"
#include "ui/shared/accessible.h"
#include "ui/shared/privacy_dialog.h"
#include "ui/shared/prompter.h"
#include "ui/shared/twips.h"
#include "ui/shared/work_progress_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QStandardPaths>

namespace gedcom_export_flow {

namespace {

const QString kCaption = QStringLiteral("GEDCOM出力");

// Shows `button` exactly while the panel is hidden.
class StepAside : public QObject {
public:
    // The filter is parented to the button, so it is deleted with the button and never outlives it
    // while still installed on the panel.
    StepAside(QWidget* panel, QPushButton* button) : QObject(button), button_(button) {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            // Show hides the button and Hide shows it, keeping the two in step without the panel
            // knowing about the button.
            button_->setVisible(event->type() == QEvent::Hide);
        }
        // The event is passed on, not consumed, so the panel still shows and hides as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    QPushButton* button_;
};

// The user's documents folder when there is one, else the home folder.
QString suggestedPath(const QString& familyName) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to home when no documents location is known or it is not an existing folder; e.g.
    // a family file SATO.mdb suggests ".../Documents/SATO.ged".
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    return folder + QLatin1Char('/') + familyName + QStringLiteral(".ged");
}

QString askTarget(QWidget* parent, const QString& suggested) {
    // When tests have set chooseTarget, no file dialog is ever shown.
    if (chooseTarget) {
        return chooseTarget(parent, suggested);
    }
    return QFileDialog::getSaveFileName(parent, kCaption, suggested,
                                        QStringLiteral("GEDCOM ファイル (*.ged)"));
}

} // namespace

QPushButton* makeButton(QWidget* menu, QWidget* coveringPanel) {
    auto* button = new QPushButton(kCaption, menu);
    button->setObjectName(QStringLiteral("CommandGedcomExport"));
    accessible::name(button, QStringLiteral("選択した家系図を GEDCOM ファイルに書き出す"));
    // Right in the row under the family list, beside GEDCOM取込.
    button->setGeometry(twipRect(3360, 4380, 2880, 450));
    new StepAside(coveringPanel, button);
    return button;
}

void run(QWidget* parent, UiServices services, const AppState& state) {
    // Nothing is selected, so the user is told and no dialog follows.
    if (state.familyFileName.isEmpty()) {
        services.prompter.inform(
            parent, QStringLiteral("出力する家系図ファイルを選択してください。"), kCaption);
        return;
    }
    // Resolves to the file name as it is on disk, since familyFileName holds the upper-cased form;
    // its base name then names the suggested .ged file.
    const QString familyFile = data_folder::realFamilyFileName(
        state.dataFolder, state.familyFileName, state.familyFileOnDisk);
    QString target = askTarget(parent, suggestedPath(QFileInfo(familyFile).completeBaseName()));
    // An empty path is the user's cancel of the save dialog; nothing is written and nothing is
    // said.
    if (target.isEmpty()) {
        return;
    }
    // ".ged" is added only when the name has no suffix at all: "tree" becomes "tree.ged", while
    // "tree.txt" is kept as typed.
    if (QFileInfo(target).suffix().isEmpty()) {
        target += QStringLiteral(".ged");
    }
    PrivacySettings settings;
    const std::optional<family::PrivacyOptions> privacy = PrivacyDialog::ask(
        kCaption,
        QStringLiteral("GEDCOM ファイルはほかの方やほかのプログラムに渡ります。存命と思われる方"
                       "をどのように出力するか選んでください。"),
        family::initialOptions(family::PrivacyOutput::Gedcom, settings), settings,
        services.prompter, parent);
    // No choice made in the privacy dialog cancels the whole export.
    if (!privacy) {
        return;
    }
    // Not kept: the next export starts protected, which is the safe side.
    family::rememberChoices(family::PrivacyOutput::Gedcom, *privacy, settings);
    gedcom_export::Options options;
    options.programVersion = QCoreApplication::applicationVersion();
    options.privacy = *privacy;
    gedcom_export::Summary summary;
    try {
        // The progress dialog lives only inside the try, so it is closed before any message below
        // is shown; its step is what the export reports progress through, and the cancel button
        // surfaces as WorkCancelled.
        WorkProgressDialog progress(
            parent, kCaption,
            QStringLiteral("[ %1 ] を書き出しています。").arg(QFileInfo(target).fileName()), true);
        // The source path is the data folder, with a separator ensured, followed by the resolved
        // on-disk file name.
        summary = gedcom_export::exportFamilyFile(data_folder::withSeparator(state.dataFolder) +
                                                      familyFile,
                                                  target, options, progress.step());
    } catch (const WorkCancelled&) {
        services.prompter.inform(parent, QStringLiteral("GEDCOM出力を中止しました。"), kCaption);
        return;
    } catch (const gedcom_export::ExportError& error) {
        services.prompter.inform(parent, error.message(), kCaption);
        return;
    }
    // Reached only when the export finished; the summary text is shown in the same kind of message
    // box as the failures.
    services.prompter.inform(parent, gedcom_export::summaryText(summary), kCaption);
}

} // namespace gedcom_export_flow

/*
 * Connects a KosekiWindow to the open family. The window is given save, remove and keepScan
 * callbacks, which run here against the session's Records; save and remove each go through a
 * CommandRunner as one named step. The window's documents, persons and selected person are read
 * again on open, on activation and, while it is visible, on session changes and selection moves.
 * Both actions are enabled only while rowsReplaced reports a family. When a family closes, closing
 * lets pending typing be saved, and the following null rowsReplaced empties and closes the form.
 */
#include "ui/records/koseki_controller.h"

#include "records/koseki.h"
#include "records/koseki_scan.h"
#include "store/data_folder.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"
#include "tree/family_session.h"
#include "tree/family_trees.h"
#include "ui/commands/workspace_surface.h"
#include "ui/records/koseki_window.h"
#include "ui/shared/prompter.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>

namespace {

const QString kCaption = QStringLiteral("戸籍の入力");

// Surname "A", given name "B" and code "7" give "A B (7)"; with both names empty, trimming turns "
// (7)" into "(7)".
QString personLabel(const Records::RowView& row) {
    return QStringLiteral("%1 %2 (%3)")
        .arg(row.text(Column::Surname), row.text(Column::GivenName), row.text(Column::Code))
        .trimmed();
}

} // namespace

// The window's parent is the surface's dialog parent, not this object; its three callbacks capture
// this controller.
KosekiController::KosekiController(UiServices services, FamilySession& session, FamilyTrees& trees,
                                   WorkspaceSurface& surface, std::function<QString()> currentCode,
                                   QObject* parent)
    : QObject(parent), services_(services), session_(session), trees_(trees), surface_(surface),
      currentCode_(std::move(currentCode)),
      window_(new KosekiWindow(
          services.prompter, [this](const koseki::Document& d) { return save(d); },
          [this](const QString& uid) { return remove(uid); },
          [this](const QString& source) { return keepScan(source); }, surface.dialogParent())),
      action_(new QAction(kCaption, this)),
      personAction_(new QAction(QStringLiteral("この人の戸籍"), this)) {
    window_->hide();
    // The filter catches the window's WindowActivate, so the window is read again each time it
    // comes to the front.
    window_->installEventFilter(this);
    action_->setObjectName(QStringLiteral("KosekiEntry"));
    action_->setEnabled(false);
    connect(action_, &QAction::triggered, this, &KosekiController::open);
    personAction_->setObjectName(QStringLiteral("PersonKoseki"));
    personAction_->setEnabled(false);
    // open refreshes first, so the person tab already lists the selected person's documents when
    // it is brought to the front.
    connect(personAction_, &QAction::triggered, this, [this] {
        open();
        window_->showPersonSources();
    });
    // Commands, undo and redo of persons change the names and codes the form offers.
    connect(&session_, &FamilySession::changed, this, [this] {
        if (window_->isVisible()) {
            refresh();
        }
    });
    connect(&trees_, &FamilyTrees::selectionLineChanged, this, [this] {
        if (window_->isVisible()) {
            refresh();
        }
    });
    // Sent while the closing family's rows are still there: they can still take the typing.
    connect(&session_, &FamilySession::closing, this, [this] { saveBeforeClosing(); });
    connect(&session_, &FamilySession::rowsReplaced, this, [this](Records* records) {
        action_->setEnabled(records != nullptr);
        personAction_->setEnabled(records != nullptr);
        // openDocument({}) first makes the form equal to its filled state, so the closeEvent that
        // close() sends finds no pending edits and asks nothing. hide() sends no close event,
        // which keeps the typing.
        if (records == nullptr && session_.isClosing()) {
            // The family is gone (its typing was offered for saving): the form starts empty
            // with the next one, and goes without asking.
            window_->openDocument({});
            window_->close();
        } else if (records == nullptr) {
            // Read again after a failure: the typing waits in the hidden form.
            window_->hide();
        }
    });
}

bool KosekiController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::WindowActivate) {
        refresh();
    }
    return QObject::eventFilter(watched, event);
}

void KosekiController::open() {
    // With no family loaded there is nothing to show, and the window stays as it is.
    if (session_.records() == nullptr) {
        return;
    }
    refresh();
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void KosekiController::refresh() {
    Records* records = session_.records();
    if (records == nullptr) {
        return;
    }
    std::vector<KosekiWindow::Person> persons;
    // Only rows with a PersonUid can be linked to an entry; code order fixes the order of the
    // person choosers.
    records->forEachRowInCodeOrder([&persons](const Records::RowView& row) {
        if (!row.text(Column::PersonUid).isEmpty()) {
            persons.push_back({row.text(Column::PersonUid).toString(), personLabel(row),
                               row.text(Column::GivenName).toString()});
        }
    });
    // Documents go in before showPerson, so the person tab is built from the documents just read.
    window_->setFamily(koseki::readAll(records->file()), std::move(persons));
    const QString code = currentCode_ ? currentCode_() : QString();
    // An empty code, or a code with no row, clears the person tab back to its hint.
    const auto row = code.isEmpty() ? std::nullopt : records->rowWithCode(code);
    window_->showPerson(row ? row->text(Column::PersonUid).toString() : QString(),
                        row ? personLabel(*row) : QString());
}

QString KosekiController::save(const koseki::Document& document) {
    Records* records = session_.records();
    if (records == nullptr) {
        return {};
    }
    const QString focus = currentCode_ ? currentCode_() : QString();
    QString uid;
    const CommandOutcome outcome = runner_.run(
        *records, {QStringLiteral("戸籍 %1").arg(koseki::title(document)), focus, focus},
        [&] { uid = koseki::save(*records, document); },
        {.notAppliedNote = QStringLiteral("入力した内容はフォームに残っています。"),
         .caption = kCaption});
    // An empty uid tells the window the save did not happen, and it keeps the form's typing.
    if (outcome == CommandOutcome::NotApplied || outcome == CommandOutcome::Reopened) {
        return {};
    }
    // The details tables list a person's 戸籍 on his given name: they followed the
    // announcement.
    refresh();
    return uid;
}

bool KosekiController::remove(const QString& uid) {
    Records* records = session_.records();
    if (records == nullptr) {
        return false;
    }
    const QString focus = currentCode_ ? currentCode_() : QString();
    // Removal is one step under its own name; false tells the window to keep showing the document.
    const CommandOutcome outcome = runner_.run(
        *records, {QStringLiteral("戸籍の削除"), focus, focus},
        [&] { koseki::remove(*records, uid); },
        {.notAppliedNote = QStringLiteral("何も削除していません。"), .caption = kCaption});
    if (outcome == CommandOutcome::NotApplied || outcome == CommandOutcome::Reopened) {
        return false;
    }
    refresh();
    return true;
}

void KosekiController::saveBeforeClosing() {
    // A hidden window is not asked about; hasPendingEdits first commits any open cell editor.
    if (!window_->isVisible() || !window_->hasPendingEdits()) {
        return;
    }
    // The family goes whatever the answer: the question is only whether the typing goes too.
    if (services_.prompter.ask(surface_.dialogParent(),
                               QStringLiteral("戸籍の入力で入力した内容が、まだ保存されていません。"
                                              "\r\n家系図を閉じる前に保存しますか。"),
                               kCaption, Prompter::Default::Yes)) {
        // saveForm goes through save(), which needs the closing family's Records still loaded.
        window_->saveForm();
    }
}

QString KosekiController::keepScan(const QString& source) {
    Records* records = session_.records();
    if (records == nullptr) {
        return {};
    }
    // The photo folder of the family file, as the photo window finds it.
    const QFileInfo family(records->file().path());
    // The folder is derived from the family file: its directory, its base name with the
    // photo-folder suffix, and its file name.
    const QString folder = data_folder::photoFolderPath(
        family.absolutePath(), family.completeBaseName() + data_folder::kPhotoFolderSuffix,
        family.fileName());
    // A StoreError is shown over the window and gives an empty name, so the scan field is left
    // unchanged.
    try {
        return koseki::keepScan(source, folder).fileName;
    } catch (const StoreError& error) {
        services_.prompter.inform(window_, error.message(), kCaption);
        return {};
    }
}

/*
 * Builds the menu window that lists the family files of the current data folder and leads to
 * opening, creating, deleting, backing up and GEDCOM import and export. start must run before the
 * window is used: it derives the data folder once, tidies leftovers, makes sure the folder and its
 * template exist, fills the list and shows the window. Selecting a family writes its listed and
 * upper-cased names into the shared AppState, which openSelected and deleteSelected then act on;
 * choosing another folder switches AppState to it and clears the selection. Positions are in
 * twips, turned into pixels through twipRect and toPixels.
 */
#include "ui/menu/menu_window.h"
#include "ui/shared/accessible.h"

#include "store/data_folder.h"
#include "store/data_folder_memory.h"
#include "store/desktop_trash.h"
#include "store/store_error.h"
#include "tree/app_state.h"
#include "ui/help/help_window.h"
#include "ui/menu/backup_frame.h"
#include "ui/menu/double_click_label.h"
#include "ui/menu/folder_path_label.h"
#include "ui/menu/gedcom_export_flow.h"
#include "ui/menu/gedcom_import_flow.h"
#include "ui/menu/leftover_work_folders.h"
#include "ui/menu/new_file_panel.h"
#include "ui/shared/desktop.h"
#include "ui/shared/fonts.h"
#include "ui/shared/inquiry_mail.h"
#include "ui/shared/key_handler.h"
#include "ui/shared/prompter.h"
#include "ui/shared/twips.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryFile>

namespace {

// Sizes below are in twips; e.g. with kGedcomRowHeight 570 the folder row starts at 4950, the
// other-folder button at 5340, everything lower moves down 1350, and the window is 7350 high.
constexpr int kWindowWidth = 6600;
// The rows under the list: the GEDCOM buttons, then the folder listed, across the window,
// and the button that offers another one.
constexpr int kGedcomRowHeight = 450 + 120;
constexpr int kFolderRowTop = 4380 + kGedcomRowHeight;
constexpr int kFolderRowHeight = 330;
constexpr int kOtherFolderTop = 4770 + kGedcomRowHeight;
constexpr int kOtherFolderHeight = 360;
// Everything below the folder rows lies this much lower than the first layout had it.
constexpr int kBelowFolderRow = 780 + kGedcomRowHeight;
constexpr int kWindowHeight = 6000 + kBelowFolderRow;
constexpr int kRightColumn = 3600;
constexpr int kRightColumnWidth = 2640;
constexpr int kButtonHeight = 450;

const QString kTitle = QStringLiteral("ケイフナ");
const QString kPrompt = QStringLiteral("ファイルを選択してください");

// Length of the extension ".mdb" that ends every family file name.
constexpr int kExtensionLength = 4;

// Cuts exactly four characters, e.g. "SATO.MDB" gives "SATO"; the name is expected to end in the
// extension.
QString withoutExtension(const QString& fileName) {
    return fileName.left(fileName.size() - kExtensionLength);
}

// Case-insensitive, so the template is recognised whatever case its file has on disk or in the
// upper-cased selection.
bool isTemplate(const QString& fileName) {
    return fileName.compare(data_folder::kTemplateFileName, Qt::CaseInsensitive) == 0;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& rect) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(rect);
    return label;
}

// Every button made here is in the right column at the standard width and height; only the top
// differs.
QPushButton* makeButton(QWidget* parent, const char* name, const QString& text, int top) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(twipRect(kRightColumn, top, kRightColumnWidth, kButtonHeight));
    return button;
}

// Two labels of the same text, the second drawn behind the first and offset, so the text
// reads as raised. Their colours follow the theme (colourForTheme).
void makeRaisedText(QWidget* parent, const char* frontName, const char* backName,
                    const QString& text, const QRect& rect, const QFont& font, int offset,
                    Qt::Alignment alignment) {
    // The back label is made first, so the later front label is drawn over it as a sibling; the
    // offset in pixels makes the back one show as a shadow.
    QLabel* behind = makeLabel(parent, backName, text, rect.translated(offset, offset));
    QLabel* inFront = makeLabel(parent, frontName, text, rect);
    for (QLabel* label : {behind, inFront}) {
        label->setFont(font);
        label->setAlignment(alignment);
    }
}

// The colours of the texts the menu paints itself, for a light and for a dark window.
struct ThemedColour {
    // Object name of the label, looked up with findChild when the colours are applied.
    const char* label;
    QColor onLight;
    QColor onDark;
    // Further style text appended after the colour, empty for most labels.
    const char* extra = "";
};
const ThemedColour kThemedColours[] = {
    {"Label9_0", QColor(0x1f, 0x3a, 0x6e), QColor(0xb8, 0xcf, 0xf5)},
    {"Label9_1", QColor(0xa0, 0xa8, 0xb4), QColor(0x10, 0x14, 0x1c)},
    {"Label1_0", QColor(0x20, 0x20, 0x20), QColor(0xe6, 0xe6, 0xe6)},
    {"Label1_2", QColor(Qt::white), QColor(Qt::black)},
    {"Label5", QColor(0x1a, 0x4f, 0xa0), QColor(0x8a, 0xb4, 0xf8), " text-decoration: underline;"},
};

} // namespace

// The window's widgets and per-window state, kept in one QObject child of the window, so it is
// deleted with the window.
struct MenuWindow::Controls : QObject {
    using QObject::QObject;
    QListWidget* fileList = nullptr;       // File1
    QLabel* selectedCaption = nullptr;     // Label1_1
    QLineEdit* selectedFile = nullptr;     // Text1
    QPushButton* execute = nullptr;        // Command1_0
    QPushButton* quit = nullptr;           // Command1_1
    QPushButton* remove = nullptr;         // Command1_2
    QPushButton* backup = nullptr;         // Command4
    QPushButton* helpButton = nullptr;     // Command2
    FolderPathLabel* folderPath = nullptr; // Label_DataFolder
    QPushButton* otherFolder = nullptr;    // Command_OtherFolder
    NewFilePanel* newFilePanel = nullptr;
    BackupFrame* backupFrame = nullptr; // Frame1
    QList<QWidget*> coveredByBackup;    // disabled while the backup panel lies over them
    // Set once start has worked out the data folder, so later calls to start keep the folder
    // chosen since.
    bool folderDerived = false;
    QString fallbackFolder; // offered when the data folder cannot be created
    DataFolderMemory* memory = nullptr;
    bool rememberStartFolder = false;
    QString rememberedButMissing;
};

// Every widget is placed by fixed geometry, not by layouts, and the window size is fixed to match.
MenuWindow::MenuWindow(AppState& state, UiServices services, HelpWindow& help, QWidget* parent)
    : QWidget(parent), state_(state), services_(services), help_(help),
      controls_(new Controls(this)) {
    Controls& c = *controls_;
    setObjectName(QStringLiteral("Form_Menu"));
    setWindowTitle(QStringLiteral("ファイル選択"));
    setFont(gothicFont());
    setFixedSize(toPixels(kWindowWidth), toPixels(kWindowHeight));

    makeRaisedText(this, "Label9_0", "Label9_1", kTitle, twipRect(240, 120, 6120, 720),
                   gothicFont(24, true), 2, Qt::AlignCenter);
    makeRaisedText(this, "Label1_0", "Label1_2", kPrompt, twipRect(360, 900, 3000, 300),
                   gothicFont(), 1, Qt::AlignLeft | Qt::AlignVCenter);

    c.fileList = new QListWidget(this);
    c.fileList->setObjectName(QStringLiteral("File1"));
    accessible::describe(c.fileList, QStringLiteral("家系図ファイルの一覧"),
                         QStringLiteral("Enter かダブルクリックで開き、Delete で削除します"));
    c.fileList->setSelectionMode(QAbstractItemView::SingleSelection);
    c.fileList->setGeometry(twipRect(360, 1260, 3000, 3000));

    c.execute = makeButton(this, "Command1_0", QStringLiteral("実　行"), 1260);
    c.remove = makeButton(this, "Command1_2", QStringLiteral("削　除"), 1830);
    c.backup = makeButton(this, "Command4", QStringLiteral("バックアップ処理"), 2400);
    c.helpButton = makeButton(this, "Command2", QStringLiteral("ヘルプ"), 3240);
    c.quit = makeButton(this, "Command1_1", QStringLiteral("終　了"), 3810);

    c.newFilePanel = new NewFilePanel(this);
    c.newFilePanel->move(toPixels(kRightColumn), toPixels(1260));
    c.newFilePanel->hide();

    c.folderPath = new FolderPathLabel(QStringLiteral("フォルダー"), this);
    c.folderPath->setObjectName(QStringLiteral("Label_DataFolder"));
    c.folderPath->setGeometry(twipRect(360, kFolderRowTop, 5880, kFolderRowHeight));
    c.otherFolder = makeButton(this, "Command_OtherFolder", QStringLiteral("別のフォルダーを開く…"),
                               kOtherFolderTop);
    c.otherFolder->setFixedHeight(toPixels(kOtherFolderHeight));
    accessible::name(c.otherFolder, QStringLiteral("別のフォルダーの家系図ファイルを一覧にする"));

    c.selectedCaption = makeLabel(this, "Label1_1", QStringLiteral("選択したファイル"),
                                  twipRect(360, 4470 + kBelowFolderRow, 1500, 360));
    c.selectedCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    c.selectedFile = new QLineEdit(this);
    c.selectedFile->setObjectName(QStringLiteral("Text1"));
    accessible::name(c.selectedFile, QStringLiteral("選択したファイル"));
    c.selectedFile->setReadOnly(true); // what "削　除" deletes: only ever a listed file
    c.selectedFile->setGeometry(twipRect(1920, 4470 + kBelowFolderRow, 4320, 360));
    // The caption and the selected name stay hidden until a family is selected.
    c.selectedCaption->hide();
    c.selectedFile->hide();

    auto* rule = new QFrame(this);
    rule->setObjectName(QStringLiteral("Line1"));
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    rule->setGeometry(twipRect(360, 5010 + kBelowFolderRow, 5880, 30));

    makeLabel(this, "Label6", QStringLiteral("問合せ (ダブルクリックしてください)"),
              twipRect(360, 5130 + kBelowFolderRow, 5880, 300));
    auto* address = new DoubleClickLabel(inquiry::kSupportAddress, this);
    address->setObjectName(QStringLiteral("Label5"));
    address->setGeometry(twipRect(360, 5430 + kBelowFolderRow, 5880, 330));
    address->setCursor(Qt::PointingHandCursor);
    // Run after the themed labels exist, because it finds them by object name.
    applyThemeColours();

    c.backupFrame = new BackupFrame(state, services, this);
    c.backupFrame->move(toPixels(240), toPixels(900));
    // Widgets disabled while the backup panel is open; the GEDCOM buttons join this list when they
    // are made below.
    c.coveredByBackup = {c.fileList, c.execute,      c.remove,       c.backup,      c.helpButton,
                         c.quit,     c.selectedFile, c.newFilePanel, c.otherFolder, address};

    connect(c.fileList, &QListWidget::itemSelectionChanged, this, &MenuWindow::onFileSelected);
    // A click also updates the selection, so clicking the family that is already selected still
    // writes it into the shared state.
    connect(c.fileList, &QListWidget::itemClicked, this, &MenuWindow::onFileSelected);
    // Enter or a double-click on a family opens it, Delete asks to delete it.
    // Only while the buttons they stand for are offered (not in the new-file panel).
    const auto whenOffered = [this](QPushButton* button, void (MenuWindow::*command)()) {
        // Acts only while the button is visible; while the new-file panel hides the normal
        // buttons, Enter, double-click and Delete do nothing.
        return [this, button, command] {
            if (!button->isHidden()) {
                // The family with the focus frame: tabbing into the list makes the first one
                // current without selecting it, and Home on it then changes nothing.
                if (QListWidgetItem* current = controls_->fileList->currentItem()) {
                    current->setSelected(true);
                }
                // The selection is read into the shared state before the command runs, since the
                // command reads only that state.
                onFileSelected();
                (this->*command)();
            }
        };
    };
    connect(c.fileList, &QListWidget::itemDoubleClicked, this,
            whenOffered(c.execute, &MenuWindow::openSelected));
    onKeys(c.fileList, {Qt::Key_Return, Qt::Key_Enter},
           whenOffered(c.execute, &MenuWindow::openSelected));
    onKeys(c.fileList, {Qt::Key_Delete}, whenOffered(c.remove, &MenuWindow::deleteSelected));
    // The platform's help key clicks the help button, so both go through the same handler.
    auto* helpKey = new QShortcut(QKeySequence::HelpContents, this);
    helpKey->setObjectName(QStringLiteral("Key_Help"));
    connect(helpKey, &QShortcut::activated, c.helpButton, &QPushButton::click);
    connect(c.execute, &QPushButton::clicked, this, &MenuWindow::openSelected);
    connect(c.quit, &QPushButton::clicked, this, &MenuWindow::quitRequested);
    connect(c.remove, &QPushButton::clicked, this, &MenuWindow::deleteSelected);
    connect(c.backup, &QPushButton::clicked, this, &MenuWindow::openBackupPanel);
    connect(c.otherFolder, &QPushButton::clicked, this, &MenuWindow::openOtherFolder);
    // Help opens at page 1.
    connect(c.helpButton, &QPushButton::clicked, this, [this] { help_.openAtPage(1); });
    connect(c.newFilePanel, &NewFilePanel::executeClicked, this, &MenuWindow::createNewFamily);
    connect(c.newFilePanel, &NewFilePanel::backClicked, this, &MenuWindow::closeNewFilePanel);
    // A restore can bring back families the list does not show yet.
    connect(c.backupFrame, &BackupFrame::closed, this, [this] {
        // The covered widgets are enabled again before the list is re-read after the backup panel
        // closes.
        setCoveredEnabled(true);
        refreshFileList();
    });
    connect(address, &DoubleClickLabel::doubleClicked, this, &MenuWindow::sendInquiry);
    QPushButton* gedcomImport = gedcom_import_flow::makeButton(this);
    c.coveredByBackup.append(gedcomImport);
    connect(gedcomImport, &QPushButton::clicked, this, [this] {
        // run returns the written file's name, or empty on cancel or failure; only a written file
        // needs the list re-read.
        if (!gedcom_import_flow::run(this, services_, state_.dataFolder).isEmpty()) {
            refreshFileList();
        }
    });
    QPushButton* gedcomExport = gedcom_export_flow::makeButton(this, c.newFilePanel);
    c.coveredByBackup.append(gedcomExport);
    connect(gedcomExport, &QPushButton::clicked, this,
            [this] { gedcom_export_flow::run(this, services_, state_); });

    // Tab walks the list, then the buttons from the top of the window down, not in the order
    // they were made.
    const QList<QWidget*> tabOrder = {c.fileList,   c.execute,    c.remove,
                                      c.backup,     c.helpButton, c.quit,
                                      gedcomImport, gedcomExport, c.otherFolder};
    // Each widget is chained to the next, giving the tab order in the list above.
    for (qsizetype i = 1; i < tabOrder.size(); ++i) {
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
}

bool MenuWindow::start(bool writeMissingTemplate) {
    if (!controls_->folderDerived) {
        // A bare folder already set is kept; otherwise the data folder's fixed name is put under
        // the given folder or, when none, under the current directory.
        if (state_.dataFolderBare.isEmpty()) {
            QString startFolder =
                state_.dataFolder.isEmpty() ? QDir::currentPath() : state_.dataFolder;
            startFolder = data_folder::withSeparator(startFolder);
            state_.dataFolderBare = startFolder + data_folder::kFolderName;
        }
        // dataFolder is always the bare folder plus a trailing slash; both are kept in step.
        state_.dataFolder = state_.dataFolderBare + QLatin1Char('/');
        controls_->folderDerived = true;
    }
    // Before the data folder is made afresh: a restore killed while it swapped the folders
    // leaves the data folder missing and its only copy in a work folder beside it.
    tidyLeftoverWorkFolders(this, services_.prompter, {state_.dataFolderBare});
    // On failure the window is never shown and start returns false.
    if (!prepareDataFolder(writeMissingTemplate)) {
        return false;
    }
    // Scratch files are tidied only once the folder is known to exist.
    tidyLeftoverFiles(this, services_.prompter, state_.dataFolderBare);
    refreshFileList();
    show();
    Controls& c = *controls_;
    // Told once after the window is shown, then cleared, so a later start says nothing.
    if (!c.rememberedButMissing.isEmpty()) {
        services_.prompter.inform(
            this, QStringLiteral("前回の家系図のフォルダー [ %1 ] が見つかりません。\r\n"
                                 "USB メモリーなどにある場合は、つないでから起動し直してください。"
                                 "\r\n\r\n代わりに [ %2 ] の家系図を表示します。"
                                 "別のフォルダーは「別のフォルダーを開く…」で選べます。")
                      .arg(QDir::toNativeSeparators(c.rememberedButMissing),
                           QDir::toNativeSeparators(state_.dataFolderBare)));
        c.rememberedButMissing.clear();
    }
    // Cleared before use, so the starting folder is remembered on the first successful start only.
    if (c.rememberStartFolder) {
        c.rememberStartFolder = false;
        rememberFolder();
    }
    return true;
}

void MenuWindow::setFallbackDataFolder(const QString& folder) {
    controls_->fallbackFolder = folder;
}

// Sets what start does with the folder memory; it must be called before start for those choices to
// take effect.
void MenuWindow::setFolderMemory(DataFolderMemory* memory, bool rememberStartFolder,
                                 const QString& rememberedButMissing) {
    controls_->memory = memory;
    controls_->rememberStartFolder = rememberStartFolder;
    controls_->rememberedButMissing = rememberedButMissing;
}

void MenuWindow::rememberFolder() {
    // With no memory set nothing is recorded and nothing is said; a failed write is told but does
    // not undo the switch.
    if (controls_->memory != nullptr && !controls_->memory->remember(state_.dataFolderBare)) {
        services_.prompter.inform(
            this, QStringLiteral("家系図のフォルダー [ %1 ] を設定ファイルに記録できませんでした。"
                                 "\r\n次に起動したときは、もう一度選んでください。")
                      .arg(QDir::toNativeSeparators(state_.dataFolderBare)));
    }
}

std::optional<QString> MenuWindow::otherFolderProblem(const QString& folder) const {
    const QFileInfo info(folder);
    const QString shown = QDir::toNativeSeparators(folder);
    // Checks run from the plainest to the costliest: existence, permission to read and enter, then
    // a real write.
    if (!info.isDir()) {
        return QStringLiteral("フォルダー [ %1 ] が見つかりません。").arg(shown);
    }
    // Without execute permission on a folder its files cannot be reached, even when the folder is
    // readable.
    if (!info.isReadable() || !info.isExecutable()) {
        return QStringLiteral("フォルダー [ %1 ] の中を読む権限がありません。").arg(shown);
    }
    // Opening a family takes its lock and writes its journal beside it: in a folder where no
    // file can be made, no family could be opened, changed or created. Tried, not judged from
    // the permissions, which say nothing of a medium mounted read-only.
    QTemporaryFile probe(data_folder::withSeparator(folder) + QStringLiteral(".keifuna-XXXXXX"));
    // The probe file is removed when the QTemporaryFile is destroyed on return, so the test leaves
    // nothing behind.
    if (!probe.open()) {
        return QStringLiteral("フォルダー [ %1 ] には書き込めません（読み取り専用です）。\r\n"
                              "ここにある家系図は開けません。書き込みのできるフォルダーに"
                              "コピーしてから開いてください。")
            .arg(shown);
    }
    // No problem: the folder exists, can be listed and can be written to.
    return std::nullopt;
}

void MenuWindow::openOtherFolder() {
    const QString chosen = services_.desktop.chooseFolder(
        this, QStringLiteral("家系図のフォルダーを開く"), state_.dataFolderBare);
    // An empty choice is the user's cancel; nothing changes.
    if (chosen.isEmpty()) {
        return;
    }
    // Made absolute and clean, so the same folder always gives the same stored path.
    const QString folder = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    if (const auto problem = otherFolderProblem(folder)) {
        services_.prompter.inform(this, *problem);
        return;
    }
    // A folder without families gets the template only when the user means it: the dialog
    // may have been left on the wrong folder.
    if (data_folder::familyFiles(folder).isEmpty() &&
        !services_.prompter.ask(
            this,
            QStringLiteral("[ %1 ] には家系図ファイルがありません。\r\nこのフォルダーを家系図の"
                           "フォルダーにしますか。（新しい家系図を作るための雛形ファイル [ %2 ] "
                           "をここに作ります。）")
                .arg(QDir::toNativeSeparators(folder), data_folder::kTemplateFileName),
            {}, Prompter::Default::Yes)) {
        // The user said No, so the folder is neither changed nor switched to.
        return;
    }
    // A backup or restore killed part way may have left its work folder there.
    tidyLeftoverWorkFolders(this, services_.prompter, {folder});
    try {
        // Writes the template when it is missing; a failure leaves the window on the old folder.
        data_folder::ensureTemplate(folder);
    } catch (const StoreError& error) {
        services_.prompter.inform(this, error.message());
        return;
    }
    tidyLeftoverFiles(this, services_.prompter, folder);
    // The switch is made only after every check and the template succeeded.
    state_.dataFolderBare = folder;
    state_.dataFolder = data_folder::withSeparator(folder);
    // What was selected belongs to the folder left.
    state_.familyFileName.clear();
    // Both names go, so that no family of the old folder can be opened or deleted from the new
    // list.
    state_.familyFileOnDisk.clear();
    controls_->selectedFile->clear();
    controls_->selectedCaption->hide();
    controls_->selectedFile->hide();
    refreshFileList();
    // Remembered only after the switch succeeded, so a failed switch never becomes the next
    // start's folder.
    rememberFolder();
}

bool MenuWindow::prepareDataFolder(bool writeMissingTemplate) {
    // An existing folder is taken as it is unless the caller asks for a missing template to be
    // written.
    if (!writeMissingTemplate && QFileInfo(state_.dataFolderBare).isDir()) {
        return true;
    }
    try {
        data_folder::ensureTemplate(state_.dataFolder);
        return true;
    } catch (const StoreError& error) {
        const QString fallback = controls_->fallbackFolder;
        // No fallback, or a fallback that is the failing folder itself, leaves nothing to offer,
        // so the error is told and start fails.
        if (fallback.isEmpty() || QDir(fallback) == QDir(state_.dataFolderBare)) {
            services_.prompter.inform(this, error.message());
            return false;
        }
        if (!services_.prompter.ask(
                this,
                error.message() + QStringLiteral("\r\n\r\n代わりにドキュメントフォルダの [ %1 ] "
                                                 "を使いますか。")
                                      .arg(QDir::toNativeSeparators(fallback)),
                {}, Prompter::Default::Yes)) {
            // On No the window is not shown; on Yes control falls through to the switch below.
            return false;
        }
    }
    // Reached only after the first try failed and the user accepted the fallback; success of the
    // first try returns above.
    state_.dataFolderBare = controls_->fallbackFolder;
    state_.dataFolder = state_.dataFolderBare + QLatin1Char('/');
    try {
        data_folder::ensureTemplate(state_.dataFolder);
    } catch (const StoreError& error) {
        // The fallback failed too; start fails with this error told.
        services_.prompter.inform(this, error.message());
        return false;
    }
    return true;
}

void MenuWindow::refreshFileList() {
    QListWidget* list = controls_->fileList;
    list->clear();
    list->addItems(data_folder::familyFiles(state_.dataFolder));
    // A data folder no longer present is still shown, marked as missing, e.g. after a USB stick is
    // taken out.
    controls_->folderPath->setFolder(state_.dataFolderBare,
                                     !QFileInfo(state_.dataFolderBare).isDir());
}

void MenuWindow::onFileSelected() {
    const QList<QListWidgetItem*> selected = controls_->fileList->selectedItems();
    // Clearing the selection leaves the previous choice in the state and on screen.
    if (selected.isEmpty()) {
        return;
    }
    // Shown upper-cased; the listed name is kept beside it, so that of sato.mdb and SATO.mdb
    // the one selected is the one opened or deleted.
    state_.familyFileOnDisk = selected.first()->text();
    // The state keeps the upper-cased name for display and the listed name for the file actually
    // used.
    state_.familyFileName = state_.familyFileOnDisk.toUpper();
    controls_->selectedFile->setText(state_.familyFileName);
    controls_->selectedCaption->show();
    controls_->selectedFile->show();
}

void MenuWindow::openSelected() {
    if (state_.familyFileName.isEmpty()) {
        return;
    }
    // Opening the template does not open it as a family; it starts creating a new one in the panel
    // in place of the normal buttons.
    if (isTemplate(state_.familyFileName)) {
        setNormalButtonsVisible(false);
        controls_->newFilePanel->open();
        return;
    }
    // The photo folder name comes from the family name without the extension plus the folder
    // suffix.
    state_.photoFolderName =
        withoutExtension(state_.familyFileName) + data_folder::kPhotoFolderSuffix;
    leaveForFamily();
}

void MenuWindow::createNewFamily() {
    const QString name = controls_->newFilePanel->name();
    // The steps run in order: empty name, unusable name, confirmation, an existing file in any
    // case, a usable template, then the creation itself; any failure stops there with the panel
    // still open.
    if (name.isEmpty()) {
        services_.prompter.inform(this, QStringLiteral("新規登録ファイル名を入力してください。"));
        return;
    }
    // An unusable name is refused before the user is asked to confirm it.
    if (const auto problem = data_folder::newFamilyNameProblem(name)) {
        services_.prompter.inform(this, *problem);
        return;
    }
    if (!services_.prompter.ask(
            this, QStringLiteral("新規作成するファイル名は [ %1 ] でいいですか。").arg(name), {},
            Prompter::Default::Yes)) {
        return;
    }
    const QString fileName = name + data_folder::kFamilyExtension;
    const QStringList existing = data_folder::familyFiles(state_.dataFolder);
    // Names differing only in case count as the same file, e.g. "sato" is refused when "SATO.mdb"
    // is listed.
    if (existing.contains(fileName, Qt::CaseInsensitive)) {
        services_.prompter.inform(
            this, QStringLiteral("同名のファイルが存在します。入力し直してください。"));
        return;
    }
    // Creation copies from the template, so a template that cannot be used is replaced first, with
    // the user's consent.
    if (!ensureUsableTemplate()) {
        return;
    }
    try {
        data_folder::createFamily(state_.dataFolder, name);
    } catch (const StoreError& error) {
        services_.prompter.inform(this, error.message());
        return;
    }
    // The new family becomes the selected one under the same name on disk and in display, since no
    // case has to be matched.
    state_.photoFolderName = name + data_folder::kPhotoFolderSuffix;
    state_.familyName = name;
    state_.familyFileName = fileName;
    state_.familyFileOnDisk = fileName;
    controls_->selectedFile->setText(fileName);
    // The panel is closed and the list re-read before leaving, so the menu is up to date when it
    // is shown again.
    closeNewFilePanel();
    refreshFileList();
    leaveForFamily();
}

bool MenuWindow::ensureUsableTemplate() {
    // An empty result means the template can be used as it is.
    const auto problem = data_folder::templateProblem(state_.dataFolder);
    if (!problem) {
        return true;
    }
    const auto present =
        data_folder::resolveIgnoringCase(state_.dataFolder, data_folder::kTemplateFileName);
    QString question =
        QStringLiteral("雛形ファイル [ %1 ] から新しい家系図ファイルを作成できません。"
                       "\r\n%2\r\n\r\n新しい雛形ファイルを作成して続けますか。")
            .arg(present.value_or(data_folder::kTemplateFileName), *problem);
    if (present) {
        question += QStringLiteral("\r\n（今の雛形ファイルは [ %1 ] という名前で残します。）")
                        .arg(data_folder::templateAsideName(state_.dataFolder));
    }
    // The present template is kept aside, so Yes loses nothing.
    if (!services_.prompter.ask(this, question, {}, Prompter::Default::Yes)) {
        return false;
    }
    try {
        data_folder::replaceTemplate(state_.dataFolder);
    } catch (const StoreError& error) {
        services_.prompter.inform(this, error.message());
        return false;
    }
    // Re-read so the list matches the folder after the template was replaced.
    refreshFileList();
    return true;
}

void MenuWindow::closeNewFilePanel() {
    controls_->newFilePanel->hide();
    setNormalButtonsVisible(true);
}

namespace {
QString trashedMessage(const QString& fileName, const desktop_trash::TrashedFamily& trashed) {
    // Mentions the photo folder only when one was moved too, and adds any earlier kept copies
    // moved with the file.
    const QString what = trashed.photoFolder
                             ? QStringLiteral("ファイル [ %1 ] と写真フォルダ [ %2 ]")
                                   .arg(fileName, *trashed.photoFolder)
                             : QStringLiteral("ファイル [ %1 ]").arg(fileName);
    const QString copies =
        trashed.keptCopies.isEmpty()
            ? QString()
            : QStringLiteral("\r\n形式を更新する前の控え [ %1 ] も一緒に移しました。")
                  .arg(trashed.keptCopies.join(QStringLiteral(" ] [ ")));
    return QStringLiteral("%1 をごみ箱に移しました。ごみ箱から元に戻せます。%2\r\n(ごみ箱: %3)")
        .arg(what, copies, QDir::toNativeSeparators(trashed.trashFolder));
}
} // namespace

void MenuWindow::deleteSelected() {
    // The read-only box holds only a name chosen from the list, in upper case; empty means nothing
    // is selected and nothing happens.
    const QString fileName = controls_->selectedFile->text();
    if (fileName.isEmpty()) {
        return;
    }
    // The template is never deleted, since new families are made from it.
    if (isTemplate(fileName)) {
        services_.prompter.inform(this, QStringLiteral("[ %1 ] は削除できません。").arg(fileName));
        return;
    }
    // Into the trash where there is one, so that a wrong choice can be taken back.
    const bool toTrash = desktop_trash::available(state_.dataFolder);
    QString question =
        QStringLiteral("本当にファイル [ %1 ] を、削除してもいいですか。").arg(fileName);
    // Without a trash the user is warned before confirming that the deletion cannot be undone.
    if (!toTrash) {
        question +=
            QStringLiteral("\r\nごみ箱が使えないため、ファイルと写真フォルダは完全に削除され、"
                           "元に戻せません。");
    }
    // The default answer is No, so a hasty Enter does not delete.
    if (!services_.prompter.ask(this, question, {}, Prompter::Default::No)) {
        return;
    }
    // The file listed and selected, not whichever matches its upper-cased name.
    const QString onDisk =
        data_folder::realFamilyFileName(state_.dataFolder, fileName, state_.familyFileOnDisk);
    try {
        if (toTrash) {
            // The message names the listed file and where the trash is, so the user can find it
            // again.
            services_.prompter.inform(this, trashedMessage(onDisk, desktop_trash::trashFamily(
                                                                       state_.dataFolder, onDisk)));
        } else {
            data_folder::deleteFamily(state_.dataFolder, onDisk);
        }
    } catch (const StoreError& error) {
        services_.prompter.inform(this, error.message());
    }
    // Re-read even after a failure, since part of the deletion may have happened.
    refreshFileList();
    // The selection is dropped once the file is gone, even when its photos could not all go.
    if (!QFileInfo(data_folder::withSeparator(state_.dataFolder) + onDisk).isFile()) {
        // The selection is cleared only when the family file is no longer there.
        controls_->selectedFile->clear();
        state_.familyFileName.clear();
        state_.familyFileOnDisk.clear();
    }
}

void MenuWindow::openBackupPanel() {
    // The covered widgets are disabled first, so nothing under the panel can be used while it is
    // open.
    setCoveredEnabled(false);
    controls_->backupFrame->open();
}

void MenuWindow::sendInquiry() {
    // When no program opens the mail link, the address is shown so the user can write by other
    // means.
    if (!services_.desktop.openUrl(inquiry::mailUrl())) {
        services_.prompter.inform(this, QStringLiteral("メールソフトを起動できませんでした。\r\n"
                                                       "問合せ先: %1")
                                            .arg(inquiry::kSupportAddress));
    }
}

void MenuWindow::leaveForFamily() {
    // The selection display is hidden before the window hides, so the menu reappears without a
    // stale selection shown.
    controls_->selectedCaption->hide();
    controls_->selectedFile->hide();
    hide();
    // The window hides and signals; the selected family stays in the shared state for the
    // receiver.
    Q_EMIT openFamilyRequested();
}

void MenuWindow::setNormalButtonsVisible(bool visible) {
    // Only these four buttons give way to the new-file panel; help and the other controls stay
    // visible.
    for (QPushButton* button :
         {controls_->execute, controls_->quit, controls_->remove, controls_->backup}) {
        button->setVisible(visible);
    }
}

void MenuWindow::setCoveredEnabled(bool enabled) {
    for (QWidget* widget : controls_->coveredByBackup) {
        widget->setEnabled(enabled);
    }
}

void MenuWindow::applyThemeColours() {
    // A window colour darker than mid lightness counts as a dark theme.
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    for (const ThemedColour& themed : kThemedColours) {
        // A label not found by that name is skipped.
        if (auto* label = findChild<QLabel*>(QLatin1String(themed.label))) {
            label->setStyleSheet(QStringLiteral("color: %1;%2")
                                     .arg((dark ? themed.onDark : themed.onLight).name(),
                                          QLatin1String(themed.extra)));
        }
    }
}

void MenuWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The desktop switched between a light and a dark theme.
    if (event->type() == QEvent::PaletteChange) {
        // Palette changes re-apply the colours, so the painted texts stay readable after a theme
        // switch.
        applyThemeColours();
    }
}

void MenuWindow::closeEvent(QCloseEvent* event) {
    // The close is accepted and reported as a quit request, so closing the window and the quit
    // button go the same way.
    event->accept();
    Q_EMIT quitRequested();
}

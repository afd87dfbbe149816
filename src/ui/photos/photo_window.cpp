/*
 * Builds the photo registration window in code and drives its states: browsing a folder as pages
 * of thumbnails, a floating panel that registers the chosen picture, and hand-off to the image
 * editor. Choosing a drive or tree folder calls browse, which stores the folder in AppState, lists
 * its pictures and shows the first page. Double-clicking a thumbnail opens the panel, whose
 * buttons either register a picture already in the photo folder directly or lead to askForEditing,
 * which writes a scaled JPEG itself or opens the editor. Results leave through photoDelivered,
 * handedToEditor and controlReturned, and goBack is the only place the window hides itself. The
 * AppState fields photoBrowseFolder, imageName and newImageName are rewritten along the way.
 */
#include "ui/photos/photo_window.h"

#include "store/data_folder.h"
#include "tree/app_state.h"
#include "tree/picture_reading.h"
#include "ui/help/help_window.h"
#include "ui/photos/image_editor_window.h"
#include "ui/photos/image_files.h"
#include "ui/photos/image_geometry.h"
#include "ui/photos/name_tooltip.h"
#include "ui/photos/photo_files.h"
#include "ui/photos/photo_keys.h"
#include "ui/photos/thumbnail_grid.h"
#include "ui/shared/accessible.h"
#include "ui/shared/fonts.h"
#include "ui/shared/prompter.h"
#include "ui/shared/twips.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

namespace {

// Help page opened by F1, by the window's help button and by the panel's help button alike.
constexpr int kHelpPage = 7;
constexpr int kGridLeft = 120;
constexpr int kGridTop = 600;
constexpr int kPanelWidth = 5310;
constexpr int kPanelHeight = 7170;
constexpr int kPreviewTwips = 2000;
constexpr int kCurrentPhotoTwips = 1125;
constexpr int kLowerTop = 8500;

// Places a widget by twip coordinates, so every layout number in this file stays in one unit.
void place(QWidget* widget, int left, int top, int width, int height) {
    widget->setGeometry(twipRect(left, top, width, height));
}

QLabel* label(QWidget* parent, const QString& name, const QString& text) {
    auto* result = new QLabel(text, parent);
    result->setObjectName(name);
    return result;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text) {
    auto* result = new QPushButton(text, parent);
    result->setObjectName(name);
    return result;
}

QLineEdit* box(QWidget* parent, const QString& name, bool readOnly = false) {
    auto* result = new QLineEdit(parent);
    result->setObjectName(name);
    result->setReadOnly(readOnly);
    return result;
}

// Scaled contents stretch any picture to the box's fixed square, whatever the picture's
// proportions.
QLabel* pictureBox(QWidget* parent, const QString& name) {
    auto* result = new QLabel(parent);
    result->setObjectName(name);
    result->setScaledContents(true);
    result->setFrameStyle(QFrame::Box | QFrame::Plain);
    result->setStyleSheet(QStringLiteral("background-color: white; color: black;"));
    return result;
}

// A null image empties the label instead of setting an empty pixmap, so a failed read leaves a
// blank box.
void showPicture(QLabel* target, const QImage& picture) {
    if (picture.isNull()) {
        target->clear();
    } else {
        target->setPixmap(QPixmap::fromImage(picture));
    }
}

// Tall narrow page buttons read top to bottom.
QString stacked(const QString& text) {
    // Example: "AB" becomes "A", a newline, then "B", one character per line.
    QStringList characters;
    for (const QChar c : text) {
        characters.append(c);
    }
    return characters.join(QLatin1Char('\n'));
}

QToolButton* helpButton(QWidget* parent, const QString& name) {
    auto* result = new QToolButton(parent);
    result->setObjectName(name);
    result->setText(QStringLiteral("？"));
    accessible::describe(result, QStringLiteral("ヘルプ"),
                         QStringLiteral("画像の登録のヘルプを開きます"));
    return result;
}

} // namespace

PhotoWindow::PhotoWindow(AppState& state, UiServices services, HelpWindow& help, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state), services_(services), help_(help),
      editor_(std::make_unique<ImageEditorWindow>(state, services, help)) {
    setObjectName(QStringLiteral("Frm_Phot_in"));
    setWindowTitle(QStringLiteral("画像データー内容"));
    setFont(gothicFont(10));
    setFixedSize(toPixels(kWidth), toPixels(kHeight));
    // createControls has to come first, because createPanel ends with resetPanel, which shows
    // fileList_. nameControls needs controls from both builders.
    createControls();
    createPanel();
    nameControls();
    // The shortcuts come after both builders because the Escape lambda reads panel_, backButton_
    // and reselectButton_.
    photo_keys::install(
        this, [this] { help_.openAtPage(kHelpPage); },
        [this] {
            // The panel in front goes first, as its "再選択" would; then the window itself.
            QPushButton* back = panel_->isHidden() ? backButton_ : reselectButton_;
            // A hidden or disabled button is not clicked, so Escape does nothing while the editor
            // is open: the panel and backButton_ are both hidden then.
            if (!back->isHidden() && back->isEnabled()) {
                back->click();
            }
        });
    // A saved edit is reported as Delivery::Edited before goBack emits controlReturned, so
    // receivers see the photo first.
    connect(editor_.get(), &ImageEditorWindow::photoSaved, this, [this](const QString& name) {
        Q_EMIT photoDelivered(name, Delivery::Edited);
        // The editor finished the registration: this window closes before it does.
        goBack();
    });
    // Back from the editor unsaved, this window goes on choosing a photo for the same person,
    // so the main window stays disabled until it closes.
    connect(editor_.get(), &ImageEditorWindow::closed, this, [this] {
        // askForEditing hid these buttons; with the panel already hidden, showing them returns to
        // the thumbnail view.
        backButton_->show();
        clearButton_->show();
    });
}

PhotoWindow::~PhotoWindow() = default;

void PhotoWindow::createControls() {
    auto* title =
        label(this, QStringLiteral("Label_Title"), QStringLiteral("フォルダ内にある画像一覧"));
    title->setFont(gothicFont(12, true));
    place(title, kGridLeft, 120, 3600, 400);
    place(label(this, QStringLiteral("Label_Choose"),
                QStringLiteral("選択は画像をダブルクリックしてください")),
          3900, 180, 4500, 300);
    place(label(this, QStringLiteral("Label_Delete"),
                QStringLiteral("登録画像を削除するには画像を右クリックしてください")),
          8400, 180, 5600, 300);
    auto* help = helpButton(this, QStringLiteral("Image7"));
    place(help, kWidth - 600, 120, 420, 420);
    connect(help, &QToolButton::clicked, this, [this] { help_.openAtPage(kHelpPage); });

    grid_ = new ThumbnailGrid(this);
    grid_->move(toPixels(kGridLeft), toPixels(kGridTop));
    // Double-click chooses a thumbnail for registration; right-button release asks to delete it.
    connect(grid_, &ThumbnailGrid::slotDoubleClicked, this, &PhotoWindow::slotChosen);
    connect(grid_, &ThumbnailGrid::slotRightReleased, this, &PhotoWindow::slotRightReleased);

    // The page buttons stand beyond nine column pitches of the grid plus a gap, so their place
    // follows ThumbnailGrid::kColumnPitch.
    const int pageLeft = kGridLeft + 9 * ThumbnailGrid::kColumnPitch + 1200 + 150;
    const QString previousText = QStringLiteral("▲　前の画像ペ｜ジ");
    const QString nextText = QStringLiteral("次の画像ペ｜ジ　▼");
    previousPage_ = button(this, QStringLiteral("Command2"), stacked(previousText));
    nextPage_ = button(this, QStringLiteral("Command1"), stacked(nextText));
    previousPage_->setToolTip(previousText);
    nextPage_->setToolTip(nextText);
    previousPage_->setAccessibleName(previousText);
    nextPage_->setAccessibleName(nextText);
    place(previousPage_, pageLeft, kGridTop, 480, 3600);
    place(nextPage_, pageLeft, kGridTop + 4000, 480, 3600);
    // The page buttons only move pageFirst_ through photo_files and redraw; files_ and pageCount_
    // stay as browse set them.
    connect(nextPage_, &QPushButton::clicked, this, [this] {
        pageFirst_ = photo_files::nextPageFirst(pageFirst_, pageCount_);
        showPage();
    });
    connect(previousPage_, &QPushButton::clicked, this, [this] {
        pageFirst_ = photo_files::previousPageFirst(pageFirst_);
        showPage();
    });

    place(label(this, QStringLiteral("Label8_0"), QStringLiteral("画像登録する人")), kGridLeft,
          kLowerTop, 2400, 300);
    personBox_ = box(this, QStringLiteral("Text4"), true);
    place(personBox_, kGridLeft, kLowerTop + 300, 2600, 360);
    clearButton_ = button(this, QStringLiteral("Command3_2"), QStringLiteral("登録写真クリアー"));
    place(clearButton_, kGridLeft, kLowerTop + 1000, 2600, 480);
    backButton_ = button(this, QStringLiteral("Command3_1"), QStringLiteral("戻　る"));
    place(backButton_, kGridLeft, kLowerTop + 1700, 2600, 480);
    connect(clearButton_, &QPushButton::clicked, this, &PhotoWindow::clearPhoto);
    connect(backButton_, &QPushButton::clicked, this, &PhotoWindow::goBack);

    place(label(this, QStringLiteral("Label1"), QStringLiteral("登録してある画像")), 3000,
          kLowerTop, 2000, 300);
    currentPhotoBox_ = pictureBox(this, QStringLiteral("Image1_4"));
    place(currentPhotoBox_, 3000, kLowerTop + 300, kCurrentPhotoTwips, kCurrentPhotoTwips);

    drives_ = new QComboBox(this);
    drives_->setObjectName(QStringLiteral("Drive1"));
    for (const QFileInfo& drive : QDir::drives()) {
        drives_->addItem(drive.absoluteFilePath());
    }
    drives_->addItem(QDir::homePath());
    place(drives_, 4600, kLowerTop, 4200, 360);

    folderModel_ = new QFileSystemModel(this);
    // Only folders are listed, without the . and .. entries; files appear in fileList_ instead.
    folderModel_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // Watching from the file-system root lets index(path) find any folder later chosen by drive or
    // by listPhotoFolder.
    folderModel_->setRootPath(QDir::rootPath());
    folders_ = new QTreeView(this);
    folders_->setObjectName(QStringLiteral("Dir1"));
    folders_->setModel(folderModel_);
    folders_->setHeaderHidden(true);
    for (int column = 1; column < folderModel_->columnCount(); ++column) {
        folders_->hideColumn(column);
    }
    place(folders_, 4600, kLowerTop + 420, 4200, 2800);
    // Moving the tree's current folder lists that folder right away; an invalid index is ignored.
    connect(folders_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) {
                    browse(folderModel_->filePath(current));
                }
            });
    // Picking a drive makes it the tree's root and current item and lists it. Setting the current
    // index can also fire the currentChanged connection above, which lists that folder too.
    connect(drives_, &QComboBox::activated, this, [this](int index) {
        const QString root = drives_->itemText(index);
        folders_->setRootIndex(folderModel_->index(root));
        folders_->setCurrentIndex(folderModel_->index(root));
        browse(root);
    });

    fileList_ = new QListWidget(this);
    fileList_->setObjectName(QStringLiteral("File1"));
    place(fileList_, 9000, kLowerTop, 5800, 3220);
}

void PhotoWindow::createPanel() {
    // The panel is a child of the window that floats above the thumbnails. It is dragged by
    // panelTitle_ and shown only while a picture is chosen.
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("Picture3"));
    panel_->setAutoFillBackground(true);
    panel_->setStyleSheet(QStringLiteral("#Picture3 { background-color: rgb(236,233,216);"
                                         " border: 2px solid rgb(90,90,90); }"));
    panel_->setAttribute(Qt::WA_StyledBackground);
    panel_->setGeometry(twipRect(3000, 900, kPanelWidth, kPanelHeight));

    panelTitle_ = label(panel_, QStringLiteral("Image5"), QString());
    panelTitle_->setStyleSheet(
        QStringLiteral("background-color: rgb(0,0,128); color: white; padding-left: 6px;"));
    panelTitle_->setCursor(Qt::SizeAllCursor);
    place(panelTitle_, 0, 0, kPanelWidth, 400);
    // The window filters the title's mouse events to drag the whole panel; see eventFilter.
    panelTitle_->installEventFilter(this);
    auto* title = label(panelTitle_, QStringLiteral("Label2_3"), QStringLiteral("選択画像登録"));
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    title->setFont(gothicFont(11, true));
    // Clicks on the title text pass through to panelTitle_, so dragging works from anywhere on the
    // bar.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    place(title, 120, 40, 3000, 330);

    place(label(panel_, QStringLiteral("Label2_0"), QStringLiteral("選択した画像")), 150, 480, 2000,
          300);
    auto* frame = new QLabel(panel_);
    frame->setObjectName(QStringLiteral("Picture2"));
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setStyleSheet(QStringLiteral("background-color: white; color: black;"));
    place(frame, 150, 780, kPreviewTwips, kPreviewTwips);
    preview_ = new QLabel(frame);
    preview_->setObjectName(QStringLiteral("Image3"));
    preview_->setScaledContents(true);
    preview_->setGeometry(frame->rect());

    registeredLabel_ =
        label(panel_, QStringLiteral("Label8_1"), QStringLiteral("登録されている　   同名の画像"));
    place(registeredLabel_, 2400, 480, 2800, 300);
    registeredPicture_ = pictureBox(panel_, QStringLiteral("Image4"));
    place(registeredPicture_, 2400, 780, kCurrentPhotoTwips, kCurrentPhotoTwips);
    registeredNameBox_ = box(panel_, QStringLiteral("Text9_0"), true);
    place(registeredNameBox_, 2400, 2000, 2750, 360);

    place(label(panel_, QStringLiteral("Label2_1"), QStringLiteral("選択画像名称")), 150, 2880,
          2000, 300);
    // selectedNameBox_ is editable. registerClicked takes its text as newImageName, while the copy
    // source stays selectedName_.
    selectedNameBox_ = box(panel_, QStringLiteral("Text2"));
    place(selectedNameBox_, 150, 3160, 5000, 360);
    place(label(panel_, QStringLiteral("Label2_2"), QStringLiteral("参考：該当者名")), 150, 3560,
          2000, 300);
    referenceNameBox_ = box(panel_, QStringLiteral("Text5"), true);
    place(referenceNameBox_, 150, 3840, 5000, 360);

    registerButton_ = button(panel_, QStringLiteral("Command3_0"), QStringLiteral("写真登録"));
    place(registerButton_, 150, 4330, 2400, 480);
    reselectButton_ =
        button(panel_, QStringLiteral("Command4_1"), QStringLiteral("  再選択    （戻る）"));
    place(reselectButton_, 2750, 4330, 2400, 480);
    connect(registerButton_, &QPushButton::clicked, this, &PhotoWindow::registerClicked);
    connect(reselectButton_, &QPushButton::clicked, this, &PhotoWindow::reselect);

    place(label(panel_, QStringLiteral("Label8_3"), QStringLiteral("選択した画像")), 150, 4950,
          3000, 300);
    chosenNameBox_ = box(panel_, QStringLiteral("Text9_1"), true);
    place(chosenNameBox_, 150, 5230, 3000, 360);
    auto* useChosen =
        button(panel_, QStringLiteral("Command4_0"), QStringLiteral("選択画像名で登録"));
    place(useChosen, 3250, 5200, 1900, 420);
    place(label(panel_, QStringLiteral("Label8_2"),
                QStringLiteral("登録画像名称(自動命名)　　キー入力修正可能")),
          150, 5700, 5000, 300);
    otherNameBox_ = box(panel_, QStringLiteral("Text9_2"));
    place(otherNameBox_, 150, 5980, 3000, 360);
    auto* useOther = button(panel_, QStringLiteral("Command4_3"), QStringLiteral("別名で登録"));
    place(useOther, 3250, 5950, 1900, 420);
    // Both decision buttons sit under cover_ until registerClicked hides it, so they can't be
    // pressed before a name has been checked.
    connect(useChosen, &QPushButton::clicked, this, &PhotoWindow::registerUnderSelectedName);
    connect(useOther, &QPushButton::clicked, this, &PhotoWindow::registerUnderOtherName);

    auto* help = helpButton(panel_, QStringLiteral("Image6"));
    place(help, 150, 6550, 420, 420);
    connect(help, &QToolButton::clicked, this, [this] { help_.openAtPage(kHelpPage); });

    // Covers the decision area until "写真登録" opens it.
    cover_ = new QLabel(panel_);
    cover_->setObjectName(QStringLiteral("Picture4"));
    cover_->setStyleSheet(QStringLiteral("background-color: rgb(200,200,190); color: black;"));
    place(cover_, 100, 4900, kPanelWidth - 200, 1550);

    // resetPanel hides the clash controls and raises cover_ above the decision buttons, which
    // gives the panel its first state.
    resetPanel();
    panel_->hide();
}

void PhotoWindow::nameControls() {
    // The grid's name boxes are found by object name, Text1_1 up to Text1_kSlots, so ThumbnailGrid
    // must keep that naming.
    for (int k = 1; k <= ThumbnailGrid::kSlots; ++k) {
        auto* name = grid_->findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(k));
        accessible::name(name, QStringLiteral("画像%1の名称").arg(k));
        keepWholeTextAsToolTip(name);
    }
    for (QLineEdit* name : {personBox_, selectedNameBox_, referenceNameBox_, registeredNameBox_,
                            chosenNameBox_, otherNameBox_}) {
        keepWholeTextAsToolTip(name);
    }
    accessible::name(personBox_, QStringLiteral("画像登録する人"));
    accessible::name(drives_, QStringLiteral("ドライブ"));
    accessible::describe(folders_, QStringLiteral("写真フォルダー"),
                         QStringLiteral("画像一覧に表示するフォルダーを選びます"));
    accessible::describe(fileList_, QStringLiteral("画像ファイル一覧"),
                         QStringLiteral("選んだフォルダーにある画像ファイル"));
    accessible::name(registeredNameBox_, QStringLiteral("登録されている同名の画像の名称"));
    accessible::name(selectedNameBox_, QStringLiteral("選択画像名称"));
    accessible::name(referenceNameBox_, QStringLiteral("参考：該当者名"));
    accessible::name(chosenNameBox_, QStringLiteral("選択した画像の名称"));
    accessible::name(otherNameBox_, QStringLiteral("登録画像名称（自動命名、修正可能）"));
}

QString PhotoWindow::currentFolder() const {
    // Passes the browse folder through withSeparator, so that appending a file name gives a path,
    // as slotChosen and the register methods do.
    return data_folder::withSeparator(state_.photoBrowseFolder);
}

bool PhotoWindow::inPhotoFolder() const {
    // The folders are compared through photo_files::folderKey rather than as raw strings. The
    // result decides whether a picture is registered in place and whether deletion is allowed.
    return photo_files::folderKey(state_.photoBrowseFolder) ==
           photo_files::folderKey(state_.photoFolder);
}

void PhotoWindow::browse(const QString& folder) {
    // The grid is cleared before listing, so no thumbnail from the previous folder stays if the
    // new listing finds nothing.
    grid_->clear();
    // The chosen folder becomes AppState's browse folder; currentFolder and inPhotoFolder read it
    // from there.
    state_.photoBrowseFolder = data_folder::withSeparator(folder);
    files_ = photo_files::listPictures(state_.photoBrowseFolder);
    fileList_->clear();
    fileList_->addItems(files_);
    pageCount_ = static_cast<int>(files_.size());
    // pageFirst_ counts from 1, so every new listing starts at its first file.
    pageFirst_ = 1;
    pageLast_ = std::min(pageCount_, photo_files::kPageSize);
    showPage();
}

void PhotoWindow::showPage() {
    grid_->showPage(currentFolder(), files_, pageFirst_);
}

void PhotoWindow::listPhotoFolder() {
    const QString folder = state_.photoFolder;
    // The tree moves to the photo folder only if the model knows that folder; the folder is listed
    // either way.
    const QModelIndex index = folderModel_->index(QDir::cleanPath(folder));
    if (index.isValid()) {
        // Quietly: the selection signal would list the folder a second time.
        const QSignalBlocker blocker(folders_->selectionModel());
        folders_->setCurrentIndex(index);
        folders_->scrollTo(index);
    }
    browse(folder);
}

void PhotoWindow::openFor(const QString& personName, const QString& currentPhoto) {
    show();
    raise();
    activateWindow();
    listPhotoFolder();
    currentPhoto_ = currentPhoto;
    // imageName starts as the person's present photo; choosing a thumbnail overwrites it later.
    state_.imageName = currentPhoto;
    personBox_->setText(personName);
    referenceNameBox_->setText(personName);
    currentPhotoBox_->clear();
    if (!currentPhoto.isEmpty()) {
        // The stored name may differ in letter case from the file on disk, so the actual name is
        // looked up. If none is found, the box stays empty.
        const auto found = data_folder::resolveIgnoringCase(state_.photoFolder, currentPhoto);
        if (found) {
            showPicture(currentPhotoBox_, picture_reading::read(state_.photoFolder + *found));
        }
    }
}

void PhotoWindow::slotChosen(int slot) {
    const QString name = grid_->nameAt(slot);
    // An empty name means the slot shows no file, so a double-click there is ignored.
    if (name.isEmpty()) {
        return;
    }
    const QImage picture = picture_reading::read(currentFolder() + name);
    if (picture.isNull()) {
        // Damaged, removed meanwhile or too large: nothing that could be registered.
        return;
    }
    // From here the panel is in front, and back and clear are hidden, so Escape goes to the
    // panel's reselect button.
    panel_->show();
    panel_->raise();
    backButton_->hide();
    clearButton_->hide();
    // imageName and selectedName_ both get the listed name; selectedName_ stays the copy source
    // even if the name box is edited.
    state_.imageName = name;
    selectedName_ = name;
    fullPicture_ = picture;
    setPreview(picture);
    selectedNameBox_->setText(name);
}

void PhotoWindow::setPreview(const QImage& picture) {
    // Back at the frame's top left, stretched to fill it.
    preview_->move(0, 0);
    showPicture(preview_, picture);
}

void PhotoWindow::registerClicked() {
    // The user may have edited the name box, so newImageName can differ from the listed file.
    state_.newImageName = selectedNameBox_->text();
    if (inPhotoFolder()) {
        // Already in the photo folder: registered under its own name, never copied.
        Q_EMIT photoDelivered(state_.imageName, Delivery::FromPhotoFolder);
        goBack();
        return;
    }
    // A name that photoNameProblem rejects leaves the panel as it is, with the message shown.
    if (const auto problem = image_files::photoNameProblem(state_.newImageName)) {
        services_.prompter.inform(this, *problem);
        return;
    }
    // Example: for a person named A, the suggested other name is A.jpg.
    const QString autoName = personBox_->text() + QStringLiteral(".jpg");
    // When the photo folder already holds a file matching newImageName, sameNameIn yields that
    // file's name. The matching rules are photo_files's own.
    const auto clash =
        photo_files::sameNameIn(photo_files::listFiles(state_.photoFolder), state_.newImageName);
    registeredLabel_->show();
    registeredPicture_->show();
    registeredNameBox_->show();
    chosenNameBox_->setText(state_.newImageName);
    otherNameBox_->setText(autoName);
    // On a clash, the registered box and the big preview both show the stored file. Only the two
    // decision buttons and reselect remain usable.
    if (clash) {
        services_.prompter.inform(
            this,
            QStringLiteral("同名のファイルが保存されているので、この写真は画像名を変更しないと"
                           "使用できません\r次の指示に従い対応してください。"));
        registeredNameBox_->setText(*clash);
        const QImage registered = picture_reading::read(state_.photoFolder + *clash);
        showPicture(registeredPicture_, registered);
        setPreview(registered);
        registerButton_->hide();
        backButton_->hide();
        clearButton_->hide();
        cover_->hide();
        fileList_->hide();
        return;
    }
    // Without a clash, imageName goes back to the person's present photo, which the registered box
    // shows for comparison.
    state_.imageName = currentPhoto_;
    registeredNameBox_->setText(currentPhoto_);
    registeredPicture_->clear();
    if (!currentPhoto_.isEmpty()) {
        if (const auto found =
                data_folder::resolveIgnoringCase(state_.photoFolder, currentPhoto_)) {
            showPicture(registeredPicture_, picture_reading::read(state_.photoFolder + *found));
        }
    }
    preview_->move(0, 0);
    registerButton_->hide();
    backButton_->hide();
    clearButton_->hide();
    cover_->hide();
    reselectButton_->show();
}

void PhotoWindow::registerUnderSelectedName() {
    // The source is the listed file in the browse folder. The saved name comes later from
    // newImageName, which registerClicked set from the name box.
    askForEditing(currentFolder() + selectedName_);
}

void PhotoWindow::registerUnderOtherName() {
    const QString name = otherNameBox_->text();
    if (const auto problem = image_files::photoNameProblem(name)) {
        services_.prompter.inform(this, *problem);
        return;
    }
    if (photo_files::sameNameIn(photo_files::listFiles(state_.photoFolder), name)) {
        services_.prompter.inform(
            this, QStringLiteral("同名のファイル（%1）が保存されているので、画像名を変更して"
                                 "再実行してください。")
                      .arg(name));
        // The name gets a ？ prefix, so the box shows that it needs changing before another try.
        otherNameBox_->setText(QStringLiteral("？") + name);
        return;
    }
    // The copy is made from the picture chosen, whatever its name box now says.
    const QString target = state_.photoFolder + name;
    // The source path is built from the browse folder before that folder is switched to the photo
    // folder below. In the other order, the source would be the target itself.
    if (const auto failure = photo_files::copyPicture(currentFolder() + selectedName_, target)) {
        services_.prompter.inform(this, *failure);
        return;
    }
    // After the copy, the copied file stands for the choice: the browse folder becomes the photo
    // folder and selectedName_ the new name. imageName keeps the listed name.
    state_.newImageName = name;
    state_.imageName = selectedName_;
    state_.photoBrowseFolder = state_.photoFolder;
    selectedName_ = name;
    askForEditing(target);
}

void PhotoWindow::askForEditing(const QString& sourcePath) {
    // Yes is the default answer here.
    const bool edit =
        services_.prompter.ask(this, QStringLiteral("画像の拡大・縮小・トリミングをしますか。"),
                               QStringLiteral("画像加工の確認 "), Prompter::Default::Yes);
    if (!edit) {
        registerScaled(sourcePath);
        return;
    }
    // With the editor open, the panel is reset and hidden. The lower buttons stay hidden until the
    // editor's closed or photoSaved connection runs.
    editor_->open(sourcePath);
    resetPanel();
    panel_->hide();
    backButton_->hide();
    clearButton_->hide();
    Q_EMIT handedToEditor();
}

void PhotoWindow::registerScaled(const QString& sourcePath) {
    // The saved name comes from newImageName through image_files::jpgName, not from the source
    // file's name.
    const QString name = image_files::jpgName(state_.newImageName);
    const QImage source = picture_reading::read(sourcePath);
    if (source.isNull()) {
        services_.prompter.inform(
            this, QStringLiteral("画像ファイル「%1」を読み込めないため、登録できませんでした。")
                      .arg(QDir::toNativeSeparators(sourcePath)));
        return;
    }
    // savedSize picks the target size from the source size, and any aspect ratio is its choice,
    // since Qt is told to ignore it.
    const QImage scaled = source.scaled(image_geometry::savedSize(source.size()),
                                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The folder holds each name once whatever its letters: a file equal ignoring case is
    // the one replaced, and keeps its name on disk.
    const QString onDisk = photo_files::nameOnDisk(state_.photoFolder, name);
    if (const auto failure = image_files::saveJpeg(scaled, state_.photoFolder + onDisk)) {
        services_.prompter.inform(this, *failure);
        return;
    }
    state_.newImageName = name;
    Q_EMIT photoDelivered(name, Delivery::Scaled);
    // resetPanel here and again inside goBack leaves the panel in its first state for the next
    // opening.
    resetPanel();
    goBack();
}

void PhotoWindow::resetPanel() {
    // The person's present photo stays in its box: it is theirs until a registration ends.
    selectedNameBox_->clear();
    registeredNameBox_->clear();
    chosenNameBox_->clear();
    otherNameBox_->clear();
    setPreview(QImage());
    registeredPicture_->clear();
    registeredPicture_->hide();
    registeredLabel_->hide();
    registeredNameBox_->hide();
    // cover_ is raised so that the decision buttons stay beneath it.
    cover_->show();
    cover_->raise();
    registerButton_->show();
    fileList_->show();
    fullPicture_ = QImage();
}

void PhotoWindow::reselect() {
    resetPanel();
    // Back and clear return, since the thumbnails are in front again and Escape goes to back.
    backButton_->show();
    clearButton_->show();
    panel_->hide();
    // Back to the thumbnails of the folder the lists show.
}

void PhotoWindow::clearPhoto() {
    currentPhotoBox_->clear();
    currentPhoto_.clear();
    // An empty name with Delivery::Cleared tells receivers the person has no photo; the window
    // stays open.
    Q_EMIT photoDelivered(QString(), Delivery::Cleared);
}

void PhotoWindow::goBack() {
    // The panel is hidden and the lower buttons restored before the window hides, so the next
    // openFor starts in browse state.
    panel_->hide();
    backButton_->show();
    clearButton_->show();
    resetPanel();
    hide();
    Q_EMIT controlReturned();
}

void PhotoWindow::closeEvent(QCloseEvent* event) {
    // The frame's close box acts as "戻　る", so the main window is usable again.
    if (isVisible()) {
        goBack();
    }
    event->accept();
}

void PhotoWindow::slotRightReleased(int slot) {
    const QString name = grid_->nameAt(slot);
    if (name.isEmpty()) {
        return;
    }
    // The browse folder is taken from the tree's current folder when there is one, so the check
    // below uses the folder shown.
    const QModelIndex folder = folders_->currentIndex();
    if (folder.isValid()) {
        state_.photoBrowseFolder = data_folder::withSeparator(folderModel_->filePath(folder));
    }
    state_.imageName = name;
    // Deleting is allowed only in the photo folder; elsewhere a message is shown and nothing is
    // deleted.
    if (!inPhotoFolder()) {
        services_.prompter.inform(
            this, QStringLiteral("系図画像専用のフォルダ以外では、画像の削除はできません"));
        return;
    }
    const bool remove =
        services_.prompter.ask(this,
                               QStringLiteral("画像〔 %1 〕を本当に削除していいですか。\r\n"
                                              "　　　削除してもよいは     「はい」\r\n"
                                              "　　　削除を中止するには   「いいえ」")
                                   .arg(name),
                               QString(), Prompter::Default::No);
    if (!remove) {
        return;
    }
    // A failed delete is reported, and the photo folder is listed again either way so the grid
    // matches the disk.
    if (const auto failure = photo_files::deletePicture(state_.photoFolder + name)) {
        services_.prompter.inform(this, *failure);
    }
    listPhotoFolder();
}

bool PhotoWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only the panel's title bar is handled here; every other watched object goes to QWidget.
    if (watched != panelTitle_) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        dragging_ = true;
        // The press point is kept in title coordinates. The title moves with the panel, so each
        // later position minus this point is the move since the last event. Example: pressed at
        // (10,5), a move to (40,25) shifts the panel by (30,20) before clamping.
        dragStart_ = static_cast<QMouseEvent*>(event)->position().toPoint();
        return true;
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        return true;
    case QEvent::MouseMove: {
        if (!dragging_) {
            return false;
        }
        const QPoint moved = static_cast<QMouseEvent*>(event)->position().toPoint() - dragStart_;
        // Each axis is clamped so the panel can't leave the window's area. std::max keeps the
        // upper bound at least the lower one, as std::clamp requires, when the window is small.
        const int left = std::clamp(panel_->x() + moved.x(), toPixels(300),
                                    std::max(toPixels(300), width() - toPixels(1000)));
        const int top = std::clamp(panel_->y() + moved.y(), toPixels(300),
                                   std::max(toPixels(300), height() - toPixels(2000)));
        panel_->move(left, top);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

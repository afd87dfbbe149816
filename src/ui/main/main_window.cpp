#include "ui/main/main_window.h"

#include "store/data_folder.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"
#include "tree/app_state.h"
#include "tree/family_session.h"
#include "tree/family_trees.h"
#include "tree/grid_rows.h"
#include "tree/lineage_tree_model.h"
#include "tree/open_family.h"
#include "tree/selection.h"
#include "ui/chart/chart_controller.h"
#include "ui/check/family_check_controller.h"
#include "ui/commands/deletion_controller.h"
#include "ui/commands/entry_panel.h"
#include "ui/commands/export_controller.h"
#include "ui/commands/main_menu_bar.h"
#include "ui/commands/main_toolbar.h"
#include "ui/commands/registration_controller.h"
#include "ui/commands/registration_screen.h"
#include "ui/commands/toolbar_commands.h"
#include "ui/commands/undo_controller.h"
#include "ui/details/details_editor.h"
#include "ui/details/print_controller.h"
#include "ui/details/relationship_controller.h"
#include "ui/details/reorder_controller.h"
#include "ui/details/reorder_panel.h"
#include "ui/details/search_controller.h"
#include "ui/details/search_panels.h"
#include "ui/duplicates/duplicates_controller.h"
#include "ui/duplicates/entry_check_controller.h"
#include "ui/facts/facts_entry_controller.h"
#include "ui/help/help_window.h"
#include "ui/main/lineage_tree_view.h"
#include "ui/main/main_layout.h"
#include "ui/photos/album_window.h"
#include "ui/photos/photo_window.h"
#include "ui/records/koseki_controller.h"
#include "ui/records/memorials_controller.h"
#include "ui/server/server_controller.h"
#include "ui/shared/double_click_box.h"
#include "ui/shared/fonts.h"
#include "ui/shared/person_grid_view.h"
#include "ui/shared/prompter.h"
#include "ui/shared/theme_text.h"
#include "ui/shared/twips.h"
#include "ui/shared/work_progress_dialog.h"
#include "ui/sync/change_exchange_controller.h"
#include "ui/sync/conflicts_controller.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <optional>

namespace {
constexpr int kTitleHeight = 480;
constexpr int kTreeLeft = 60;
constexpr int kSaveButtonWidth = 1200;
constexpr int kSaveButtonHeight = 420;
constexpr int kPrintButtonWidth = 700;
constexpr int kCaptionWidth = 1000;
constexpr int kCaptionHeight = 300;
constexpr int kNodeBoxHeight = 360;
constexpr int kCodeBoxWidth = 2600;
const QColor kChangedRed(255, 0, 0);

void place(QWidget* widget, const QRect& twips) {
    widget->setGeometry(twipRect(twips.x(), twips.y(), twips.width(), twips.height()));
}
} // namespace

MainWindow::MainWindow(AppState& state, UiServices services, HelpWindow& help, QWidget* parent)
    : QWidget(parent), state_(state), services_(services), help_(help),
      session_(new FamilySession(this)), trees_(new FamilyTrees(state, session_->kinship(), this)),
      selection_(std::make_unique<Selection>(state, *trees_)) {
    // The trees and the selection read the rows the session holds.
    connect(session_, &FamilySession::rowsReplaced, this, [this](Records* records) {
        trees_->setRecords(records);
        selection_->setRecords(records);
    });
    // Every commit's account reaches the trees and tables first, before the windows.
    connect(session_, &FamilySession::changed, this,
            [this](const FamilyChanges& changes) { selection_->follow(changes); });
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("ケイフナ"));
    setFont(gothicFont(10));
    resize(toPixels(kDesignWidth), toPixels(kDesignHeight));
    setMinimumWidth(toPixels(kMinimumWidth));
    createControls();
    connectCommands();
    createAlbum();
    createScrollBars();
    installShortcuts();
    nameControls();
}

MainWindow::~MainWindow() = default;

void MainWindow::createControls() {
    titleStrip_ = new QLabel(this);
    titleStrip_->setObjectName(QStringLiteral("Label_Title"));
    titleStrip_->setFont(minchoFont(14, true));
    titleStrip_->setStyleSheet(QStringLiteral(
        "background-color: rgb(250,240,215); color: rgb(90,50,10); padding-left: 8px;"));

    toolbar_ = new MainToolBar(this);
    // Opaque, as the content scrolls beneath it.
    toolbar_->setAutoFillBackground(true);

    splitter_ = new QLabel(this);
    splitter_->setObjectName(QStringLiteral("imgSplitter"));
    splitter_->setCursor(Qt::SizeHorCursor);

    // Holds no family data; the view-style buttons switch it.
    listView_ = new QListView(this);
    listView_->setObjectName(QStringLiteral("ListView1"));
    listView_->hide();

    for (int i = 0; i < 2; ++i) {
        createTreeAndTable(i);
    }
    connect(trees_, &FamilyTrees::selectionLineChanged, selectedNodeBoxes_[0], &QLineEdit::setText);
    connect(trees_, &FamilyTrees::mainBranchesRebuilt, this, &MainWindow::mainBranchesRebuilt);

    registrationScreen_ = new RegistrationScreen(this);
    entryPanel_ = new EntryPanel(this);
    reorderPanel_ = new ReorderPanel(this);
    searchChooser_ = new SearchChooser(this);
    searchPanel_ = new SearchPanel(this);
    for (QWidget* panel : std::initializer_list<QWidget*>{
             registrationScreen_, entryPanel_, reorderPanel_, searchChooser_, searchPanel_}) {
        panel->hide();
    }
    draggable_ = {{registrationScreen_->titleImage(), registrationScreen_},
                  {entryPanel_->titleImage(), entryPanel_},
                  {reorderPanel_->titleImage(), reorderPanel_},
                  {searchPanel_->titleImage(), searchPanel_}};
    for (const auto& [title, panel] : std::as_const(draggable_)) {
        if (title != nullptr) {
            title->installEventFilter(this);
        }
    }

    splitterBar_ = new QWidget(this);
    splitterBar_->setObjectName(QStringLiteral("imgSplitterBar"));
    splitterBar_->setStyleSheet(QStringLiteral("background-color: rgb(90,90,90);"));
    splitterBar_->hide();
    splitter_->installEventFilter(this);
    reorderPanel_->installEventFilter(this);
}

void MainWindow::createTreeAndTable(int i) {
    const size_t k = static_cast<size_t>(i);
    auto* view = new LineageTreeView(this);
    view->setObjectName(QStringLiteral("tvTreeView_%1").arg(i));
    view->setModel(&trees_->tree(i));
    connect(view, &LineageTreeView::buttonPressed, this,
            [this, i](int button) { trees_->treeMouseDown(i, button); });
    connect(view, &LineageTreeView::clickReleased, this,
            [this, i] { trees_->treeClicked(treeSideOf(i)); });
    connect(view, &LineageTreeView::nodeClicked, this,
            [this, i](const QModelIndex& index) { treeNodeChosen(i, index, false); });
    connect(view, &LineageTreeView::nodeKeyed, this, [this, i](const QModelIndex& index) {
        // The keyboard chooses as the left button does.
        trees_->treeMouseDown(i, 1);
        trees_->treeClicked(treeSideOf(i));
        treeNodeChosen(i, index, true);
    });
    connect(&trees_->tree(i), &QAbstractItemModel::modelReset, this, [this, i] { treeRebuilt(i); });
    // The highlight follows the person the details table shows, whoever filled it.
    connect(&trees_->details(i), &QAbstractItemModel::dataChanged, this,
            [this, i](const QModelIndex& from, const QModelIndex& to) {
                const int row = grid_row::kCode;
                if (PersonGridModel::gridRow(from) <= row && row <= PersonGridModel::gridRow(to) &&
                    PersonGridModel::gridColumn(from) <= 1 &&
                    1 <= PersonGridModel::gridColumn(to)) {
                    followShownPerson(i);
                }
            });
    connect(view, &QTreeView::collapsed, this, [this, i](const QModelIndex& index) {
        trees_->nodeCollapsed(i, trees_->tree(i).keyAt(index));
    });
    connect(view, &QTreeView::expanded, this, [this, i](const QModelIndex& index) {
        trees_->nodeExpanded(i, trees_->tree(i).keyAt(index));
    });
    treeViews_[k] = view;

    auto* caption =
        new QLabel(i == 0 ? QStringLiteral("　主系統") : QStringLiteral("　従系統"), this);
    caption->setObjectName(QStringLiteral("Text_Keitou_%1").arg(i));
    caption->setStyleSheet(QStringLiteral("background-color: rgb(255,255,225); color: black;"
                                          " border: 1px solid rgb(160,160,160);"));
    treeCaptions_[k] = caption;

    auto* table = new PersonGridView(this);
    table->setObjectName(QStringLiteral("MSFlexGrid1_%1").arg(i));
    table->setGridModel(&trees_->details(i));
    tables_[k] = table;

    auto* save = new QPushButton(QStringLiteral("上書登録"), this);
    save->setObjectName(QStringLiteral("Command4_%1").arg(i));
    save->setAutoFillBackground(true);
    saveButtons_[k] = save;

    auto* print = new QPushButton(QStringLiteral("印刷"), this);
    print->setObjectName(QStringLiteral("Command_TablePrint_%1").arg(i));
    printButtons_[k] = print;

    auto* nodeBox = new DoubleClickBox(QString(), this);
    nodeBox->setObjectName(QStringLiteral("Text4_%1").arg(i));
    selectedNodeBoxes_[k] = nodeBox;

    auto* codeBox = new QLineEdit(this);
    codeBox->setObjectName(QStringLiteral("Text3_%1").arg(i));
    codeBox->setReadOnly(true);
    theme_text::follow(codeBox, theme_text::kRedOnLight, theme_text::kRedOnDark);
    codeBoxes_[k] = codeBox;
}

void MainWindow::connectCommands() {
    registration_ = new RegistrationController(state_, services_, *trees_, *selection_, *this,
                                               *registrationScreen_, *entryPanel_, this);
    detailsEditor_ =
        new DetailsEditor(state_, services_, *trees_, *selection_, *this, *registration_, this);
    toolbarCommands_ = new ToolbarCommands(state_, services_, *trees_, *this, this);
    deletion_ = new DeletionController(state_, services_, *trees_, *this, *registration_,
                                       *entryPanel_, this);
    reorder_ = new ReorderController(state_, services_, *trees_, *this, *reorderPanel_, this);
    search_ = new SearchController(state_, services_, *trees_, *selection_, *this, *searchChooser_,
                                   *searchPanel_, this);
    export_ = new ExportController(state_, services_, *trees_, *this, this);
    print_ = new PrintController(state_, services_, *trees_, *this, *this, this);
    auto* chart = new ChartController(state_, services_, *session_, *this, this);
    chart->attach(*toolbar_);
    connect(chart, &ChartController::personChosen, search_, &SearchController::showResult);
    toolbarCommands_->attach(*toolbar_);
    auto* familyCheck =
        new FamilyCheckController(state_, services_, *session_, *trees_, *this, this);
    connect(toolbarCommands_, &ToolbarCommands::familyCheckRequested, familyCheck,
            &FamilyCheckController::open);
    connect(familyCheck, &FamilyCheckController::personChosen, search_,
            &SearchController::showResult);
    // Its command "Duplicates" is handed to the menu bar.
    duplicates_ = new DuplicatesController(state_, services_, *session_, *trees_, *this, this);
    // Their actions "ExportChanges", "ApplyChanges", "AuthorName" and "Conflicts" are found by
    // the menu bar; conflicts an apply kept are shown at once.
    auto* conflicts = new ConflictsController(services_, *session_, *trees_, *this,
                                              {treeViews_[0], treeViews_[1]}, titleStrip_, this);
    auto* exchange =
        new ChangeExchangeController(state_, services_, *session_, *trees_, *this, this);
    connect(exchange, &ChangeExchangeController::conflictsKept, conflicts,
            &ConflictsController::open);
    // The 「共有」 menu's actions are found by the menu bar; its status sits in the menu bar's
    // corner.
    server_ = new ServerController(state_, services_, *session_, *trees_, *this, this);
    connect(server_, &ServerController::conflictsKept, conflicts, &ConflictsController::open);
    connect(server_, &ServerController::familyJoined, this, [this](const QString& joined) {
        returnToMenu();
        Q_EMIT familyChosen(joined);
    });
    new EntryCheckController(*session_, *entryPanel_, this);
    // Its action "FactsQuickEntry" is found by the menu bar.
    new FactsEntryController(services_, *session_, *trees_, *this, this);
    // Its action "KosekiEntry" is found by the menu bar.
    new KosekiController(
        services_, *session_, *trees_, *this, [this] { return state_.currentCode; }, this);
    new UndoController(state_, services_, *trees_, *selection_, *this, *toolbar_, this);
    auto* relationships = new RelationshipController(
        *this, *session_, *toolbar_, {treeViews_[0], treeViews_[1]}, LineageTreeModel::KeyRole,
        [this] { return state_.currentCode; });
    // The chart names 続柄 from the person the tooltips see from.
    connect(relationships, &RelationshipController::baseChanged, chart,
            &ChartController::setRelationBase);
    connect(relationships, &RelationshipController::helpRequested, this,
            [this] { openHelp(HelpWindow::kRelationshipPage); });
    // Its action "Memorials" is found by the menu bar; its 続柄 follow the same base person.
    auto* memorials = new MemorialsController(services_, *session_, *this, this);
    connect(relationships, &RelationshipController::baseChanged, memorials,
            &MemorialsController::setBase);
    connect(memorials, &MemorialsController::helpRequested, this,
            [this] { openHelp(HelpWindow::kMemorialsPage); });
    connect(toolbarCommands_, &ToolbarCommands::printRequested, print_,
            &PrintController::openTreePrint);
    connect(print_, &PrintController::treeCaptionsShown, this, [this](bool shown) {
        for (QLabel* caption : treeCaptions_) {
            caption->setVisible(shown);
        }
    });
    connect(toolbarCommands_, &ToolbarCommands::registrationRequested, registration_,
            &RegistrationController::openScreen);
    connect(toolbarCommands_, &ToolbarCommands::deletionRequested, deletion_,
            &DeletionController::deleteSelectedSubtree);
    connect(toolbarCommands_, &ToolbarCommands::searchRequested, search_,
            &SearchController::showChooser);
    connect(toolbarCommands_, &ToolbarCommands::exportRequested, export_,
            &ExportController::exportAll);
    for (int i = 0; i < 2; ++i) {
        const size_t k = static_cast<size_t>(i);
        connect(tables_[k], &QAbstractItemView::doubleClicked, this,
                [this, i](const QModelIndex& index) {
                    detailsEditor_->cellDoubleClicked(i, PersonGridModel::gridRow(index),
                                                      PersonGridModel::gridColumn(index));
                });
        connect(saveButtons_[k], &QPushButton::clicked, this,
                [this, i] { detailsEditor_->overwriteSave(i); });
        connect(printButtons_[k], &QPushButton::clicked, this,
                [this, i] { print_->openTablePrint(i); });
        connect(selectedNodeBoxes_[k], &DoubleClickBox::doubleClicked, this,
                &MainWindow::toggleCodeBoxes);
    }
    connect(entryPanel_, &EntryPanel::photoDoubleClicked, this, [this] {
        const QString surname = entryPanel_->field(EntryPanel::kSurnameField);
        const QString givenName = entryPanel_->field(EntryPanel::kGivenNameField);
        if (photoWindow_ == nullptr || (surname.isEmpty() && givenName.isEmpty())) {
            return;
        }
        photoWindow_->openFor(surname + givenName, entryPanel_->field(EntryPanel::kPhotoField));
        // Disabled as a whole: what was disabled before comes back as it was.
        setEnabled(false);
    });
}

void MainWindow::createPhotoWindow() {
    // Created with the photo folder listed, so its first page is ready when first opened.
    photoWindow_ = std::make_unique<PhotoWindow>(state_, services_, help_);
    photoWindow_->listPhotoFolder();
    connect(photoWindow_.get(), &PhotoWindow::photoDelivered, this,
            [this](const QString& name, PhotoWindow::Delivery how) {
                registration_->deliverPhoto(name, how != PhotoWindow::Delivery::Edited,
                                            how != PhotoWindow::Delivery::FromPhotoFolder);
            });
    connect(photoWindow_.get(), &PhotoWindow::controlReturned, this, [this] {
        setEnabled(true);
        activateWindow();
    });
}

void MainWindow::createAlbum() {
    // Created hidden with the window; it lists the photo folder each time it is shown.
    album_ = std::make_unique<AlbumWindow>(state_, services_, help_, [this] { return records(); });
    connect(search_, &SearchController::photoSearchRequested, this, [this] {
        album_->openAlbum();
        setEnabled(false);
    });
    connect(album_.get(), &AlbumWindow::personFound, this, [this](const QString& code) {
        setEnabled(true);
        search_->showResult(code);
    });
    connect(album_.get(), &AlbumWindow::closed, this, [this] { setEnabled(true); });
}

void MainWindow::applyTableSizes(const grid_row::RowHeights& rowHeights,
                                 const std::array<int, 11>& columnWidths) {
    for (PersonGridView* table : tables_) {
        table->applySizes(rowHeights, columnWidths);
    }
}

void MainWindow::growTablesForText() {
    // Table 0 shows rows 0..10, table 1 rows 0..9.
    for (size_t k = 0; k < 2; ++k) {
        const QSize growth = tables_[k]->growthUpToRow(k == 0 ? 10 : 9);
        tableSizes_[k] += QSize(toTwips(growth.width()), toTwips(growth.height()));
    }
}

void MainWindow::pinHeader() {
    // The title and the toolbar stay at the top of a scrolled window, over the content that
    // scrolls beneath them, so the commands are always at hand.
    menuBar_->move(0, 0);
    titleStrip_->move(0, menuBarHeight());
    toolbar_->move(0, menuBarHeight() + toPixels(kTitleHeight));
    menuBar_->raise();
    titleStrip_->raise();
    toolbar_->raise();
}

MainFrame MainWindow::frameTwips() const {
    MainFrame frame;
    frame.treeLeft = kTreeLeft;
    frame.titleHeight = kTitleHeight + toTwips(menuBarHeight());
    frame.toolbarHeight = toolbar_->isHidden() ? 0 : toTwips(toolbar_->sizeHint().height());
    frame.buttonsRight = kSaveButtonWidth + 40 + kPrintButtonWidth + 100;
    // The selected-node box holds its caption and a name of eight characters.
    const QFontMetrics metrics(selectedNodeBoxes_[0]->font());
    frame.nodeBoxMinWidth =
        std::max(1500, toTwips(metrics.horizontalAdvance(FamilyTrees::kMainLinePrefix +
                                                         QString(8, QChar(0x6F22))))) +
        100;
    frame.margin = 100;
    return frame;
}

double MainWindow::layoutControls() {
    // Laid out as if not scrolled; the scroll is put back at the end.
    unscrollContent();
    const bool toolbarShown = !toolbar_->isHidden();
    const int toolbarHeight = toTwips(toolbar_->sizeHint().height());
    MainLayoutInput in;
    in.x = splitterX_;
    in.windowWidth = toTwips(width());
    in.treeLeft = kTreeLeft;
    const int titleHeight = kTitleHeight + toTwips(menuBarHeight());
    in.titleHeight = titleHeight;
    in.toolbarHeight = toolbarHeight;
    in.toolbarVisible = toolbarShown;
    in.table0 = tableSizes_[0];
    in.table1 = tableSizes_[1];
    // A window larger than the controls shows more person columns and taller trees.
    const Growth growth = currentGrowth();
    in.table0.rwidth() += growth.extraColumns * personColumnWidth();
    in.table1.rwidth() += growth.extraColumns * personColumnWidth();
    in.table0Top = titleHeight + toolbarHeight;
    in.saveButton = QSize(kSaveButtonWidth, kSaveButtonHeight);
    in.captionWidth = kCaptionWidth;
    in.captionHeight = kCaptionHeight;
    in.currentTree = state_.currentTree;
    MainLayout layout = computeMainLayout(in);
    // The tables grow with their trees and show further rows of the person: the upper one
    // first down to its last fact row.
    const auto [upper, lower] =
        shareExtraHeight(growth.extraTreeHeight, toTwips(tables_[0]->factRowsHeight()));
    growTrees(layout, upper, lower);
    layout.table0.setHeight(layout.table0.height() + upper);
    layout.table1.setHeight(layout.table1.height() + lower);
    // What the extra room did not give the upper table, the lower half lends it, down to the
    // lower table's names and birth date.
    shiftHalves(layout, upperShareOfLower(
                            toTwips(tables_[0]->factRowsHeight()) - upper, layout.table1.height(),
                            toTwips(tables_[1]->heightShowingRows(grid_row::kBirth))));

    menuBar_->setGeometry(0, 0, width(), menuBarHeight());
    titleStrip_->setGeometry(0, menuBarHeight(), width(), toPixels(kTitleHeight));
    toolbar_->setGeometry(0, menuBarHeight() + toPixels(kTitleHeight), width(),
                          toolbar_->sizeHint().height());
    pinHeader();
    place(treeViews_[0], layout.tree0);
    place(treeViews_[1], layout.tree1);
    place(splitter_, layout.splitter);
    place(listView_, layout.tree0);
    place(tables_[0], layout.table0);
    place(tables_[1], layout.table1);
    const std::array<QRect, 2> saves = {layout.saveButton0, layout.saveButton1};
    const std::array<int, 2> boxTops = {layout.nodeBox0Top, layout.nodeBox1Top};
    const int boxWidth =
        std::max(frameTwips().nodeBoxMinWidth - 100, toTwips(width()) - layout.nodeBoxLeft - 100);
    for (size_t k = 0; k < 2; ++k) {
        place(saveButtons_[k], saves[k]);
        place(printButtons_[k], QRect(saves[k].right() + 1 + 40, saves[k].top(), kPrintButtonWidth,
                                      kSaveButtonHeight));
        place(selectedNodeBoxes_[k],
              QRect(layout.nodeBoxLeft, boxTops[k], boxWidth, kNodeBoxHeight));
        place(codeBoxes_[k], QRect(layout.nodeBoxLeft, boxTops[k] + kNodeBoxHeight + 50,
                                   kCodeBoxWidth, kNodeBoxHeight));
    }
    searchPanel_->move(toPixels(std::min(layout.nodeBoxLeft, toTwips(width()) - 9000)),
                       searchPanel_->y() > 0 ? searchPanel_->y() : toPixels(layout.table0.top()));
    place(treeCaptions_[0], layout.caption0);
    place(treeCaptions_[1], layout.caption1);
    for (QLabel* caption : treeCaptions_) {
        caption->raise();
    }
    // Panels keep where the user dragged them; until then they stand over the tables.
    const auto placeHidden = [&](QWidget* panel, int dx, int dy) {
        if (!panel->isVisible()) {
            panel->move(toPixels(layout.table0.left() + dx), toPixels(layout.table0.top() + dy));
        }
    };
    placeHidden(registrationScreen_, 0, 0);
    placeHidden(entryPanel_, 1000, 600);
    placeHidden(reorderPanel_, 600, 300);
    placeHidden(searchChooser_, 2000, 1500);
    for (QWidget* panel : std::initializer_list<QWidget*>{
             registrationScreen_, entryPanel_, reorderPanel_, searchPanel_, searchChooser_}) {
        panel->raise();
    }
    scrollContent();
    return layout.x;
}

Records* MainWindow::records() {
    return session_->records();
}

bool MainWindow::openFamilyFile(const ProgressStep& progress, bool again) {
    try {
        if (again) {
            session_->reopen(progress);
        } else {
            const QString folder = data_folder::withSeparator(state_.dataFolder);
            session_->open(folder + data_folder::realFamilyFileName(folder, state_.familyFileName,
                                                                    state_.familyFileOnDisk),
                           progress);
        }
    } catch (const WorkCancelled&) {
        // The user stopped the reading: nothing was written, the file is let go.
        return false;
    } catch (const StoreError& error) {
        services_.prompter.inform(this, error.message());
        return false;
    }
    const OpenFamily& family = *session_->family();
    if (family.migration().migrated) {
        services_.prompter.inform(this, schema_migration::notice(family.migration()));
    } else if (!family.migration().failure.isEmpty()) {
        services_.prompter.inform(this, family.migration().failure);
    }
    reportRepairOnOpening(family.repair());
    return true;
}

void MainWindow::reportRepairOnOpening(const OpenFamily::Repair& repair) {
    if (!repair.failure.isEmpty()) {
        services_.prompter.inform(this, repair.failure);
        return;
    }
    if (!repair.unresolvedMarkers.isEmpty()) {
        // Repairing some codes and not others could move a person into another family.
        services_.prompter.inform(
            this, QStringLiteral("以前の並び換えが途中で止まった跡がありますが、元に戻すと次の"
                                 "整理番号が他の人と重なるため、何も変更していません。"
                                 "確認してください。\r\n") +
                      repair.unresolvedMarkers.join(QStringLiteral("、")));
        return;
    }
    if (repair.markedCodesRepaired > 0) {
        services_.prompter.inform(this, QStringLiteral("以前の並び換えが途中で止まっていたため、%1 "
                                                       "人分の整理番号を元の形に直しました。")
                                            .arg(repair.markedCodesRepaired));
    }
}

bool MainWindow::start() {
    state_.photoFolder = data_folder::photoFolderPath(state_.dataFolder, state_.photoFolderName,
                                                      state_.familyFileOnDisk);
    state_.photoBrowseFolder = state_.photoFolder;
    state_.currentTree = kMainTree;
    trees_->dropEdits();
    state_.resetDetailsLayout();

    const QString familyName = state_.familyFileName.left(state_.familyFileName.size() - 4);
    std::optional<WorkProgressDialog> work(
        std::in_place, nullptr, QStringLiteral("家系図を開いています"),
        QStringLiteral("[ %1 ] のデーターを読み込んでいます。").arg(familyName), true);
    // The file is opened before the window appears, so a file that cannot be opened shows
    // only its message and never an empty window.
    if (!openFamilyFile(work->step())) {
        return false;
    }
    // The labels first: the label column is sized to them.
    trees_->setUpDetailsTables();
    applyTableSizes(scaledRowHeights(state_), detailsColumnWidths(state_));
    tableSizes_ = {detailsTableSize(state_, 0), detailsTableSize(state_, 1)};
    growTablesForText();
    for (int i = 0; i < 2; ++i) {
        markTableSaved(i);
    }
    registration_->setUpEntryTable();
    state_.familyName = familyName;
    state_.currentNodeText = state_.familyName;
    titleStrip_->setText(QStringLiteral("ケイフナ　　%1").arg(state_.familyName));
    // Two open families are told apart in the task bar.
    setWindowTitle(QStringLiteral("%1 — ケイフナ").arg(state_.familyName));
    createPhotoWindow();
    trees_->tree(0).sortChildrenByText(QString());
    trees_->printTree().sortChildrenByText(QString());
    work->beginStage(WorkProgressDialog::kBuildingTreeStage, false);
    trees_->buildMainTree(work->step());
    work.reset();
    fitToScreen();
    show();
    layoutControls();
    showBuiltMainTree();
    return true;
}

void MainWindow::showBuiltMainTree() {
    // The rebuild has opened the tree and highlighted the root (nobody is selected yet);
    // now that the view has its size, bring the root into view.
    treeViews_[0]->scrollTo(trees_->tree(0).indexOf(trees_->tree(0).firstKey()));
}

void MainWindow::treeRebuilt(int tree) {
    LineageTreeModel& model = trees_->tree(tree);
    if (model.nodeCount() == 0) {
        return;
    }
    // Every build shows the whole family open, with the open root's icon, whoever built it.
    treeViews_[static_cast<size_t>(tree)]->expandAll();
    trees_->nodeExpanded(tree, model.firstKey());
    followShownPerson(tree);
    // The reorder panel's command rebuilt the tree: its selection is the new one.
    beforeReorder_.reset();
}

void MainWindow::mainBranchesRebuilt(const QStringList& branches) {
    // As after a whole build: the new nodes open, the highlight on the shown person.
    for (const QString& branch : branches) {
        treeViews_[0]->expandRecursively(trees_->tree(0).indexOf(branch));
    }
    followShownPerson(0);
    beforeReorder_.reset();
}

void MainWindow::followShownPerson(int tree) {
    const LineageTreeModel& model = trees_->tree(tree);
    const QString shown = trees_->details(tree).text(grid_row::kCode, 1);
    showTreeNode(tree, !shown.isEmpty() && model.contains(shown) ? shown : model.firstKey());
    // The code box names the same person, also after a command moved or removed codes.
    if (!shown.isEmpty()) {
        codeBoxes_[static_cast<size_t>(tree)]->setText(shown);
    } else if (tree == state_.currentTree) {
        codeBoxes_[static_cast<size_t>(tree)]->setText(state_.currentCode);
    }
}

void MainWindow::reopenFamily() {
    if (returning_) {
        return; // the family is being let go anyway
    }
    for (int i = 0; i < 2; ++i) {
        markTableSaved(i);
    }
    trees_->dropEdits();
    // Reading again finishes a command the user already gave: it is not offered to stop.
    std::optional<WorkProgressDialog> work(
        std::in_place, this, QStringLiteral("家系図を読み直しています"),
        QStringLiteral("[ %1 ] のデーターを読み直しています。").arg(state_.familyName), false);
    if (!openFamilyFile(work->step(), true)) {
        work.reset();
        returnToMenu();
        return;
    }
    trees_->removeSubTree();
    trees_->clearDetails(0);
    state_.currentTree = kMainTree;
    state_.currentCode.clear();
    state_.currentNodeText = state_.familyName;
    work->beginStage(WorkProgressDialog::kBuildingTreeStage, false);
    trees_->buildMainTree(work->step());
    work.reset();
    showBuiltMainTree();
}

void MainWindow::returnToMenu() {
    // Under an open question the family stays: the question's command goes on with it.
    if (returning_ || services_.prompter.boxOpen()) {
        return;
    }
    closeFamilyFile();
    hide();
    Q_EMIT returnedToMenu();
}

void MainWindow::endProgram() {
    if (services_.prompter.boxOpen()) {
        return;
    }
    closeFamilyFile();
    hide();
    Q_EMIT programEndRequested();
}

void MainWindow::closeFamilyFile() {
    returning_ = true;
    // The windows let go of the rows first; the renumbering ends the undo history, as it is
    // not worth recording for a history that ends with the file.
    session_->close([this](OpenFamily& family) {
        try {
            WorkProgressDialog work(isVisible() ? this : nullptr,
                                    QStringLiteral("家系図を閉じています"),
                                    QStringLiteral("整理用の番号(ID)を付け直しています。"), false);
            family.renumberBeforeClosing(work.step());
        } catch (const StoreError& error) {
            // The numbers only order the rows for other tools; the family itself is intact.
            // What became of them is what the file holds, as the commit read it back.
            QString note;
            switch (error.effect()) {
            case StoreError::Effect::NotApplied:
                note = QStringLiteral("整理用の番号(ID)は前のままです。");
                break;
            case StoreError::Effect::Applied:
                note = QStringLiteral("ディスクが異常を知らせましたが、付け直した整理用の番号(ID)"
                                      "は家系図ファイルに保存されています。");
                break;
            case StoreError::Effect::Unknown:
                note = QStringLiteral("整理用の番号(ID)を付け直せたかどうかは確かめられません"
                                      "でした。家系図の内容は変わっていません。");
                break;
            }
            services_.prompter.inform(this, error.message() + QStringLiteral("\r\n") + note);
        }
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing by the window frame acts like the menu command; unsaved table edits are
    // offered for saving first, since closing would otherwise drop them. Not while a question
    // waits in front: it goes on with the family when answered.
    if (services_.prompter.boxOpen() && !returning_) {
        event->ignore();
        return;
    }
    if (trees_->editsPending() && !returning_) {
        if (!services_.prompter.ask(this,
                                    QStringLiteral("上書登録していない変更があります。\r\n"
                                                   "変更を捨てて初期メニューに戻りますか。"),
                                    QString(), Prompter::Default::No)) {
            event->ignore();
            return;
        }
        trees_->dropEdits();
    }
    event->accept();
    returnToMenu();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == splitter_ && splitterEvent(event)) {
        return true;
    }
    for (const auto& [title, panel] : std::as_const(draggable_)) {
        if (watched == title && panelDragEvent(panel, event)) {
            return true;
        }
    }
    if (watched == reorderPanel_ && event->type() == QEvent::Hide) {
        restoreSelectionAfterReorder();
    }
    return QWidget::eventFilter(watched, event);
}

namespace {
// The event as a mouse event when it is one; the filters also see paints, hovers and so on.
const QMouseEvent* asMouseEvent(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent*>(event);
    default:
        return nullptr;
    }
}
} // namespace

bool MainWindow::splitterEvent(QEvent* event) {
    const QMouseEvent* mouse = asMouseEvent(event);
    if (mouse == nullptr) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        splitterBar_->setGeometry(splitter_->x(), splitter_->y(), splitter_->width() / 2,
                                  std::max(1, splitter_->height() - toPixels(20)));
        splitterBar_->show();
        splitterBar_->raise();
        dragging_ = true;
        return true;
    case QEvent::MouseMove:
        if (dragging_) {
            const int left =
                splitterBarLeft(toTwips(splitter_->x()), toTwips(mouse->position().toPoint().x()),
                                toTwips(width()));
            splitterBar_->move(toPixels(left), splitterBar_->y());
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (dragging_) {
            // The strip stands right of the tree column, which starts at the tree's left.
            // Measured as if not scrolled, as the layout places the controls.
            splitterX_ = toTwips(splitterBar_->x() + scrolled_.x()) - kTreeLeft;
            splitterX_ = layoutControls(); // from now on the position as released
            splitterBar_->hide();
            dragging_ = false;
        }
        return true;
    default:
        return false;
    }
}

bool MainWindow::panelDragEvent(QWidget* panel, QEvent* event) {
    const QMouseEvent* mouse = asMouseEvent(event);
    if (mouse == nullptr) {
        return false;
    }
    const auto twips = [mouse] {
        const QPoint at = mouse->position().toPoint();
        return QPoint(toTwips(at.x()), toTwips(at.y()));
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        dragStart_ = twips();
        dragging_ = true;
        return true;
    case QEvent::MouseMove:
        if (dragging_) {
            const QPoint moved =
                draggedPanelPosition(QPoint(toTwips(panel->x()), toTwips(panel->y())), dragStart_,
                                     twips(), QSize(toTwips(width()), toTwips(height())));
            panel->move(toPixels(moved.x()), toPixels(moved.y()));
        }
        return true;
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        return true;
    default:
        return false;
    }
}

void MainWindow::treeNodeChosen(int tree, const QModelIndex& index, bool byKeyboard) {
    LineageTreeView* view = treeViews_[static_cast<size_t>(tree)];
    QLineEdit* codeBox = codeBoxes_[static_cast<size_t>(tree)];
    const QString key = trees_->tree(tree).keyAt(index);
    const Chosen before{state_.currentTree, state_.currentCode, state_.currentNodeText, tree,
                        codeBox->text()};
    switch (selection_->nodeClicked(treeSideOf(tree), key)) {
    case Selection::ClickOutcome::Refused:
        // Back on the selected person, and the box after the key press has finished.
        view->revertUserMove();
        if (byKeyboard) {
            QTimer::singleShot(0, this, [this] {
                services_.prompter.inform(this, Selection::kPendingEditsRefusal);
            });
        } else {
            services_.prompter.inform(this, Selection::kPendingEditsRefusal);
        }
        return;
    case Selection::ClickOutcome::Reorder:
        codeBox->setText(state_.currentCode);
        beforeReorder_ = before;
        reorder_->open(tree, key);
        return;
    case Selection::ClickOutcome::Selected:
        // Usually named already by the window following the shown person: a line box lays
        // its text out again even when it is the same.
        if (codeBox->text() != state_.currentCode) {
            codeBox->setText(state_.currentCode);
        }
        enableOnlyTable(tree);
        return;
    }
}

void MainWindow::restoreSelectionAfterReorder() {
    if (!beforeReorder_) {
        return;
    }
    // Cancelled: the right-clicked node was never shown, so the selection stays the person
    // the details table and the highlight show.
    const Chosen before = *std::exchange(beforeReorder_, std::nullopt);
    state_.currentTree = before.tree;
    state_.currentCode = before.code;
    state_.currentNodeText = before.nodeText;
    codeBoxes_[static_cast<size_t>(before.clickedTree)]->setText(before.codeBox);
}

void MainWindow::toggleCodeBoxes() {
    const bool show = codeBoxes_[0]->isHidden();
    for (QLineEdit* box : codeBoxes_) {
        box->setVisible(show);
    }
}

void MainWindow::setToolbarVisible(bool visible) {
    toolbar_->setVisible(visible);
    layoutControls();
}

void MainWindow::setTreesAndTablesEnabled(bool enabled) {
    for (size_t k = 0; k < 2; ++k) {
        treeViews_[k]->setEnabled(enabled);
        tables_[k]->setEnabled(enabled);
    }
}

void MainWindow::enableOnlyTable(int table) {
    for (int k = 0; k < 2; ++k) {
        tables_[static_cast<size_t>(k)]->setEnabled(k == table);
    }
}

void MainWindow::setSaveButtonsVisible(bool visible) {
    for (size_t k = 0; k < 2; ++k) {
        saveButtons_[k]->setVisible(visible);
        printButtons_[k]->setVisible(visible);
    }
}

void MainWindow::markTableChanged(int table) {
    QPushButton* button = saveButtons_[static_cast<size_t>(table)];
    QPalette red = button->palette();
    red.setColor(QPalette::Button, kChangedRed);
    red.setColor(QPalette::ButtonText, Qt::black); // a dark theme's light text is faint on red
    button->setPalette(red);
}

void MainWindow::markTableSaved(int table) {
    saveButtons_[static_cast<size_t>(table)]->setPalette(palette()); // the system button face
}

bool MainWindow::tableMarkedChanged(int table) const {
    return saveButtons_[static_cast<size_t>(table)]->palette().color(QPalette::Button) ==
           kChangedRed;
}

void MainWindow::setSelectedNodeText(const QString& text) {
    trees_->setSelectionLine(text);
}

void MainWindow::showTreeNode(int tree, const QString& key) {
    // A move by the program: the view reports only the user's moves, so nothing is selected
    // again here.
    LineageTreeView* view = treeViews_[static_cast<size_t>(tree)];
    const QModelIndex index = trees_->tree(tree).indexOf(key);
    if (index.isValid()) {
        view->setCurrentIndex(index);
        view->scrollTo(index);
        // The program selected this person (after an undo, say): the code box names him, as
        // after a click.
        if (tree == state_.currentTree && key == state_.currentCode) {
            codeBoxes_[static_cast<size_t>(tree)]->setText(key);
        }
    }
}

void MainWindow::focusSelectedTree() {
    LineageTreeView* view = treeViews_[state_.currentTree == 1 ? 1 : 0];
    if (view->isEnabled() && !view->isHidden()) {
        view->setFocus(Qt::OtherFocusReason);
    }
}

void MainWindow::openHelp(int page) {
    help_.openAtPage(page);
}

void MainWindow::applyViewScale(bool fullSize) {
    applyTableSizes(scaledRowHeights(state_), scaledColumnWidths(state_));
    tableSizes_ = {scaledDetailsTableSize(state_, 0, fullSize),
                   scaledDetailsTableSize(state_, 1, fullSize)};
    growTablesForText();
    for (int t = 0; t < 2; ++t) {
        PersonGridModel& table = trees_->details(t);
        for (int row = 0; row < PersonGridModel::kRows; ++row) {
            table.setBackground(row, 0, grid_colours::kHeaderOrange);
        }
        for (int row = 26; row <= 29; ++row) {
            for (int column = 1; column <= 3; ++column) {
                table.setForeground(row, column, QColor(192, 192, 192));
            }
        }
        markTableSaved(t);
    }
    layoutControls();
}

void MainWindow::setListViewStyle(int style) {
    listView_->setViewMode(style == 0 ? QListView::IconMode : QListView::ListMode);
    listView_->setIconSize(style == 0 ? QSize(32, 32) : QSize(16, 16));
}

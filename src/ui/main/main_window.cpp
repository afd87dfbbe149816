#include "ui/main/main_window.h"

#include "store/app_state.h"
#include "store/data_folder.h"
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"
#include "tree/family_trees.h"
#include "ui/main/main_layout.h"
#include "ui/shared/fonts.h"
#include "ui/shared/person_grid_view.h"
#include "ui/shared/prompter.h"
#include "ui/shared/twips.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>

namespace {
constexpr int kTitleHeight = 480;
constexpr int kTreeLeft = 60;
constexpr int kSaveButtonWidth = 1200;
constexpr int kSaveButtonHeight = 420;
constexpr int kCaptionWidth = 1000;
constexpr int kCaptionHeight = 300;
} // namespace

MainWindow::MainWindow(AppState& state, UiServices services, QWidget* parent)
    : QWidget(parent), state_(state), services_(services), trees_(new FamilyTrees(state, this)) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("ケイフナ"));
    setFont(gothicFont(10));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(toPixels(kDesignWidth), toPixels(kDesignHeight));
    setMinimumWidth(toPixels(kMinimumWidth));
    createControls();
}

MainWindow::~MainWindow() = default;

void MainWindow::createControls() {
    titleStrip_ = new QLabel(this);
    titleStrip_->setObjectName(QStringLiteral("Label_Title"));
    titleStrip_->setFont(minchoFont(14, true));
    titleStrip_->setStyleSheet(QStringLiteral(
        "background-color: rgb(250,240,215); color: rgb(90,50,10); padding-left: 8px;"));

    selectionLine_ = new QLineEdit(titleStrip_);
    selectionLine_->setObjectName(QStringLiteral("Text4_0"));
    selectionLine_->setReadOnly(true);
    selectionLine_->setFont(gothicFont(10));
    connect(trees_, &FamilyTrees::selectionLineChanged, selectionLine_, &QLineEdit::setText);

    splitter_ = new QLabel(this);
    splitter_->setObjectName(QStringLiteral("imgSplitter"));
    splitter_->setCursor(Qt::SizeHorCursor);

    const QStringList captions = {QStringLiteral("　主系統"), QStringLiteral("　従系統")};
    for (int i = 0; i < 2; ++i) {
        auto* view = new QTreeView(this);
        view->setObjectName(QStringLiteral("tvTreeView_%1").arg(i));
        view->setHeaderHidden(true);
        view->setUniformRowHeights(true);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setModel(&trees_->tree(i));
        view->viewport()->installEventFilter(this);
        connect(view, &QTreeView::clicked, this, [this, i] { trees_->treeClicked(i); });
        connect(view, &QTreeView::collapsed, this, [this, i](const QModelIndex& index) {
            trees_->nodeCollapsed(i, trees_->tree(i).keyAt(index));
        });
        connect(view, &QTreeView::expanded, this, [this, i](const QModelIndex& index) {
            trees_->nodeExpanded(i, trees_->tree(i).keyAt(index));
        });
        treeViews_[static_cast<size_t>(i)] = view;

        auto* caption = new QLabel(captions[i], this);
        caption->setObjectName(QStringLiteral("Text_Keitou_%1").arg(i));
        caption->setStyleSheet(QStringLiteral(
            "background-color: rgb(255,255,225); border: 1px solid rgb(160,160,160);"));
        treeCaptions_[static_cast<size_t>(i)] = caption;

        auto* table = new PersonGridView(this);
        table->setObjectName(QStringLiteral("MSFlexGrid1_%1").arg(i));
        table->setGridModel(&trees_->details(i));
        tables_[static_cast<size_t>(i)] = table;

        auto* save = new QPushButton(QStringLiteral("上書登録"), this);
        save->setObjectName(QStringLiteral("Command4_%1").arg(i));
        saveButtons_[static_cast<size_t>(i)] = save;
    }
}

void MainWindow::setUpDetailsTables() {
    const auto heights = scaledRowHeights(state_);
    const auto widths = detailsColumnWidths(state_);
    for (int i = 0; i < 2; ++i) {
        tables_[static_cast<size_t>(i)]->applySizes(heights, widths);
    }
    trees_->setUpDetailsTables();
    for (QPushButton* button : saveButtons_) {
        button->setPalette(palette()); // the system button face, not red
    }
}

void MainWindow::layoutControls() {
    MainLayoutInput in;
    in.x = splitterX_;
    in.windowWidth = toTwips(width());
    in.treeLeft = kTreeLeft;
    in.titleHeight = kTitleHeight;
    in.toolbarHeight = 0;
    in.toolbarVisible = false;
    in.table0 = detailsTableSize(state_, 0);
    in.table1 = detailsTableSize(state_, 1);
    in.table0Top = kTitleHeight;
    in.saveButton = QSize(kSaveButtonWidth, kSaveButtonHeight);
    in.captionWidth = kCaptionWidth;
    in.captionHeight = kCaptionHeight;
    const MainLayout layout = computeMainLayout(in);
    splitterX_ = layout.x;

    const auto place = [](QWidget* widget, const QRect& twips) {
        widget->setGeometry(twipRect(twips.x(), twips.y(), twips.width(), twips.height()));
    };
    titleStrip_->setGeometry(0, 0, width(), toPixels(kTitleHeight) - 2);
    selectionLine_->setGeometry(titleStrip_->width() / 3, 4, titleStrip_->width() * 2 / 3 - 8,
                                titleStrip_->height() - 8);
    place(treeViews_[0], layout.tree0);
    place(treeViews_[1], layout.tree1);
    place(splitter_, layout.splitter);
    place(tables_[0], layout.table0);
    place(tables_[1], layout.table1);
    place(saveButtons_[0], layout.saveButton0);
    place(saveButtons_[1], layout.saveButton1);
    place(treeCaptions_[0], layout.caption0);
    place(treeCaptions_[1], layout.caption1);
    for (QLabel* caption : treeCaptions_) {
        caption->raise();
    }
}

bool MainWindow::openFamilyFile() {
    const QString folder = data_folder::withSeparator(state_.dataFolder);
    const QString fileName = data_folder::resolveIgnoringCase(folder, state_.familyFileName)
                                 .value_or(state_.familyFileName);
    try {
        file_ = std::make_unique<FamilyFile>(FamilyFile::open(folder + fileName));
        records_ = std::make_unique<Records>(*file_);
        records_->openRecords(Records::kTableSource);
    } catch (const StoreError& error) {
        records_.reset();
        file_.reset();
        services_.prompter.inform(this, error.message());
        return false;
    }
    trees_->setRecords(records_.get());
    return true;
}

bool MainWindow::start() {
    state_.photoFolder =
        data_folder::withSeparator(state_.dataFolder) + state_.photoFolderName + QLatin1Char('/');
    state_.photoBrowseFolder = state_.photoFolder;
    state_.currentTree = 0;
    state_.mainTreeBuilt = 0;
    state_.subTreeBuilt = 0;
    state_.dataChanged = 0;
    state_.resetDetailsLayout();

    // The file is opened before the window appears, so a file that cannot be opened shows
    // only its message and never an empty window.
    if (!openFamilyFile()) {
        return false;
    }
    setUpDetailsTables();
    state_.familyName = state_.familyFileName.left(state_.familyFileName.size() - 4);
    state_.currentNodeText = state_.familyName;
    titleStrip_->setText(QStringLiteral("ケイフナ　　%1").arg(state_.familyName));
    trees_->tree(0).sortChildrenByText(QString());
    trees_->printTree().sortChildrenByText(QString());
    trees_->buildMainTree();
    show();
    layoutControls();
    showBuiltMainTree();
    return true;
}

void MainWindow::showBuiltMainTree() {
    QTreeView* view = treeViews_[0];
    LineageTreeModel& tree = trees_->tree(0);
    // The build selected every node as it went, which opened every branch.
    view->expandAll();
    trees_->nodeExpanded(0, lineage::kMainRootKey);
    const QModelIndex highlighted = tree.indexOf(tree.highlightedKey());
    if (highlighted.isValid()) {
        view->setCurrentIndex(highlighted);
        view->scrollTo(highlighted);
    }
}

void MainWindow::returnToMenu() {
    if (returning_) {
        return;
    }
    returning_ = true;
    trees_->setRecords(nullptr);
    records_.reset();
    file_.reset();
    hide();
    Q_EMIT returnedToMenu();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing by the window frame acts like the menu command.
    event->accept();
    returnToMenu();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutControls();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 2; ++i) {
            if (watched == treeViews_[static_cast<size_t>(i)]->viewport()) {
                const auto* mouse = static_cast<QMouseEvent*>(event);
                trees_->treeMouseDown(i, mouse->button() == Qt::RightButton ? 2 : 1);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "ui/details/print_controller.h"

#include "family/kinship.h"
#include "family/privacy_choices.h"
#include "tree/app_state.h"
#include "tree/family_trees.h"
#include "tree/print_privacy.h"
#include "ui/commands/workspace_surface.h"
#include "ui/details/table_print_panel.h"
#include "ui/details/tree_print_panel.h"
#include "ui/shared/desktop.h"
#include "ui/shared/privacy_choices_box.h"
#include "ui/shared/prompter.h"
#include "ui/shared/twips.h"
#include "ui/shared/work_progress_dialog.h"

#include <QDir>
#include <QFrame>
#include <QPrinter>
#include <algorithm>
#include <array>

const QColor PrintController::kBackdropGreen(128, 255, 128);

namespace {
constexpr int kBackdropWidth = 17010; // twips
constexpr int kBackdropHeight = 15270;
constexpr int kPrivacyGap = 12;    // pixels between the sheet and the privacy box
constexpr int kPrivacyWidth = 320; // pixels, enough for the choices' longest line

// The line a sheet carries when it protects anybody.
QString sheetNote(const family::PrivacyOptions& options, const print_privacy::Counts& counts) {
    return family::protectionSummary(options, counts.protectedPersons, counts.leftOut);
}
} // namespace

PrintController::PrintController(AppState& state, UiServices services, FamilyTrees& trees,
                                 WorkspaceSurface& surface, QWidget& window, QObject* parent)
    : QObject(parent), state_(state), services_(services), trees_(trees), surface_(surface),
      window_(window) {
    backdrop_ = new QFrame(&window_);
    backdrop_->setObjectName(QStringLiteral("Frame_PrintBack"));
    backdrop_->setAutoFillBackground(true);
    setBackdropColour(kBackdropGreen);
    backdrop_->hide();

    treePanel_ = new TreePrintPanel(&window_);
    treePanel_->hide();
    connect(treePanel_, &TreePrintPanel::printClicked, this, &PrintController::printTree);
    connect(treePanel_, &TreePrintPanel::backClicked, this, &PrintController::closeTreePrint);

    tablePanel_ = new TablePrintPanel(&window_);
    tablePanel_->hide();
    connect(tablePanel_, &TablePrintPanel::printClicked, this, &PrintController::printTable);
    connect(tablePanel_, &TablePrintPanel::backClicked, this, &PrintController::closeTablePrint);
    privacy_ = family::initialOptions(family::PrivacyOutput::Printing, privacySettings_);
    privacyBox_ = new PrivacyChoicesBox(privacySettings_, services_.prompter, &window_);
    privacyBox_->setOptions(privacy_);
    privacyBox_->setAutoFillBackground(true);
    privacyBox_->hide();
    connect(privacyBox_, &PrivacyChoicesBox::changed, this, &PrintController::privacyChanged);
}

void PrintController::showBackdrop() {
    // At least the whole window, so that nothing behind the panel can be clicked.
    backdrop_->setGeometry(0, 0, std::max(toPixels(kBackdropWidth), window_.width()),
                           std::max(toPixels(kBackdropHeight), window_.height()));
    backdrop_->show();
    backdrop_->raise();
}

void PrintController::setBackdropColour(const QColor& colour) {
    QPalette palette = backdrop_->palette();
    palette.setColor(QPalette::Window, colour);
    backdrop_->setPalette(palette);
}

void PrintController::openTreePrint() {
    surface_.setToolbarVisible(false);
    Q_EMIT treeCaptionsShown(false);
    showPrintTree();
    showBackdrop();
    treePanel_->move(0, 0);
    treePanel_->show();
    treePanel_->raise();
    showPrivacyBox(*treePanel_);
}

void PrintController::showPrintTree() {
    // A large family takes a moment to lay out for the paper; it cannot stop half-drawn.
    WorkProgressDialog work(surface_.dialogParent(), QStringLiteral("系図印刷"),
                            QStringLiteral("印刷する系図を作っています。"), false);
    trees_.buildPrintCopy(work.step());
    LineageTreeModel& printTree = trees_.printTree();
    QString note;
    if (privacy_.protectLiving && trees_.records() != nullptr) {
        // The open family's kinship, kept for the next sheet and the 続柄 tooltips; the tree's
        // every person is asked about, so everyone is linked at once.
        const Kinship& kinship = trees_.kinship().ofEveryone(*trees_.records());
        const family::PrivacyFilter filter(kinship, privacy_, QDate::currentDate());
        note = sheetNote(privacy_, print_privacy::protectTree(printTree, filter));
    }
    treePanel_->setSheetNote(note);
    privacyBox_->setNote(note);
    fitPrivacyBox();
    if (const QString top = printTree.text(printTree.firstKey()); !top.isEmpty()) {
        treePanel_->setTitle(top); // an empty top node keeps the title shown before
    }
    work.beginStage(QStringLiteral("印刷する系図を並べています。"), false);
    treePanel_->showTree(printTree, work.step());
}

void PrintController::fillTablePrint() {
    const PersonGridModel& table = trees_.details(printedTable_);
    tablePanel_->fill(table, state_.photoFolder);
    QString note;
    if (privacy_.protectLiving && trees_.records() != nullptr) {
        // The open family's kinship, kept for the next sheet and the 続柄 tooltips.
        const Kinship& kinship = trees_.kinship().of(*trees_.records());
        const family::PrivacyFilter filter(kinship, privacy_, QDate::currentDate());
        note = sheetNote(privacy_, tablePanel_->protect(table, filter));
    }
    tablePanel_->setSheetNote(note);
    privacyBox_->setNote(note);
    fitPrivacyBox();
}

void PrintController::fitPrivacyBox() {
    // Tall enough for its wrapped lines, the note included.
    privacyBox_->setFixedWidth(kPrivacyWidth);
    const int height = privacyBox_->heightForWidth(kPrivacyWidth);
    privacyBox_->setFixedHeight(height > 0 ? height : privacyBox_->sizeHint().height());
}

void PrintController::privacyChanged() {
    privacy_ = privacyBox_->options();
    // Not kept: the next session's sheets start protected, which is the safe side.
    family::rememberChoices(family::PrivacyOutput::Printing, privacy_, privacySettings_);
    if (treePanel_->isVisible()) {
        showPrintTree();
    } else if (tablePanel_->isVisible()) {
        fillTablePrint();
    }
}

void PrintController::showPrivacyBox(const QWidget& beside) {
    fitPrivacyBox();
    // Right of everything on the panel, its buttons included; inside a narrow window.
    const int besides = beside.childrenRect().right() + 1 + kPrivacyGap;
    const int right = window_.width() - privacyBox_->width();
    privacyBox_->move(std::max(0, std::min(besides, right)), kPrivacyGap);
    privacyBox_->show();
    privacyBox_->raise();
}

void PrintController::printTree() {
    treePanel_->setControlsVisible(false);
    setBackdropColour(Qt::white);
    printSheet(*treePanel_);
    // Printed or not, the panel stays open as it was, so the user can scroll and print again.
    setBackdropColour(kBackdropGreen);
    treePanel_->setControlsVisible(true);
}

void PrintController::closeTreePrint() {
    privacyBox_->hide();
    treePanel_->hide();
    backdrop_->hide();
    surface_.setToolbarVisible(true); // the trees move back under the toolbar
    Q_EMIT treeCaptionsShown(true);
}

void PrintController::openTablePrint(int table) {
    surface_.setToolbarVisible(false);
    showBackdrop();
    tablePanel_->move(0, 0);
    std::array<int, 11> rowHeights{};
    std::copy_n(state_.rowHeights.begin(), rowHeights.size(), rowHeights.begin());
    std::array<int, 11> columnWidths{};
    std::copy_n(state_.columnWidths.begin(), columnWidths.size(), columnWidths.begin());
    tablePanel_->setGridSizes(rowHeights, columnWidths);
    tablePanel_->show();
    tablePanel_->raise();
    printedTable_ = table;
    fillTablePrint();
    showPrivacyBox(*tablePanel_);
}

void PrintController::printTable() {
    tablePanel_->setButtonsVisible(false);
    setBackdropColour(Qt::white);
    printSheet(*tablePanel_);
    setBackdropColour(kBackdropGreen);
    tablePanel_->setButtonsVisible(true);
    closeTablePrint(); // the panel closes after printing, whether it printed or not
}

void PrintController::closeTablePrint() {
    privacyBox_->hide();
    tablePanel_->hide();
    backdrop_->hide();
    surface_.setToolbarVisible(true);
}

void PrintController::printSheet(const PrintSheet& sheet) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("ケイフナ"));
    // Printed to a file, the family names it (佐藤家.pdf) in the folder the user is in.
    if (!state_.familyName.isEmpty()) {
        printer.setOutputFileName(
            QDir::current().absoluteFilePath(state_.familyName + QStringLiteral(".pdf")));
    }
    if (!services_.desktop.choosePrinter(printer, &window_)) {
        return; // cancelled: nothing printed, nothing to tell
    }
    if (const auto problem = sheet_printer::print(printer, sheet)) {
        services_.prompter.inform(&window_, *problem);
    }
}

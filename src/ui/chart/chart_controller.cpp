/*
 * Shows the open family as a chart in a window of its own over the main window and writes or
 * prints that chart. The drawing starts from `root_` (whole family, one person's descendants or a
 * spouse's family) plus the toggles read from the window each time; `refresh` builds `layout_`
 * from the session's graph and hands it to the view, and the session's change signal reaches
 * `refresh` only while the window is visible. Saving and printing first pick a paper in a dialog,
 * then build a separate paper layout or branch sheets from the shown layout's options and write
 * them under a progress dialog. Save, print and `paperContent` all depend on `layout_`, which only
 * `refresh` sets and closing the session clears.
 */
#include "ui/chart/chart_controller.h"

#include "chart/chart_output.h"
#include "chart/chart_photos.h"
#include "chart/chart_privacy.h"
#include "family/privacy_settings.h"
#include "family/relationship.h"
#include "store/records.h"
#include "tree/app_state.h"
#include "tree/family_session.h"
#include "ui/chart/chart_paper_dialog.h"
#include "ui/chart/chart_view.h"
#include "ui/chart/chart_window.h"
#include "ui/shared/desktop.h"
#include "ui/shared/prompter.h"
#include "ui/shared/published_pdf.h"
#include "ui/shared/work_progress_dialog.h"

#include <QAction>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QPainter>
#include <QPrinter>
#include <QToolBar>

namespace {
// The title of every message box and progress dialog this controller opens.
const QString kCaption = QStringLiteral("家系図");

// Names the output file when the printer writes a PDF and the printer's name otherwise, so the
// message points to whichever one failed.
QString cannotPrint(const QPrinter& printer) {
    const QString where = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                                        : printer.printerName();
    return QStringLiteral("印刷できませんでした。\r\n「%1」の状態と設定を確認してください。")
        .arg(where);
}
} // namespace

// The window starts hidden and is a child of the main window; `style_` is one shared style that
// every layout built here is given.
ChartController::ChartController(AppState& state, UiServices services, FamilySession& session,
                                 QWidget& mainWindow, QObject* parent)
    : QObject(parent), state_(state), services_(services), session_(session),
      window_(new ChartWindow(&mainWindow)), style_(std::make_shared<ChartStyle>()) {
    window_->hide();
    ChartWindow& window = *window_;
    connect(&window, &ChartWindow::styleChanged, this, &ChartController::refresh);
    connect(&window, &ChartWindow::wholeFamilyRequested, this, [this] {
        root_ = ChartOptions{};
        refresh();
        window_->view().fitToView();
    });
    connect(&window, &ChartWindow::fromSelectedRequested, this, &ChartController::showFromSelected);
    connect(&window, &ChartWindow::saveRequested, this, &ChartController::save);
    connect(&window, &ChartWindow::printRequested, this, &ChartController::print);
    connect(&window.view(), &ChartView::personClicked, this, &ChartController::choose);
    connect(&window.view(), &ChartView::familyClicked, this, &ChartController::showFamily);
    connect(&session_, &FamilySession::changed, this, &ChartController::follow);
    // With `layout_` cleared, save and print return at once until a later refresh builds a new
    // layout, and the photos are read afresh the next time they are shown.
    connect(&session_, &FamilySession::closing, this, [this] {
        window_->close(); // nothing left to draw
        layout_.reset();
        photos_.reset();
    });
}

// The loop stops one short of the end, so the new action lands before whatever follows the last
// "print" action: for [open, print, export] it goes before export. When "print" is last or
// missing, `before` stays null and `insertAction` appends it.
QAction* ChartController::attach(QToolBar& toolbar) {
    auto* action = new QAction(chartIcon(), QStringLiteral("家系図"), &toolbar);
    action->setObjectName(QStringLiteral("Chart"));
    action->setToolTip(QStringLiteral("家系図を描いて表示・保存・印刷する"));
    action->setStatusTip(action->toolTip());
    QAction* before = nullptr;
    const QList<QAction*> actions = toolbar.actions();
    for (qsizetype i = 0; i + 1 < actions.size(); ++i) {
        if (actions[i]->objectName() == QStringLiteral("print")) {
            before = actions[i + 1];
        }
    }
    toolbar.insertAction(before, action);
    connect(action, &QAction::triggered, this, &ChartController::open);
    return action;
}

// Each opening starts from the whole family again, forgetting a person or family chosen earlier.
void ChartController::open() {
    if (session_.records() == nullptr) {
        return;
    }
    root_ = ChartOptions{};
    refresh();
    window_->setWindowTitle(QStringLiteral("家系図 — %1").arg(state_.familyName));
    window_->show();
    window_->raise();
    window_->activateWindow();
    window_->view().fitToView();
}

// The rows pointer is stored only to be compared with the session's records in `refresh`; the
// drawing is redone only when the window is visible and shows relationships.
void ChartController::setRelationBase(const Records* rows,
                                      std::optional<FamilyGraph::PersonId> person) {
    relationBaseRows_ = rows;
    relationBase_ = person;
    if (window_->isVisible() && window_->showRelationships()) {
        refresh();
    }
}

void ChartController::follow() {
    // A hidden window is laid out when opened.
    if (window_->isVisible()) {
        refresh();
    }
}

// Returns with `layout_` unchanged when no family is open. A root person or family that no longer
// exists in the graph resets `root_` itself, so later refreshes start from the whole family too.
void ChartController::refresh() {
    if (session_.records() == nullptr) {
        return;
    }
    const FamilyGraph& graph = session_.graph();
    ChartOptions options = root_;
    if ((options.root == ChartOptions::Root::Person && !graph.contains(options.person)) ||
        (options.root == ChartOptions::Root::SpouseFamily &&
         !graph.familyByKey(options.familyKey))) {
        options = root_ = ChartOptions{}; // the person or family is gone
    }
    options.flow = window_->flow();
    options.verticalNames = window_->verticalNames();
    options.siblingsRightToLeft = window_->siblingsRightToLeft();
    options.showDates = window_->showDates();
    options.calendar = window_->calendar();
    // When the session's records are not the rows the base was set for, the stored person is not
    // passed on.
    if (window_->showRelationships()) {
        // A family opened since has other persons under the same identities.
        options.relationsFrom = family::relationBase(
            graph, session_.records() == relationBaseRows_ ? relationBase_ : std::nullopt);
    }
    ChartContent content;
    std::optional<ChartPrivacy> privacy;
    // The privacy filter is built with today's date on each drawing and lives in `privacy` only
    // until this method returns, which covers the `build` call that reads `content.privacy`.
    if (window_->protectLiving()) {
        privacy.emplace(graph, QDate::currentDate(), PrivacySettings().yearsOfLife());
        content.privacy = &privacy->filter();
    }
    if (options.relationsFrom) {
        content.kinship = &session_.kinship().ofEveryone(*session_.records());
    }
    if (window_->showPhotos()) {
        // A new photo folder gets a new ChartPhotos; otherwise the existing one is rescanned,
        // keeping the photos it has already decoded.
        if (!photos_ || photos_->folder() != state_.photoFolder) {
            photos_ = std::make_shared<ChartPhotos>(state_.photoFolder);
        } else {
            photos_->rescan(); // photos registered since the last drawing
        }
        content.photos = photos_;
    }
    layout_ =
        std::make_shared<const ChartLayout>(ChartLayout::build(graph, options, style_, content));
    QString caption = QStringLiteral("家系全体");
    if (options.root == ChartOptions::Root::Person) {
        const auto row = graph.row(options.person);
        caption =
            QStringLiteral("%1 %2 とその子孫")
                .arg(row.text(Column::Surname).toString(), row.text(Column::GivenName).toString());
    } else if (options.root == ChartOptions::Root::SpouseFamily) {
        caption = QStringLiteral("配偶者の家族 (%1)").arg(options.familyKey);
    }
    caption = QStringLiteral("%1　%2 人").arg(caption).arg(layout_->boxes().size());
    if (options.relationsFrom) {
        const auto base = graph.row(*options.relationsFrom);
        caption += QStringLiteral("　続柄は %1 %2 から見て")
                       .arg(base.text(Column::Surname).toString(),
                            base.text(Column::GivenName).toString());
    }
    window_->setCaption(caption);
    window_->view().setChart(layout_);
    // Emitted after every completed layout, including those triggered by session changes.
    Q_EMIT shownAgain();
}

// A person missing from the graph means the clicked chart was drawn from older rows, so it is
// redrawn instead of selected.
void ChartController::choose(FamilyGraph::PersonId person) {
    if (session_.records() == nullptr) {
        return;
    }
    const FamilyGraph& graph = session_.graph();
    if (!graph.contains(person)) {
        refresh(); // the chart was older than the rows
        return;
    }
    const QString code = graph.code(person).toString();
    // Only a person whose code is non-empty and leads back to this same person can be selected in
    // the main window, since `personChosen` passes the code alone.
    if (code.isEmpty() || graph.byCode(code) != person) {
        services_.prompter.inform(window_,
                                  QStringLiteral("この人は整理番号がないか、ほかの人と重なって"
                                                 "いるため、メイン画面では選べません。"),
                                  kCaption);
        return;
    }
    window_->view().setSelected(person);
    Q_EMIT personChosen(code);
}

// `family` is an index into the shown layout's family list; out-of-range indices are ignored, and
// the family's key becomes the new root.
void ChartController::showFamily(int family) {
    if (!layout_ || family < 0 || family >= static_cast<int>(layout_->families().size())) {
        return;
    }
    root_ = ChartOptions{};
    root_.root = ChartOptions::Root::SpouseFamily;
    root_.familyKey = layout_->families()[family].key;
    refresh();
    window_->view().fitToView();
}

// Uses the person selected in the main window (`state_.currentCode`); an empty or unknown code
// only tells the user to select someone first.
void ChartController::showFromSelected() {
    if (session_.records() == nullptr) {
        return;
    }
    const auto person = session_.graph().byCode(state_.currentCode);
    if (state_.currentCode.isEmpty() || !person) {
        services_.prompter.inform(
            window_, QStringLiteral("メイン画面の家系図で人を選んでから、もう一度押してください。"),
            kCaption);
        return;
    }
    root_ = ChartOptions{};
    root_.root = ChartOptions::Root::Person;
    root_.person = *person;
    refresh();
    window_->view().fitToView();
}

// The dialog deletes itself when closed and suggests "<family>_家系図.pdf".
void ChartController::save() {
    if (!layout_) {
        return;
    }
    auto* dialog = new QFileDialog(window_, QStringLiteral("家系図の保存"));
    dialog->setObjectName(QStringLiteral("ChartSaveDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters({QStringLiteral("PDF (*.pdf)"), QStringLiteral("SVG (*.svg)"),
                            QStringLiteral("PNG (*.png)")});
    dialog->selectFile(QStringLiteral("%1_家系図.pdf").arg(state_.familyName));
    connect(dialog, &QFileDialog::fileSelected, this, [this, dialog](const QString& chosen) {
        QString path = chosen;
        if (!chart_output::formatOf(path)) {
            // The name without an extension takes the one of the chosen filter.
            const QString filter = dialog->selectedNameFilter();
            // For the filter "PDF (*.pdf)" the text after '*' is ".pdf)", and `chopped(1)` drops
            // the ")" to give ".pdf".
            path += filter.mid(filter.indexOf(QLatin1Char('*')) + 1).chopped(1);
        }
        choosePaperAndWrite(path);
    });
    dialog->open();
}

// PNG and SVG are written without a paper, in the window's flow; only a PDF asks for paper,
// starting from the previous save's choice, which is then remembered.
void ChartController::choosePaperAndWrite(const QString& path) {
    if (chart_output::formatOf(path) != chart_output::Format::Pdf) {
        writeTo(path, std::nullopt, window_->flow()); // a picture of the whole chart
        return;
    }
    ChartPaperDialog* dialog = askPaper(false, savePaper_);
    connect(dialog, &QDialog::accepted, this, [this, dialog, path] {
        savePaper_ = dialog->paper();
        writeTo(path, savePaper_, dialog->flow());
    });
    dialog->open();
}

// The two callbacks let the dialog build a paper layout or branch sheets for whatever flow it is
// showing.
ChartPaperDialog* ChartController::askPaper(bool forPrinting,
                                            const std::optional<ChartPaper>& chosen) {
    auto* dialog = new ChartPaperDialog(
        [this](ChartOptions::Flow flow) { return paperLayout(flow); },
        [this](const ChartPaper& paper, ChartOptions::Flow flow) {
            return branchSheets(paper, flow);
        },
        forPrinting ? ChartPaperDialog::Purpose::Print : ChartPaperDialog::Purpose::Save, chosen,
        window_->flow(), window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

// Needs a non-null `layout_`. The filter is placed in the caller's `privacy` because
// `content.privacy` points into it; photos and kinship are included only when the shown layout
// used them.
ChartContent ChartController::paperContent(std::optional<ChartPrivacy>& privacy) const {
    ChartContent content;
    if (window_->protectLiving()) {
        privacy.emplace(session_.graph(), QDate::currentDate(), PrivacySettings().yearsOfLife());
        content.privacy = &privacy->filter();
    }
    content.photos = layout_->photos() != nullptr ? photos_ : nullptr;
    if (layout_->options().relationsFrom) {
        // The open family's, which the 続柄 tooltips share: no sheet builds its own.
        content.kinship = &session_.kinship().ofEveryone(*session_.records());
    }
    return content;
}

// With no family open the shown layout is returned as it stands.
std::shared_ptr<const ChartLayout> ChartController::paperLayout(ChartOptions::Flow flow) const {
    if (session_.records() == nullptr) {
        return layout_;
    }
    // The window's references to spouses' families number its own list, which no paper holds.
    ChartOptions options = layout_->options();
    options.familyMarks = false;
    options.flow = flow;
    std::optional<ChartPrivacy> privacy;
    const ChartContent content = paperContent(privacy);
    return std::make_shared<const ChartLayout>(
        ChartLayout::build(session_.graph(), options, style_, content));
}

// Returns null when no family is open; both `writeTo` and `printOn` check for that.
std::shared_ptr<const BranchSheets> ChartController::branchSheets(const ChartPaper& paper,
                                                                  ChartOptions::Flow flow) const {
    if (session_.records() == nullptr) {
        return nullptr;
    }
    std::optional<ChartPrivacy> privacy;
    const ChartContent content = paperContent(privacy);
    ChartOptions options = layout_->options();
    options.flow = flow;
    return std::make_shared<const BranchSheets>(
        BranchSheets::build(session_.graph(), options, style_, content, paper));
}

void ChartController::writeTo(const QString& path, const std::optional<ChartPaper>& paper,
                              ChartOptions::Flow flow) {
    if (!layout_) {
        return;
    }
    // A large chart with photos takes a while: each photo is decoded as it is drawn.
    std::optional<QString> error;
    {
        WorkProgressDialog progress(window_, kCaption, QStringLiteral("家系図を書き出しています。"),
                                    false);
        if (paper && paper->split == ChartPaper::Split::Branches) {
            if (const auto sheets = branchSheets(*paper, flow)) {
                error = chart_output::writeBranches(*sheets, path, progress.step());
            }
        } else {
            error = chart_output::write(*paperLayout(flow), path, paper, progress.step());
        }
    }
    if (error) {
        services_.prompter.inform(window_, *error, kCaption);
    }
}

void ChartController::print() {
    if (!layout_) {
        return;
    }
    ChartPaperDialog* dialog = askPaper(true, printPaper_);
    // The paper chosen here becomes the starting choice of the next print.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        printPaper_ = *dialog->paper();
        printOn(printPaper_, dialog->flow());
    });
    dialog->open();
}

void ChartController::printOn(const ChartPaper& chosen, ChartOptions::Flow flow) {
    if (!layout_) {
        return;
    }
    // Full-page mode with the chosen size and orientation is set before the printer dialog, so
    // that dialog starts from them.
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(chosen.size));
    printer.setPageOrientation(chosen.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Printed to a file, the family names it (佐藤家.pdf), as the other printouts do, rather
    // than the dialog's own "print.pdf".
    if (!state_.familyName.isEmpty()) {
        printer.setDocName(state_.familyName);
        printer.setOutputFileName(
            QDir::current().absoluteFilePath(state_.familyName + QStringLiteral(".pdf")));
    }
    // A cancelled printer dialog ends printing silently.
    if (!services_.desktop.choosePrinter(printer, window_)) {
        return;
    }
    if (!printer.isValid()) {
        services_.prompter.inform(window_, cannotPrint(printer), kCaption);
        return;
    }
    // The printer dialog may have changed the paper; the way to fit stays as chosen.
    const QPageLayout page = printer.pageLayout();
    ChartPaper paper = chosen;
    paper.size = page.pageSize().id();
    paper.landscape = page.orientation() == QPageLayout::Landscape;
    const bool byBranch = paper.split == ChartPaper::Split::Branches;
    // The layout or sheets are built before the painter begins, from the paper as the printer
    // dialog left it.
    const std::shared_ptr<const BranchSheets> sheets =
        byBranch ? branchSheets(paper, flow) : nullptr;
    const std::shared_ptr<const ChartLayout> layout = byBranch ? nullptr : paperLayout(flow);
    if (byBranch && !sheets) {
        return;
    }
    bool printed = false;
    {
        // `printed` becomes true only when painting ended, the printer reports no error and
        // `pdf.publish()` succeeds; a failed `ready()` or `begin()` leaves it false and shows the
        // message.
        PublishedPdf pdf(printer);
        QPainter painter;
        if (pdf.ready() && painter.begin(&printer)) {
            bool ended = false;
            {
                WorkProgressDialog progress(window_, kCaption,
                                            QStringLiteral("家系図を印刷しています。"), false);
                if (sheets) {
                    chart_output::paintBranchSheets(painter, printer, *sheets, progress.step());
                } else {
                    chart_output::paintSheets(painter, printer, *layout,
                                              chart_output::planSheets(*layout, paper),
                                              progress.step());
                }
                // Ending the painter inside the progress scope keeps the progress dialog open
                // while the last page is finished.
                ended = painter.end();
            }
            printed = ended && printer.printerState() != QPrinter::Error;
            // Only output printed to a PDF file is passed to `mendPdfText`, with the same sheets
            // or layout that were painted.
            if (printed && printer.outputFormat() == QPrinter::PdfFormat) {
                if (sheets) {
                    chart_output::mendPdfText(printer.outputFileName(), *sheets);
                } else {
                    chart_output::mendPdfText(printer.outputFileName(), *layout);
                }
            }
            printed = printed && pdf.publish();
        }
    }
    if (!printed) {
        services_.prompter.inform(window_, cannotPrint(printer), kCaption);
    }
}

/*
 * Drives the chart window from the main window's toolbar, on a family of 佐藤 一郎 and his wife 梅子,
 * his brother 二郎, and 一郎's two children, one with a photo file. The tests cover selection and
 * panning with the mouse, following a deletion, saving as SVG and PDF and printing on a chosen
 * paper, sheets split by branch in both flows, photos and protection of the living, the calendar,
 * relationships, and a large family's zoomed-out overview. PDFs are read back through the pdfinfo
 * and pdftotext tools, so both must be on the path. Every test finds the chart window again by
 * object name after opening it through the toolbar.
 */
#include "chart/chart_output.h"
#include "chart/chart_overview.h"
#include "chart/chart_photos.h"
#include "family/privacy_choices.h"
#include "family/privacy_settings.h"
#include "store/lineage_codes.h"
#include "support/camera_photo.h"
#include "support/dark_palette.h"
#include "support/qt_printers.h"
#include "support/screenshot.h"
#include "ui/chart/chart_paper_dialog.h"
#include "ui/chart/chart_view.h"
#include "ui/chart/chart_window.h"
#include "window_harness.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

// Sends QSettings to a temporary folder, so choices such as the calendar, or showing the living,
// begin unset in each test and can be read back from there.
class ChartWindowFlow : public WindowHarness {
protected:
    // The settings path has to be redirected before openFamily, so the windows it creates read
    // nothing from the user's own settings.
    void SetUp() override {
        // Each test starts from no choices made, and the user's own are neither read nor changed.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "佐藤", "一郎", q("KA0101"), q("梅子"));
            insertPerson(file, "KA0101", "田中", "梅子", q("A0101"), q("一郎"));
            insertPerson(file, "A0102", "佐藤", "二郎");
            // 𠮷 lies outside the Basic Multilingual Plane, so this given name holds a surrogate
            // pair in its QString.
            insertPerson(file, "A010101", "佐藤", "𠮷男");
            insertPerson(file, "A010102", "佐藤", "ゆうこ");
            // 一郎 died; 𠮷男 has nothing to say he did, and a photo as a phone takes it.
            const auto set = [&file](const char* code, Column column, const char* value) {
                // A column name cannot be a bound parameter, so it is formatted into the SQL; only
                // the value and the code are bound.
                file.execute(q("UPDATE \"登録\" SET \"%1\" = ? WHERE \"当事者\" = ?")
                                 .arg(columnName(column)),
                             {q(value), q(code)});
            };
            set("A0101", Column::Birth, "1901/2/3");
            set("A0101", Column::Death, "1970/1/1");
            set("A010101", Column::Birth, "1990/4/5");
            set("A010101", Column::PhotoFile, "yoshio.JPG");
        });
    }
    // Null until the Chart action has opened the window, which is found by its object name under
    // the main window.
    ChartWindow* chartWindow() { return window->findChild<ChartWindow*>(q("ChartWindow")); }
    // Dereferences chartWindow() without a check, so it may only be called after openChart().
    ChartView* view() { return chartWindow()->findChild<ChartView*>(q("ChartView")); }
    // A failed ASSERT here returns only from this helper, and the test goes on with a failure
    // recorded.
    void trigger(const char* name) {
        auto* action = chartWindow()->findChild<QAction*>(q(name));
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }
    // Matches the whole label, surname and given name with one space between, as "佐藤 二郎"; null
    // when no box has it, which the deletion test relies on.
    const ChartLayout::Box* box(const char* name) {
        for (const ChartLayout::Box& box : view()->chart()->boxes()) {
            if (box.name == q(name)) {
                return &box;
            }
        }
        return nullptr;
    }
    // Maps the box's centre from chart coordinates into viewport pixels; a missing box records a
    // failure and yields (0, 0) rather than dereferencing null.
    QPoint pointOf(const char* name) {
        const ChartLayout::Box* found = box(name);
        EXPECT_NE(found, nullptr) << name;
        return found ? view()->viewportPointOf(found->rect.center()).toPoint() : QPoint();
    }
    // Every chart test starts here; the three asserts stop the test before any helper can
    // dereference a missing window, view or layout.
    void openChart() {
        pressToolbar("Chart");
        ASSERT_NE(chartWindow(), nullptr);
        ASSERT_TRUE(chartWindow()->isVisible());
        ASSERT_NE(view()->chart(), nullptr);
    }

    // Must outlive every QSettings use in the test, because the redirected path points into it.
    QTemporaryDir settingsDir;
};

TEST_F(ChartWindowFlow, ToolbarOpensTheChartRightAfterTreePrint) {
    auto* toolbar = find<QToolBar>(q("tbToolBar"));
    const QList<QAction*> actions = toolbar->actions();
    // The index of the action with that object name, or the list's size when none has it, so a
    // missing action fails the comparisons below rather than crashing.
    const auto at = [&actions](const char* name) {
        return std::find_if(actions.begin(), actions.end(),
                            [name](QAction* a) { return a->objectName() == q(name); }) -
               actions.begin();
    };
    EXPECT_EQ(at("Chart"), at("print") + 1);
    EXPECT_EQ(actions[at("Chart")]->text(), q("家系図"));
    EXPECT_FALSE(actions[at("Chart")]->icon().isNull());
    EXPECT_FALSE(actions[at("Chart")]->toolTip().isEmpty());

    openChart();
    // Five persons are entered for this family, yet the layout holds six boxes.
    EXPECT_EQ(view()->chart()->boxes().size(), 6U);
    saveScreenshot(chartWindow(), q("chart_window_small"));
    // Vertical names are on by default, since a single trigger turns them off.
    trigger("VerticalNames");
    EXPECT_FALSE(view()->chart()->options().verticalNames);
    saveScreenshot(chartWindow(), q("chart_window_horizontal"));
}

TEST_F(ChartWindowFlow, ClickingAPersonSelectsThemButDraggingPans) {
    openChart();
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, pointOf("佐藤 二郎"));
    EXPECT_EQ(state.currentCode, q("A0102"));
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, pointOf("佐藤 𠮷男"));
    EXPECT_EQ(state.currentCode, q("A010101"));

    // Zoomed in, a drag that starts on a box moves the chart and selects nobody.
    chartWindow()->resize(500, 400);
    QCoreApplication::processEvents();
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(view(), Qt::Key_Plus);
    }
    EXPECT_GT(view()->zoom(), 2.5 * ChartView::kFullSize);
    view()->centreOn(box("佐藤 二郎")->person);
    const int scrolled = view()->horizontalScrollBar()->value();
    // At least 60 px of scroll must remain to the right, or the scroll bar's maximum would clamp
    // the drag checked below.
    ASSERT_GT(view()->horizontalScrollBar()->maximum(), scrolled + 60);
    const QPoint start = pointOf("佐藤 二郎");
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, start);
    // The move event lists the left button as held, so the view treats it as a drag from the press
    // at start.
    QMouseEvent move(QEvent::MouseMove, QPointF(start - QPoint(60, 0)),
                     view()->viewport()->mapToGlobal(QPointF(start - QPoint(60, 0))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view()->viewport(), &move);
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, start - QPoint(60, 0));
    // A drag of 60 px to the left scrolls 60 px to the right: the chart follows the pointer one
    // pixel for one.
    EXPECT_EQ(view()->horizontalScrollBar()->value(), scrolled + 60);
    // The drag began on 二郎's box but selects nobody, so the selection stays on 𠮷男 from the earlier
    // click.
    EXPECT_EQ(state.currentCode, q("A010101"));

    // The 0 key brings the zoom back to at most 2.5 times the printed size.
    QTest::keyClick(view(), Qt::Key_0);
    EXPECT_LE(view()->zoom(), 2.5 * ChartView::kFullSize);
}

TEST_F(ChartWindowFlow, FollowsEditsOfTheOpenFamily) {
    openChart();
    ASSERT_NE(box("佐藤 二郎"), nullptr);
    clickNode(0, "A0102");
    // The queued yes answers the deletion's confirmation; processEvents then lets the chart
    // rebuild before its boxes are checked.
    prompter.queueAnswer(true);
    pressToolbar("Dele");
    QCoreApplication::processEvents();
    EXPECT_EQ(box("佐藤 二郎"), nullptr);
    EXPECT_NE(box("佐藤 一郎"), nullptr);
}

// The pages of a PDF and the size of its first, in points, as pdfinfo tells them.
std::pair<int, QString> pdfPages(const QString& pdf) {
    QProcess process;
    process.start(q("pdfinfo"), {pdf});
    process.waitForFinished(60000);
    const QString info = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpression pages(q("Pages:\\s+(\\d+)"));
    // The capture stops after the second number, leaving out any unit or paper name pdfinfo adds
    // after it.
    const QRegularExpression size(q("Page size:\\s+([\\d.]+ x [\\d.]+)"));
    return {pages.match(info).captured(1).toInt(), size.match(info).captured(1)};
}

// The paper dialog appears only after the file dialog's accept has been handled, so pending events
// run first; null means no paper was asked for.
ChartPaperDialog* paperDialog(QWidget* window) {
    QCoreApplication::processEvents();
    return window->findChild<ChartPaperDialog*>(q("ChartPaperDialog"));
}

TEST_F(ChartWindowFlow, SavesAndPrintsTheChartOnTheChosenPaper) {
    openChart();
    // The path has no suffix: the chosen filter adds it, so "chart" is saved as chart.svg.
    const auto saveAs = [this](const char* filter, const QString& path) {
        trigger("SaveChart");
        auto* dialog = chartWindow()->findChild<QFileDialog*>(q("ChartSaveDialog"));
        ASSERT_NE(dialog, nullptr);
        dialog->selectNameFilter(q(filter));
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    };
    // A picture asks for no paper.
    saveAs("SVG (*.svg)", family.folder() + q("chart"));
    EXPECT_GT(QFileInfo(family.folder() + q("chart.svg")).size(), 0);
    EXPECT_EQ(paperDialog(chartWindow()), nullptr);

    // A PDF asks: one page of the chart's size, or sheets of a paper.
    saveAs("PDF (*.pdf)", family.folder() + q("one"));
    ChartPaperDialog* paper = paperDialog(chartWindow());
    ASSERT_NE(paper, nullptr);
    // No paper means a single page the size of the chart, which is where the dialog starts.
    EXPECT_EQ(paper->paper(), std::nullopt);
    saveScreenshot(paper, q("chart_paper_dialog_save"));
    paper->accept();
    EXPECT_EQ(pdfPages(family.folder() + q("one.pdf")).first, 1);

    saveAs("PDF (*.pdf)", family.folder() + q("sheets"));
    paper = paperDialog(chartWindow());
    ASSERT_NE(paper, nullptr);
    auto* size = paper->findChild<QComboBox*>(q("PaperSize"));
    size->setCurrentIndex(size->findText(q("A6")));
    paper->findChild<QRadioButton*>(q("Landscape"))->click();
    paper->findChild<QRadioButton*>(q("FitSheetsWide"))->click();
    paper->findChild<QSpinBox*>(q("SheetsWide"))->setValue(3);
    ASSERT_TRUE(paper->paper().has_value());
    // The sheets are planned by the same function, on the paper the dialog returns, so the
    // expected counts follow the layout rather than fixed numbers.
    const TilePlan plan = chart_output::planSheets(*view()->chart(), *paper->paper());
    // Fitting three sheets wide would enlarge more than four times: two are enough.
    EXPECT_EQ(plan.columns(), 2);
    const QString summary = paper->findChild<QLabel*>(q("PaperSummary"))->text();
    EXPECT_TRUE(summary.contains(QStringLiteral("%1 行 × 2 列").arg(plan.rows())))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("%1 枚").arg(plan.printedCount())))
        << summary.toStdString();
    saveScreenshot(paper, q("chart_paper_dialog_sheets"));
    paper->accept();
    // The sheets that hold boxes, the index and the names, A6 landscape in points.
    const auto [pages, pageSize] = pdfPages(family.folder() + q("sheets.pdf"));
    // Two pages beyond the printed sheets: the index and the names.
    EXPECT_EQ(pages, plan.printedCount() + 2);
    EXPECT_EQ(pageSize, q("420 x 297")) << pageSize.toStdString();

    // Printing asks for the paper first, then the printer; the paper chosen reaches it.
    desktop.pdfPath = family.folder() + q("printed.pdf");
    trigger("PrintChart");
    paper = paperDialog(chartWindow());
    ASSERT_NE(paper, nullptr);
    // Printing offers no "分けない" entry, so a printed chart never gets a page of its own size.
    EXPECT_EQ(
        paper->findChild<QComboBox*>(q("PaperSize"))->findText(q("分けない"), Qt::MatchContains),
        -1);
    size = paper->findChild<QComboBox*>(q("PaperSize"));
    size->setCurrentIndex(size->findText(q("B5（JIS）")));
    paper->findChild<QRadioButton*>(q("FixedScale"))->click();
    paper->findChild<QSpinBox*>(q("ScalePercent"))->setValue(100);
    // Accepting opens the printer dialog, whose PDF output the test desktop writes to
    // desktop.pdfPath.
    paper->accept();
    EXPECT_EQ(desktop.printerDialogs, 1);
    // The file name proposed for the print is taken from the family's name.
    EXPECT_EQ(QFileInfo(desktop.proposedPdf).fileName(), q("SATO.pdf")); // the family's name
    const auto [printedPages, printedSize] = pdfPages(desktop.pdfPath);
    EXPECT_GE(printedPages, 1);
    EXPECT_EQ(printedSize, q("516 x 729")) << printedSize.toStdString();
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(q(" ")).toStdString();
}

TEST_F(ChartWindowFlow, SavesSheetsByBranchChosenAndPreviewedInThePaperDialog) {
    openChart();
    trigger("SaveChart");
    auto* files = chartWindow()->findChild<QFileDialog*>(q("ChartSaveDialog"));
    ASSERT_NE(files, nullptr);
    files->selectNameFilter(q("PDF (*.pdf)"));
    files->selectFile(family.folder() + q("branches"));
    QMetaObject::invokeMethod(files, "accept");
    ChartPaperDialog* paper = paperDialog(chartWindow());
    ASSERT_NE(paper, nullptr);
    auto* size = paper->findChild<QComboBox*>(q("PaperSize"));
    size->setCurrentIndex(size->findText(q("A4")));
    // Splitting by branch turns the choice of paper into sheets of a set number of generations
    // each.
    paper->findChild<QRadioButton*>(q("SplitByBranch"))->click();
    // Two generations a part: 一郎 and his children go in a part of their own, which fits on
    // the sheet under the first.
    paper->findChild<QSpinBox*>(q("GenerationsPerSheet"))->setValue(2);
    ASSERT_TRUE(paper->paper().has_value());
    EXPECT_EQ(paper->paper()->split, ChartPaper::Split::Branches);
    EXPECT_EQ(paper->paper()->generationsPerSheet, 2);
    const QString summary = paper->findChild<QLabel*>(q("PaperSummary"))->text();
    EXPECT_TRUE(summary.contains(q("枝ごとに 1 枚"))) << summary.toStdString();
    const QLabel* preview = paper->findChild<QLabel*>(q("SheetPreview"));
    ASSERT_NE(preview, nullptr);
    EXPECT_FALSE(preview->pixmap().isNull());
    saveScreenshot(paper, q("chart_paper_dialog_branches"));
    paper->accept();
    // The contents, the sheet and the names, on A4 portrait in points.
    const auto [pages, pageSize] = pdfPages(family.folder() + q("branches.pdf"));
    // Three pages: contents, one sheet, and the names.
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(pageSize, q("595 x 842")) << pageSize.toStdString();
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(q(" ")).toStdString();
}

// The words pdftotext finds on `page` (from 1) of `pdf`, each with its box in points.
std::vector<std::pair<QString, QRectF>> pdfWords(const QString& pdf, int page) {
    QProcess process;
    process.start(q("pdftotext"), {q("-bbox"), q("-f"), QString::number(page), q("-l"),
                                   QString::number(page), pdf, q("-")});
    process.waitForFinished(60000);
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression word(q("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                                           "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<std::pair<QString, QRectF>> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        words.emplace_back(
            match.captured(5),
            QRectF(QPointF(match.captured(1).toDouble(), match.captured(2).toDouble()),
                   QPointF(match.captured(3).toDouble(), match.captured(4).toDouble())));
    }
    return words;
}

// Joins the words with no spaces between them, so a heading that pdftotext splits at a space, such
// as 佐藤 一郎の家系, is matched as 佐藤一郎の家系.
QString pdfText(const QString& pdf, int page) {
    QString text;
    for (const auto& [word, rect] : pdfWords(pdf, page)) {
        text += word;
    }
    return text;
}

// Printing by branch through the paper dialog and the printer, as a 縦系図 and as a 横系図
// chosen in the dialog, which starts from what the window shows and leaves the window as it
// is: the contents, one sheet with the top persons' part and under it 一郎's branch continued
// from it, and the names.
TEST_F(ChartWindowFlow, PrintsSheetsByBranchDownOrLeftward) {
    openChart();
    // Each case sets the window's flow and the flow chosen for printing, so each of the three
    // combinations the cases list is printed once.
    const struct {
        const char* name;
        bool windowLeftward;
        bool printLeftward;
    } cases[] = {
        {"縦系図", false, false},
        {"横系図 chosen in the dialog", false, true},
        {"縦系図 chosen while the window shows a 横系図", true, false},
    };
    int printed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* windowLeftward = chartWindow()->findChild<QAction*>(q("LeftwardChart"));
        // LeftwardChart is a toggle whose state carries over from the case before, so it is
        // triggered only when it differs from the case.
        if (windowLeftward->isChecked() != c.windowLeftward) {
            windowLeftward->trigger();
        }
        // A new file for each case, so each check reads only that case's print.
        const QString pdf = family.folder() + QStringLiteral("printed%1.pdf").arg(++printed);
        desktop.pdfPath = pdf;
        trigger("PrintChart");
        ChartPaperDialog* paper = paperDialog(chartWindow());
        ASSERT_NE(paper, nullptr);
        auto* leftward = paper->findChild<QRadioButton*>(q("PaperLeftward"));
        auto* down = paper->findChild<QRadioButton*>(q("PaperDownward"));
        ASSERT_NE(leftward, nullptr);
        ASSERT_NE(down, nullptr);
        // The dialog begins at the window's flow, before the case picks its own.
        EXPECT_EQ(leftward->isChecked(), c.windowLeftward);
        (c.printLeftward ? leftward : down)->click();
        EXPECT_EQ(paper->flow() == ChartOptions::Flow::Leftward, c.printLeftward);
        auto* size = paper->findChild<QComboBox*>(q("PaperSize"));
        size->setCurrentIndex(size->findText(q("A4")));
        paper->findChild<QRadioButton*>(q("SplitByBranch"))->click();
        paper->findChild<QSpinBox*>(q("GenerationsPerSheet"))->setValue(2);
        const QString summary = paper->findChild<QLabel*>(q("PaperSummary"))->text();
        EXPECT_TRUE(summary.contains(q("枝ごとに 1 枚"))) << summary.toStdString();
        saveScreenshot(paper, c.printLeftward ? q("chart_print_by_branch_leftward")
                                              : q("chart_print_by_branch"));
        paper->accept();
        // The dialog goes once closed; the next print asks with a new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Choosing a flow for the print leaves the window's own flow as the case set it.
        EXPECT_EQ(view()->chart()->options().flow == ChartOptions::Flow::Leftward,
                  c.windowLeftward);
        const auto [pages, pageSize] = pdfPages(pdf);
        ASSERT_EQ(pages, 3);
        EXPECT_EQ(pageSize, q("595 x 842")) << pageSize.toStdString();
        EXPECT_TRUE(pdfText(pdf, 1).contains(q("目次")));
        const QString sheet = pdfText(pdf, 2);
        EXPECT_TRUE(sheet.startsWith(q("1枚目"))) << sheet.toStdString();
        // The branch's band is headed on a line over it, or down a column at its right in a
        // 横系図.
        EXPECT_TRUE(
            sheet.contains(c.printLeftward ? q("１枚目より") : q("佐藤一郎の家系←1枚目より")))
            << sheet.toStdString();
        // The father in his branch's band, beyond its heading: right of his children in a
        // 横系図, over them otherwise.
        const auto words = pdfWords(pdf, 2);
        std::optional<QRectF> heading;
        for (const auto& [word, rect] : words) {
            // Down a column, pdftotext gives each character as a word of its own.
            if (word.contains(c.printLeftward ? q("１") : q("一郎の家系"))) {
                heading = rect;
            }
        }
        ASSERT_TRUE(heading.has_value());
        QRectF father;
        QRectF son;
        for (const auto& [word, rect] : words) {
            // Keeps only words past the heading: below its bottom for a 縦系図, left of its left edge
            // for a 横系図, so the heading's own 一郎 is not taken for the father.
            if (c.printLeftward ? rect.right() >= heading->left()
                                : rect.top() <= heading->bottom()) {
                continue;
            }
            // 一 finds 一郎 and 男 finds 𠮷男; in a 横系図, where each character is a word, the rectangles
            // are of those single characters.
            if (word.contains(q("一"))) {
                father = rect;
            } else if (word.contains(q("男"))) {
                son = rect;
            }
        }
        ASSERT_FALSE(father.isNull());
        ASSERT_FALSE(son.isNull());
        if (c.printLeftward) {
            EXPECT_GT(father.left(), son.right());
        } else {
            EXPECT_LT(father.bottom(), son.top());
        }
        // The names at the end, each with its sheet.
        const QString names = pdfText(pdf, 3);
        EXPECT_TRUE(names.contains(q("人名索引")));
        // The index puts ゆうこ ahead of 一郎.
        EXPECT_LT(names.indexOf(q("ゆうこ")), names.indexOf(q("一郎"))) << names.toStdString();
    }
    // One printer dialog for each of the three cases.
    EXPECT_EQ(desktop.printerDialogs, 3);
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(q(" ")).toStdString();
}

TEST_F(ChartWindowFlow, PhotosAndProtectionFollowTheirChecks) {
    QDir().mkpath(state.photoFolder);
    camera_photo::writeWithOrientationTag(state.photoFolder + q("yoshio.jpg"),
                                          camera_photo::uprightPortrait(QSize(1200, 1600)));
    openChart();
    chartWindow()->resize(1366, 768);
    // Copies the box and dereferences without a null check, so each call reads the layout as it
    // stands at that moment.
    const auto boxOf = [this](const char* name) { return *box(name); };
    // Protected until the user chooses otherwise: the living without dates, the dead with.
    EXPECT_TRUE(boxOf("佐藤 𠮷男").birth.isEmpty());
    EXPECT_EQ(boxOf("佐藤 一郎").birth, q("生 1901/2/3"));
    // The first trigger turns protection off and shows the living's dates, while photos stay off
    // until ShowPhotos.
    trigger("ProtectLiving");
    EXPECT_EQ(boxOf("佐藤 𠮷男").birth, q("生 1990/4/5"));
    EXPECT_TRUE(boxOf("佐藤 𠮷男").photo.isEmpty());

    trigger("ShowPhotos");
    EXPECT_EQ(boxOf("佐藤 𠮷男").photo, q("yoshio.jpg"));
    view()->centreOn(boxOf("佐藤 𠮷男").person);
    // The window draws at once and the photo when it is decoded.
    chartWindow()->grab();
    ChartPhotos* photos = view()->chart()->photos();
    QDeadlineTimer deadline(10000);
    while (photos->thumbnailIfReady(q("yoshio.jpg")).isNull() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // The JPEG carries an orientation tag, and the thumbnail has to show it upright.
    EXPECT_TRUE(camera_photo::showsUpright(photos->thumbnailIfReady(q("yoshio.jpg"))));
    saveScreenshot(chartWindow(), q("chart_window_photos"));

    // Protection back on hides the living's photo as well as their dates, and leaves the dead's
    // dates shown.
    trigger("ProtectLiving");
    EXPECT_TRUE(boxOf("佐藤 𠮷男").photo.isEmpty());
    EXPECT_TRUE(boxOf("佐藤 𠮷男").birth.isEmpty());
    EXPECT_EQ(boxOf("佐藤 一郎").birth, q("生 1901/2/3"));
    EXPECT_EQ(boxOf("佐藤 一郎").death, q("没 1970/1/1"));
    saveScreenshot(chartWindow(), q("chart_window_protected"));
}

// The chart's choice is kept for the next chart, and for no other output.
TEST_F(ChartWindowFlow, TheChoiceToShowTheLivingIsKeptForTheChartOnly) {
    openChart();
    EXPECT_TRUE(chartWindow()->protectLiving());
    trigger("ProtectLiving");
    // A new window reads the stored choice: turning protection off here is kept for the next chart
    // window.
    EXPECT_FALSE(ChartWindow().protectLiving()) << "the next chart window";
    const PrivacySettings settings;
    for (const auto other : {family::PrivacyOutput::Printing, family::PrivacyOutput::Gedcom,
                             family::PrivacyOutput::Spreadsheet}) {
        // The other outputs still start with the living protected.
        EXPECT_TRUE(family::initialOptions(other, settings).protectLiving);
    }
    trigger("ProtectLiving");
    EXPECT_TRUE(ChartWindow().protectLiving());
}

TEST_F(ChartWindowFlow, DatesTakeTheCalendarChosenUnderTheirButton) {
    openChart();
    trigger("ProtectLiving"); // the living with their dates, as the user chose
    EXPECT_EQ(box("佐藤 𠮷男")->birth, q("生 1990/4/5"));
    trigger("CalendarJapaneseEra");
    // 1990/4/5 in the Japanese era is 平成2年4月5日.
    EXPECT_EQ(box("佐藤 𠮷男")->birth, q("生 平成2年4月5日"));
    // The choice is stored under chart/calendar as the number of its enum value.
    EXPECT_EQ(QSettings().value(q("chart/calendar")).toInt(),
              static_cast<int>(ChartOptions::Calendar::JapaneseEra));
    trigger("CalendarAsTyped");
    EXPECT_EQ(box("佐藤 𠮷男")->birth, q("生 1990/4/5"));
}

TEST_F(ChartWindowFlow, RelationshipsAreSeenFromTheTooltipsBasePerson) {
    openChart();
    chartWindow()->resize(1366, 768);
    const auto relationOf = [this](const char* name) { return box(name)->relation; };
    EXPECT_TRUE(relationOf("佐藤 一郎").isEmpty());

    // Off at first; then seen from the top person (A01, not drawn here), as the trees'
    // tooltips are.
    trigger("ShowRelationships");
    EXPECT_EQ(relationOf("佐藤 一郎"), q("子"));
    EXPECT_EQ(relationOf("佐藤 𠮷男"), q("孫"));
    EXPECT_FALSE(relationOf("田中 梅子").isEmpty());
    // Measures 一郎's box with relationships off, then turns them back on, so the box is shown to
    // grow by its relation line.
    const double plainHeight = [this] {
        trigger("ShowRelationships");
        const double height = box("佐藤 一郎")->rect.height();
        trigger("ShowRelationships");
        return height;
    }();
    EXPECT_GT(box("佐藤 一郎")->rect.height(), plainHeight);
    view()->fitToView();
    saveScreenshot(chartWindow(), q("chart_window_relationships"));

    // "この人から見た続柄" on 𠮷男 in the main window moves the chart's base too.
    clickNode(0, "A010101");
    // RelationshipBase moves the base person to the one selected, 𠮷男, who then reads 本人.
    find<QAction>(q("RelationshipBase"))->trigger();
    EXPECT_EQ(relationOf("佐藤 𠮷男"), q("本人"));
    // Either term for 一郎 seen from his son is accepted.
    EXPECT_TRUE(relationOf("佐藤 一郎") == q("父") || relationOf("佐藤 一郎") == q("親"))
        << relationOf("佐藤 一郎").toStdString();
    EXPECT_FALSE(relationOf("佐藤 二郎").isEmpty());
    EXPECT_TRUE(chartWindow()->findChild<QLabel*>(q("ChartCaption"))->text().contains(q("𠮷男")));
    trigger("VerticalNames");
    view()->fitToView();
    saveScreenshot(chartWindow(), q("chart_window_relationships_horizontal"));
}

// A family of five generations, five children to each parent: 780 persons below the top.
class LargeChartWindow : public ChartWindowFlow {
protected:
    // The light palette is saved so that TearDown can put it back after the harness's own
    // teardown.
    void SetUp() override {
        light = QApplication::palette();
        QApplication::setPalette(darkDesktopPalette());
        openFamily([](FamilyFile& file) {
            // The 780 inserts run as one transaction.
            file.execute(q("BEGIN"));
            std::vector<QString> parents{q("A01")};
            for (int generation = 0; generation < 4; ++generation) {
                std::vector<QString> children;
                for (const QString& parent : parents) {
                    for (int n = 1; n <= 5; ++n) {
                        // Codes 1 to 5 under each parent; the year goes 1900, 1925, 1950, 1975
                        // from the first generation to the fourth.
                        children.push_back(*lineage::childCode(parent, n));
                        file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", "
                                       "\"生年月日\") VALUES (?, ?, ?, ?)"),
                                     {children.back(), q("佐藤"), q("子") + QString::number(n),
                                      QString::number(1900 + 25 * generation) + q("/4/1")});
                    }
                }
                // Each generation becomes the parents of the next: 5, 25, 125 and 625 persons, 780
                // in all.
                parents = std::move(children);
            }
            file.execute(q("COMMIT"));
        });
    }
    void TearDown() override {
        ChartWindowFlow::TearDown();
        QApplication::setPalette(light);
    }
    QPalette light;
};

TEST_F(LargeChartWindow, OpensFittedAndZoomsInOnAPerson) {
    openChart();
    chartWindow()->resize(1366, 768);
    QCoreApplication::processEvents();
    view()->fitToView();
    // 781 boxes: the 780 entered and one more.
    EXPECT_EQ(view()->chart()->boxes().size(), 781U);
    // Zoomed out far below the printed size, the whole width in the view.
    EXPECT_LT(view()->zoom(), ChartView::kFullSize / 4);
    // Fitted, the whole width is in the view, so nothing is left to scroll across.
    EXPECT_EQ(view()->horizontalScrollBar()->maximum(), 0);
    saveScreenshot(chartWindow(), q("chart_window_large_zoomed_out"));

    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(view(), Qt::Key_Plus);
    }
    // Box 400 lies well inside the chart, so after zooming in there is width left to scroll.
    view()->centreOn(view()->chart()->boxes()[400].person);
    EXPECT_GT(view()->horizontalScrollBar()->maximum(), 0);
    saveScreenshot(chartWindow(), q("chart_window_large_zoomed_in"));
}

// Under a chart running down, or left of a 横系図, whose generations are columns.
TEST_F(LargeChartWindow, ZoomedOutTooFarForNamesTheBranchesAreNamedAndLeadIn) {
    openChart();
    chartWindow()->resize(1366, 768);
    QCoreApplication::processEvents();
    for (const bool leftward : {false, true}) {
        SCOPED_TRACE(leftward ? "横系図" : "縦系図");
        // The first pass keeps the window's default, running down; the second turns it into a 横系図.
        if (leftward) {
            trigger("LeftwardChart");
        }
        view()->fitToView();
        const ChartLayout& chart = *view()->chart();
        ASSERT_EQ(chart.options().flow == ChartOptions::Flow::Leftward, leftward);
        // Fitted to the view, the chart is too small for names, so the overview is drawn.
        ASSERT_TRUE(ChartOverview::needed(chart, view()->zoom()));
        const ChartOverview overview(chart);
        // Every generation is a band; the top person's children and grandchildren are named.
        EXPECT_EQ(static_cast<int>(overview.bands().size()), chart.generationCount());
        // The viewport point of the chart's origin, from which the overview places its branch
        // names.
        const QPointF corner = view()->viewportPointOf(QPointF());
        const QRectF drawn(view()->viewportPointOf(chart.bounds().topLeft()),
                           view()->viewportPointOf(chart.bounds().bottomRight()));
        const std::vector<QRectF> names = overview.nameRects(corner, view()->zoom());
        std::vector<size_t> shown;
        for (size_t b = 0; b < names.size(); ++b) {
            if (!names[b].isEmpty()) {
                shown.push_back(b);
                // Each name shown lies fully inside the viewport.
                EXPECT_TRUE(QRectF(view()->viewport()->rect()).contains(names[b]));
                // Beside the chart, not over it.
                if (leftward) {
                    EXPECT_LT(names[b].right(), drawn.left());
                } else {
                    EXPECT_GT(names[b].top(), drawn.bottom());
                }
                // No name shown overlaps one shown before it.
                for (const size_t other : shown) {
                    EXPECT_TRUE(other == b || !names[other].intersects(names[b]));
                }
            }
        }
        // Each child of the top person is named, each beside the part of the chart below them.
        ASSERT_GE(shown.size(), 3U);
        const ChartOverview::Branch& first = overview.branches()[shown.front()];
        EXPECT_EQ(first.generation, 1);
        saveScreenshot(chartWindow(), leftward ? q("chart_window_large_overview_leftward")
                                               : q("chart_window_large_overview"));

        // A click on a branch's name shows that branch.
        const double zoom = view()->zoom();
        // A click on the first name shown zooms in on that branch, more than doubling the zoom.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {},
                          names[shown.front()].center().toPoint());
        EXPECT_GT(view()->zoom(), zoom * 2);
        // The chart point at the viewport's top-left, found by negating the origin's viewport
        // point and dividing by the zoom.
        const QPointF seenFrom =
            (QPointF(0, 0) - view()->viewportPointOf(QPointF())) / view()->zoom();
        const QSizeF seen = QSizeF(view()->viewport()->size()) / view()->zoom();
        const double middle =
            leftward ? seenFrom.y() + seen.height() / 2 : seenFrom.x() + seen.width() / 2;
        const double length = leftward ? seen.height() : seen.width();
        // The view's middle, along the branch's direction, lies within a twentieth of the view of
        // the branch's middle.
        EXPECT_NEAR(middle, (first.from + first.to) / 2, length / 20);
        // The branch fits within the view's length, with 1% to spare.
        EXPECT_LE(first.to - first.from, length * 1.01);
    }
}

TEST_F(ChartWindowFlow, ReadsAtLaptopSizeInADarkPalette) {
    const QPalette light = QApplication::palette();
    // The dark palette is put back only at the end of this test.
    QApplication::setPalette(darkDesktopPalette());
    QDir().mkpath(state.photoFolder);
    camera_photo::writeWithOrientationTag(state.photoFolder + q("yoshio.jpg"),
                                          camera_photo::uprightPortrait(QSize(1200, 1600)));
    openChart();
    chartWindow()->resize(1366, 768);
    trigger("ShowPhotos");
    view()->fitToView();
    ChartPhotos* photos = view()->chart()->photos();
    chartWindow()->grab();
    QDeadlineTimer deadline(10000);
    // Waits up to 10 s for the photo's thumbnail, as the photo test does.
    while (photos->thumbnailIfReady(q("yoshio.jpg")).isNull() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QCoreApplication::processEvents();
    saveScreenshot(chartWindow(), q("chart_window_dark_vertical_photos"));
    trigger("VerticalNames");
    view()->fitToView();
    saveScreenshot(chartWindow(), q("chart_window_dark_horizontal_photos"));
    // Vertical names back on, so the leftward screenshot has them as the first one did.
    trigger("VerticalNames");
    trigger("LeftwardChart");
    view()->fitToView();
    saveScreenshot(chartWindow(), q("chart_window_dark_leftward_photos"));
    // Every switch of the toolbar can be seen whole at this width.
    auto* toolbar = chartWindow()->findChild<QToolBar*>(q("ChartToolBar"));
    for (const char* name : {"LeftwardChart", "ShowPhotos", "ShowRelationships", "ProtectLiving",
                             "SaveChart", "PrintChart"}) {
        QWidget* button = toolbar->widgetForAction(chartWindow()->findChild<QAction*>(q(name)));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isVisible()) << name;
        // A button whose right edge lies within the toolbar is shown whole at 1366 px wide.
        EXPECT_LE(button->geometry().right(), toolbar->width()) << name;
    }
    QApplication::setPalette(light);
}

} // namespace

/*
 * Exercises printing from the main window: the tree print panel for either lineage, and the table
 * print panel for the upper and lower details tables. Printing goes through the harness's desktop,
 * which counts printer dialogs and writes a PDF to desktop.pdfPath or treats an empty path as a
 * cancel. Each PDF is then inspected with poppler's command-line tools for text, page count,
 * embedded fonts, images and a rendered first page. Before the family opens, each fixture
 * redirects QSettings to a temporary folder and stores a printing choice that shows the living.
 * The tests also check that the panel, toolbar and backdrop come back as expected after printing,
 * cancelling or a failure.
 */
#include "family/privacy_choices.h"
#include "family/privacy_settings.h"
#include "support/screenshot.h"
#include "tree/grid_rows.h"
#include "ui/details/print_controller.h"
#include "ui/details/print_grid.h"
#include "ui/details/tree_print_panel.h"
#include "ui/shared/twips.h"
#include "window_harness.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// This is a shared null QVariant for empty given names and photo names.
const QVariant null;

// The output of a poppler tool run on `pdf`; fails the test when the tool fails.
QString poppler(const QString& tool, const QStringList& arguments) {
    // The tool runs synchronously with a 30 second limit. The checks use EXPECT, so a failure is
    // recorded but the possibly empty output is still returned.
    QProcess process;
    process.start(tool, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << tool.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << tool.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfText(const QString& pdf) {
    // With -layout, text keeps its placement on the page, one printed line per output line. The
    // "-" argument sends the text to standard output, where it is read back.
    return poppler(q("pdftotext"), {q("-layout"), pdf, q("-")});
}

int pdfPages(const QString& pdf) {
    const QString info = poppler(q("pdfinfo"), {pdf});
    for (const QString& line : info.split(QLatin1Char('\n'))) {
        if (line.startsWith(q("Pages:"))) {
            // A line such as "Pages:          1" gives "          1" after its first six
            // characters, and trimmed "1" converts to 1. When no Pages line is found, -1 is
            // returned.
            return line.mid(6).trimmed().toInt();
        }
    }
    return -1;
}

// Page 1 as a picture beside the screenshots, to be looked at; returned for pixel checks.
QImage pageOne(const QString& pdf, const QString& name) {
    const QString folder = QStringLiteral(KEIFUNA_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    // The page is rendered at 60 dpi, first page only. With -singlefile, pdftoppm adds no page
    // number to the name, so the file read back is the name plus ".png".
    poppler(q("pdftoppm"), {q("-png"), q("-r"), q("60"), q("-f"), q("1"), q("-l"), q("1"),
                            q("-singlefile"), pdf, folder + QLatin1Char('/') + name});
    return QImage(folder + QLatin1Char('/') + name + q(".png"));
}

// The sheets show the living as entered, as a user who chose so for printing sees them; the
// user's own settings are neither read nor changed.
void showTheLivingOnSheets(const QTemporaryDir& settings) {
    // User-scope native settings now live in the temporary folder, so rememberChoices writes there
    // and never touches the user's real settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    PrivacySettings kept;
    family::PrivacyOptions shown;
    shown.protectLiving = false;
    ASSERT_TRUE(family::rememberChoices(family::PrivacyOutput::Printing, shown, kept));
}

// A principal with five spouses (photos for two of them, one photo missing from the folder,
// one name in another letter case), his children and the first wife's own family.
class PrintFlow : public WindowHarness {
protected:
    void SetUp() override {
        // The temporary folders are checked first, and the printing choice is stored before the
        // family opens. The photos are 90×120 JPEGs in two colours. The records name one photo in
        // upper case, HANAKO.JPG, and one, missing.jpg, that is never written.
        ASSERT_TRUE(output.isValid());
        showTheLivingOnSheets(settingsDir);
        QDir(family.folder()).mkdir(q("SATO写真"));
        for (const auto& [name, colour] :
             {std::pair{"ichiro.jpg", Qt::darkBlue}, std::pair{"hanako.jpg", Qt::darkRed}}) {
            QImage photo(90, 120, QImage::Format_RGB32);
            photo.fill(colour);
            ASSERT_TRUE(photo.save(family.folder() + q("SATO写真/") + q(name), "JPEG"));
        }
        openFamily([](FamilyFile& file) {
            // The lambda builds one INSERT per person with a `?` for each value. Links fill
            // 連帯者(1), 連帯者(2) and so on in order. A0101, with five links, gives 4 + 5 = 9 columns
            // and nine marks.
            const auto insert = [&](const char* code, const char* surname, const char* given,
                                    const QVariant& photo = {}, const QVariantList& links = {}) {
                // A nullptr given name is stored as null rather than as empty text.
                QVariantList values{q(code), q(surname), given ? QVariant(q(given)) : null, photo};
                QStringList columns{q("\"当事者\""), q("\"氏名(姓)\""), q("\"名\""),
                                    q("\"ファイル名\"")};
                for (qsizetype k = 0; k < links.size(); ++k) {
                    columns << QStringLiteral("\"連帯者(%1)\"").arg(k + 1);
                    values << links[k];
                }
                QStringList marks;
                for (qsizetype k = 0; k < values.size(); ++k) {
                    marks << q("?");
                }
                file.execute(QStringLiteral("INSERT INTO \"登録\" (%1) VALUES (%2)")
                                 .arg(columns.join(q(",")), marks.join(q(","))),
                             values);
            };
            insert("A0101", "佐藤", "一郎", q("ichiro.jpg"),
                   {q("BA0101_010101"), q("CA0101_010101"), q("DA0101_010101"), q("EA0101_010101"),
                    q("FA0101_010101")});
            insert("A010101", "佐藤", "孫太郎");
            insert("A0102", "佐藤", "二郎");
            insert("BA0101_01", "先々代", nullptr);
            insert("BA0101_0101", "先代", nullptr);
            // Each spouse row links back to A0101 in slot 1, so the couples are recorded from both
            // sides.
            insert("BA0101_010101", "佐藤", "花子", q("HANAKO.JPG"), {q("A0101")});
            insert("BA0101_010102", "鈴木", "妹子");
            insert("CA0101_010101", "佐藤", "秋子", q("missing.jpg"), {q("A0101")});
            insert("DA0101_010101", "佐藤", "冬子", null, {q("A0101")});
            insert("EA0101_010101", "佐藤", "春子", null, {q("A0101")});
            insert("FA0101_010101", "佐藤", "夏子", null, {q("A0101")});
        });
    }

    TreePrintPanel* treePanel() { return find<TreePrintPanel>(q("Frame_TreePrint")); }
    QWidget* tablePanel() { return find<QWidget>(q("Frame_TablePrint")); }
    QWidget* backdrop() { return find<QWidget>(q("Frame_PrintBack")); }
    QScrollBar* bar(const char* name) { return find<QScrollBar>(q(name)); }
    QWidget* printTreeView() { return find<QWidget>(q("tvTreeView_Pri")); }
    QColor backdropColour() { return backdrop()->palette().color(QPalette::Window); }
    bool toolbarShown() { return find<QWidget>(q("tbToolBar"))->isVisible(); }
    bool captionsShown() {
        return find<QLabel>(q("Text_Keitou_0"))->isVisible() &&
               find<QLabel>(q("Text_Keitou_1"))->isVisible();
    }
    QString pdf(const char* name) { return output.filePath(q(name)); }

    // What a user sees of the tree print panel, to compare before and after a click.
    struct TreePanelState {
        bool shown;
        QPoint position;
        QString title;
        int horizontal;
        int vertical;
        QPoint treeAt;
        bool controlsShown;
        QColor backdrop;
        bool toolbar;
        bool captions;
        bool operator==(const TreePanelState&) const = default;
    };
    TreePanelState treePanelState() {
        // controlsShown is true only when both bars and both panel buttons are visible.
        return {treePanel()->isVisible(),
                treePanel()->pos(),
                treePanel()->title(),
                bar("HScroll_Print")->value(),
                bar("VScroll_Print")->value(),
                printTreeView()->pos(),
                bar("HScroll_Print")->isVisible() && bar("VScroll_Print")->isVisible() &&
                    find<QWidget>(q("Command_TreePanel_0"))->isVisible() &&
                    find<QWidget>(q("Command_TreePanel_1"))->isVisible(),
                backdropColour(),
                toolbarShown(),
                captionsShown()};
    }

    // Both folders are removed with the fixture. Output holds the PDFs, and settingsDir holds the
    // redirected settings.
    QTemporaryDir output;
    QTemporaryDir settingsDir;
};

TEST_F(PrintFlow, MainTreePrintsTitleAndEveryPersonOnOneSheet) {
    clickNode(0, "A0102");
    pressToolbar("print");
    ASSERT_TRUE(treePanel()->isVisible());
    EXPECT_EQ(treePanel()->pos(), QPoint(0, 0));
    EXPECT_EQ(backdrop()->pos(), QPoint(0, 0));
    EXPECT_EQ(backdropColour(), QColor(128, 255, 128));
    EXPECT_FALSE(toolbarShown());
    EXPECT_FALSE(find<QLabel>(q("Text_Keitou_0"))->isVisible());
    const QString root = window->trees().tree(0).text(window->trees().tree(0).firstKey());
    EXPECT_EQ(treePanel()->title(), root);
    // The outline has one line per node of the main tree.
    EXPECT_EQ(treePanel()->outline().lineCount(), window->trees().tree(0).nodeCount());

    // The bars move the tree inside the print area by their value in twips.
    bar("HScroll_Print")->setValue(3000);
    bar("VScroll_Print")->setValue(TreePrintPanel::kScrollRange);
    EXPECT_EQ(printTreeView()->pos(),
              QPoint(-toPixels(3000), -toPixels(TreePrintPanel::kScrollRange)));
    bar("HScroll_Print")->setValue(0);
    bar("VScroll_Print")->setValue(0);
    EXPECT_EQ(printTreeView()->pos(), QPoint(0, 0));
    saveScreenshot(window.get(), q("print_tree_panel"));

    // The harness desktop writes the PDF to this path; an empty path stands for cancelling the
    // dialog.
    desktop.pdfPath = pdf("tree.pdf");
    gui::clickButton(window.get(), q("Command_TreePanel_0"));
    EXPECT_EQ(desktop.printerDialogs, 1);
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(q("\n")).toStdString();
    ASSERT_TRUE(QFile::exists(desktop.pdfPath));
    EXPECT_EQ(pdfPages(desktop.pdfPath), 1);
    const QString text = pdfText(desktop.pdfPath);
    for (const char* name : {"佐藤 一郎", "佐藤 孫太郎", "佐藤 二郎"}) {
        EXPECT_TRUE(text.contains(q(name))) << name << "\n" << text.toStdString();
    }
    EXPECT_TRUE(text.contains(root)) << text.toStdString();
    EXPECT_FALSE(text.contains(q("印　刷"))) << "the buttons never go on the sheet";
    // Real text in embedded fonts, so names can be searched and copied.
    const QStringList fonts =
        poppler(q("pdffonts"), {desktop.pdfPath}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(fonts.size(), 2);
    for (const QString& line : fonts.mid(2)) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(fields.size(), 5);
        EXPECT_EQ(fields[fields.size() - 5], q("yes")) << line.toStdString();
    }
    const QImage page = pageOne(desktop.pdfPath, q("print_tree_pdf"));
    ASSERT_FALSE(page.isNull());
    // The bottom-right corner must render white, so the green backdrop is not printed with the
    // sheet.
    EXPECT_EQ(page.pixelColor(page.width() - 5, page.height() - 5), QColor(Qt::white));

    // The panel stays open as it was; "戻　る" brings the window back.
    EXPECT_TRUE(treePanel()->isVisible());
    EXPECT_TRUE(treePanelState().controlsShown);
    EXPECT_EQ(backdropColour(), QColor(128, 255, 128));
    gui::clickButton(window.get(), q("Command_TreePanel_1"));
    EXPECT_FALSE(treePanel()->isVisible());
    EXPECT_FALSE(backdrop()->isVisible());
    EXPECT_TRUE(toolbarShown());
    EXPECT_TRUE(captionsShown());
    // After the panel closes, the tree view and the table line up again at the same top.
    EXPECT_EQ(treeView(0)->y(), table(0)->y());
}

TEST_F(PrintFlow, SubTreePrintsTheSpouseFamilyWithoutChangingTheSelection) {
    clickNode(0, "A0101");
    // Double-clicking the family cell in the wife's column loads her family into the sub lineage
    // tree, tree 1.
    doubleClickCell(0, grid_row::kFamilyCell, 2);
    ASSERT_GT(window->trees().tree(1).nodeCount(), 1);
    clickNode(1, "BA0101_010102");
    // The current code is kept so the end of the test can show that printing changed no selection.
    const QString selected = state.currentCode;
    pressToolbar("print");
    ASSERT_TRUE(treePanel()->isVisible());
    const QString root = window->trees().tree(1).text(window->trees().tree(1).firstKey());
    EXPECT_EQ(treePanel()->title(), root);

    desktop.pdfPath = pdf("subtree.pdf");
    gui::clickButton(window.get(), q("Command_TreePanel_0"));
    ASSERT_TRUE(QFile::exists(desktop.pdfPath));
    EXPECT_EQ(pdfPages(desktop.pdfPath), 1);
    const QString text = pdfText(desktop.pdfPath);
    for (const char* name : {"佐藤 花子", "鈴木 妹子"}) {
        EXPECT_TRUE(text.contains(q(name))) << name << "\n" << text.toStdString();
    }
    EXPECT_FALSE(text.contains(q("孫太郎"))) << "the main lineage is not on this sheet";
    pageOne(desktop.pdfPath, q("print_subtree_pdf"));
    EXPECT_EQ(state.currentCode, selected);
}

TEST_F(PrintFlow, AnEmptyTopNodeKeepsTheTitleShownBefore) {
    pressToolbar("print");
    const QString title = treePanel()->title();
    ASSERT_FALSE(title.isEmpty());
    gui::clickButton(window.get(), q("Command_TreePanel_1"));
    // A click into the empty sub lineage view makes it the current tree.
    QTest::mouseClick(treeView(1)->viewport(), Qt::LeftButton);
    ASSERT_EQ(state.currentTree, 1);
    pressToolbar("print");
    EXPECT_EQ(treePanel()->title(), title);
    // The empty tree prints no lines, and the panel keeps the title from the earlier opening
    // rather than blanking it.
    EXPECT_EQ(treePanel()->outline().lineCount(), 0);
}

TEST_F(PrintFlow, CancellingOrAFailingPrinterLeavesTheTreePanelAsItWas) {
    pressToolbar("print");
    // The bars are moved off zero before the snapshot, so restoring the state also covers the
    // scroll values and the tree's offset.
    bar("HScroll_Print")->setValue(500);
    bar("VScroll_Print")->setValue(1200);
    const TreePanelState before = treePanelState();

    // An empty path makes the dialog count as cancelled. Nothing is written and no message
    // appears.
    desktop.pdfPath.clear(); // the user cancels the printer dialog
    gui::clickButton(window.get(), q("Command_TreePanel_0"));
    EXPECT_EQ(desktop.printerDialogs, 1);
    EXPECT_TRUE(treePanelState() == before);
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_TRUE(QDir(output.path()).isEmpty());

    // A PDF that cannot be written is reported, and the panel is restored all the same.
    desktop.pdfPath = output.filePath(q("no such folder/tree.pdf"));
    gui::clickButton(window.get(), q("Command_TreePanel_0"));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].startsWith(q("印刷できませんでした。")))
        << prompter.messages[0].toStdString();
    EXPECT_TRUE(prompter.messages[0].contains(desktop.pdfPath));
    EXPECT_TRUE(treePanelState() == before);
    EXPECT_TRUE(QDir(output.path()).isEmpty());
}

TEST_F(PrintFlow, TablePrintButtonsStandBesideTheSaveButtonsAndHideWithThem) {
    for (int t = 0; t < 2; ++t) {
        const QWidget* save = find<QWidget>(QStringLiteral("Command4_%1").arg(t));
        const QWidget* print = find<QWidget>(QStringLiteral("Command_TablePrint_%1").arg(t));
        EXPECT_EQ(print->y(), save->y());
        // 40 twips apart; each edge is rounded to whole pixels on its own.
        EXPECT_NEAR(print->x(), save->x() + save->width() + toPixels(40), 1);
        EXPECT_TRUE(print->isVisible());
    }
    saveScreenshot(window.get(), q("print_table_buttons"));
    clickNode(0, "A0101");
    // The entry panel is opened on purpose, to show the print buttons hide along with the save
    // buttons.
    doubleClickCell(0, grid_row::kGivenName, 1); // the entry panel hides both kinds of button
    for (int t = 0; t < 2; ++t) {
        EXPECT_FALSE(find<QWidget>(QStringLiteral("Command_TablePrint_%1").arg(t))->isVisible());
    }
}

TEST_F(PrintFlow, TablePrintShowsFivePersonsWithTheirPhotosAndClosesAfterPrinting) {
    clickNode(0, "A0101");
    gui::clickButton(window.get(), q("Command_TablePrint_0"));
    ASSERT_TRUE(tablePanel()->isVisible());
    EXPECT_EQ(tablePanel()->pos(), QPoint(0, 0));
    EXPECT_FALSE(toolbarShown());
    const auto* grid = find<PrintGrid>(q("MSFlexGrid3"));
    const PersonGridModel& cells = grid->cells();
    // The grid takes its design size of 9700 × 5400 twips, converted to pixels.
    EXPECT_EQ(grid->size(), QSize(toPixels(9700), toPixels(5400)));
    // Column 0 holds labels and column 1 the principal, so columns 2 to 10 are spouses 1 to 9.
    EXPECT_EQ(cells.text(0, 0), q("　項　目"));
    EXPECT_EQ(cells.text(0, 10), q("　配偶者9"));
    EXPECT_EQ(cells.text(grid_row::kGivenName, 1), q("一郎"));
    // Spouse 5 sits in column 6 of the grid. The PDF checks below expect neither her name nor the
    // 配偶者5 header, so the sheet stops at spouse 4.
    EXPECT_EQ(cells.text(grid_row::kGivenName, 6), q("夏子")) << "copied, though not printed";
    // Photos found ignoring letter case; a name missing from the folder stays text only.
    EXPECT_FALSE(cells.picture(grid_row::kPhoto, 1).isNull());
    EXPECT_FALSE(cells.picture(grid_row::kPhoto, 2).isNull());
    EXPECT_EQ(cells.text(grid_row::kPhoto, 2), q("HANAKO.JPG"));
    // A cell with a picture keeps its file name at the bottom centre, under the photo.
    EXPECT_EQ(cells.alignment(grid_row::kPhoto, 2), Qt::AlignHCenter | Qt::AlignBottom);
    EXPECT_TRUE(cells.picture(grid_row::kPhoto, 3).isNull());
    EXPECT_EQ(cells.text(grid_row::kPhoto, 3), q("missing.jpg"));
    saveScreenshot(window.get(), q("print_table_panel"));

    desktop.pdfPath = pdf("table.pdf");
    gui::clickButton(window.get(), q("Command_TablePanel_0"));
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join(q("\n")).toStdString();
    ASSERT_TRUE(QFile::exists(desktop.pdfPath));
    EXPECT_EQ(pdfPages(desktop.pdfPath), 1);
    const QString text = pdfText(desktop.pdfPath);
    for (const char* shown : {"一郎", "花子", "秋子", "冬子", "春子", "当事者", "配偶者4",
                              "HANAKO.JPG", "missing.jpg", "生年月日"}) {
        EXPECT_TRUE(text.contains(q(shown))) << shown << "\n" << text.toStdString();
    }
    for (const char* hidden : {"夏子", "配偶者5", "系図表示"}) {
        EXPECT_FALSE(text.contains(q(hidden))) << hidden << "\n" << text.toStdString();
    }
    // pdfimages -list prints two header rows, so the remaining rows count images. Two are
    // expected, because missing.jpg yields no picture.
    const QString images = poppler(q("pdfimages"), {q("-list"), desktop.pdfPath});
    EXPECT_EQ(images.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size() - 2, 2) << "two photos";
    pageOne(desktop.pdfPath, q("print_table_pdf"));

    // Unlike the tree panel, the table panel closes itself after printing, and the toolbar
    // returns.
    EXPECT_FALSE(tablePanel()->isVisible());
    EXPECT_FALSE(backdrop()->isVisible());
    EXPECT_TRUE(toolbarShown());
    EXPECT_EQ(backdropColour(), QColor(128, 255, 128));
}

TEST_F(PrintFlow, LowerTablePrintsTheSubLineagePersons) {
    clickNode(0, "A0101");
    gui::clickButton(window.get(), q("Command_TablePrint_0"));
    // The first opening is left at once. Its column 2 held 花子, so finding column 2 empty later
    // proves the next opening cleared the grid.
    gui::clickButton(window.get(), q("Command_TablePanel_1"));
    doubleClickCell(0, grid_row::kFamilyCell, 2);
    clickNode(1, "BA0101_010102");
    gui::clickButton(window.get(), q("Command_TablePrint_1"));
    const auto* grid = find<PrintGrid>(q("MSFlexGrid3"));
    EXPECT_EQ(grid->cells().text(grid_row::kGivenName, 1), q("妹子"));
    EXPECT_TRUE(grid->cells().text(grid_row::kGivenName, 2).isEmpty())
        << "every opening clears the grid first";
    desktop.pdfPath = pdf("lower.pdf");
    gui::clickButton(window.get(), q("Command_TablePanel_0"));
    EXPECT_TRUE(pdfText(desktop.pdfPath).contains(q("妹子")));
}

TEST_F(PrintFlow, TablePrintCancelledOrLeftClosesThePanelWithoutPrinting) {
    clickNode(0, "A0101");
    for (const char* button : {"Command_TablePanel_0", "Command_TablePanel_1"}) {
        gui::clickButton(window.get(), q("Command_TablePrint_0"));
        ASSERT_TRUE(tablePanel()->isVisible());
        // desktop.pdfPath is never set in this test, so the print button meets a cancelled dialog.
        // The second button just leaves. A dialog count of 1 shows only printing asked for a
        // printer.
        gui::clickButton(window.get(), q(button)); // the dialog is cancelled for the first
        EXPECT_FALSE(tablePanel()->isVisible()) << button;
        EXPECT_FALSE(backdrop()->isVisible()) << button;
        EXPECT_TRUE(toolbarShown()) << button;
    }
    EXPECT_EQ(desktop.printerDialogs, 1);
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_TRUE(QDir(output.path()).isEmpty());
}

// More persons than the design's print tree holds: the view and the bars grow, so the last
// person can be brought into the print area and printed.
class LargeFamilyPrint : public WindowHarness {
protected:
    void SetUp() override {
        showTheLivingOnSheets(settingsDir);
        openFamily([](FamilyFile& file) {
            // Children A0101 to A0199 each have one grandchild, code plus "01". For child 7 the
            // padding gives A0107 and A010701, so the tree has 198 persons under the top.
            for (int child = 1; child <= 99; ++child) {
                const QString code = QStringLiteral("A01%1").arg(child, 2, 10, QLatin1Char('0'));
                file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\") "
                               "VALUES (?,?,?)"),
                             {code, q("佐藤"), QStringLiteral("子%1").arg(child)});
                file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\") "
                               "VALUES (?,?,?)"),
                             {code + q("01"), q("佐藤"), QStringLiteral("孫%1").arg(child)});
            }
        });
    }
    QTemporaryDir output;
    QTemporaryDir settingsDir;
};

TEST_F(LargeFamilyPrint, ScrollBarsReachTheLastPerson) {
    pressToolbar("print");
    auto* panel = find<TreePrintPanel>(q("Frame_TreePrint"));
    const TreeOutline& outline = panel->outline();
    // The outline must be taller than the design's print tree of 25005 twips; otherwise the bars
    // would not need to grow.
    ASSERT_GT(outline.extent().height(), toPixels(25005));
    auto* vertical = find<QScrollBar>(q("VScroll_Print"));
    // At the bottom of the bar, the last line, moved by the tree's offset, must fall inside the
    // print area.
    vertical->setValue(vertical->maximum());
    const QWidget* area = find<QWidget>(q("Picture_Print"));
    const QWidget* tree = find<QWidget>(q("tvTreeView_Pri"));
    const QRect last = outline.textRect(outline.lineCount() - 1);
    EXPECT_TRUE(area->rect().contains(last.translated(tree->pos()))) << "last line in view";
    EXPECT_EQ(outline.text(outline.lineCount() - 1), q("佐藤 孫99"));

    desktop.pdfPath = output.filePath(q("large.pdf"));
    gui::clickButton(window.get(), q("Command_TreePanel_0"));
    const QString text = pdfText(desktop.pdfPath);
    EXPECT_TRUE(text.contains(q("佐藤 孫99"))) << text.toStdString();
    // The trailing newline keeps 子10 to 子19 from matching: only a line ending right after 子1
    // counts.
    EXPECT_FALSE(text.contains(q("佐藤 子1\n"))) << "scrolled out of the print area";
}

// A laptop's window, shorter than the panel: the sheet ends at the window's bottom edge, and
// so does the text a PDF viewer finds on it.
TEST_F(LargeFamilyPrint, TheTextOnTheSheetIsWhatTheSheetShows) {
    window->resize(1366, 768);
    pressToolbar("print");
    auto* panel = find<TreePrintPanel>(q("Frame_TreePrint"));
    const TreeOutline& outline = panel->outline();
    const QWidget* area = find<QWidget>(q("Picture_Print"));
    const QWidget* tree = find<QWidget>(q("tvTreeView_Pri"));
    // The sheet is the panel's sheet size, placed at the panel origin, and it must match the 768
    // pixel window height.
    const QRect sheet(QPoint(0, 0), panel->sheetSize());
    ASSERT_EQ(sheet.height(), 768);
    ASSERT_GT(area->geometry().bottom(), sheet.bottom()) << "the print area reaches below";

    // Names as pdftotext gives them: it drops the space between surname and given name.
    const auto unspaced = [](QString text) { return text.remove(QLatin1Char(' ')); };
    // The panel title is printed too, so it starts the set of expected text.
    QSet<QString> drawn{unspaced(panel->title())};
    QSet<QString> below;
    for (int i = 0; i < outline.lineCount(); ++i) {
        // Each line's rectangle is moved to print-area coordinates, clipped to the area, then
        // moved to panel coordinates. A part touching the sheet counts as drawn. A part left in
        // the area but off the sheet counts as below. Lines clipped out of the area entirely are
        // in neither set.
        const QRect onSheet = outline.textRect(i)
                                  .translated(tree->pos())
                                  .intersected(area->rect())
                                  .translated(area->pos());
        if (onSheet.intersects(sheet)) {
            drawn.insert(unspaced(outline.text(i)));
        } else if (!onSheet.isEmpty()) {
            below.insert(unspaced(outline.text(i)));
        }
    }
    ASSERT_FALSE(below.isEmpty()) << "the family is larger than the sheet";

    desktop.pdfPath = output.filePath(q("laptop.pdf"));
    gui::clickButton(window.get(), q("Command_TreePanel_0"));
    ASSERT_TRUE(QFile::exists(desktop.pdfPath));
    QSet<QString> found;
    for (const QString& line :
         pdfText(desktop.pdfPath).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Blank lines from the layout mode are skipped, so they cannot appear as an empty name.
        if (!line.trimmed().isEmpty()) {
            found.insert(unspaced(line));
        }
    }
    // Sorting makes the comparison independent of set order and gives readable failure output.
    const auto listed = [](const QSet<QString>& names) {
        QStringList list(names.begin(), names.end());
        list.sort();
        return list.join(QLatin1Char(' ')).toStdString();
    };
    // No text found in the PDF may come from lines that lie below the sheet's bottom edge.
    EXPECT_EQ(listed(QSet<QString>(found).intersect(below)), "") << "beyond the bottom edge";
    EXPECT_EQ(listed(found), listed(drawn));
}

} // namespace

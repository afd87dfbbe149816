/*
 * Drives the main window through printing a tree sheet and a table sheet, and checks that the
 * privacy choices box beside each print panel decides what reaches the PDF. The fixture redirects
 * QSettings to a temporary folder, writes two JPEG photos and fills the family file with a dead
 * grandfather, two placeholder rows and three living people with full details. Each test opens a
 * print panel and sets the choices through choose(). It sets desktop.pdfPath before clicking the
 * panel's print command, then reads the PDF back through the pdftotext and pdfimages tools, which
 * must be installed.
 */
#include "family/privacy_choices.h"
#include "family/privacy_settings.h"
#include "support/screenshot.h"
#include "tree/grid_rows.h"
#include "ui/details/print_grid.h"
#include "ui/details/tree_print_panel.h"
#include "ui/shared/privacy_choices_box.h"
#include "window_harness.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Reads the whole PDF as text with its layout kept; "-" sends the text to standard output. A start
// or exit failure is reported as a failed expectation with the tool's stderr, and the text may
// then come back empty, so the later contains() checks fail as well.
QString pdfText(const QString& pdf) {
    QProcess process;
    process.start(q("pdftotext"), {q("-layout"), pdf, q("-")});
    // A timeout only fails the expectation; whatever output has arrived is still returned.
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Page 1 as a picture beside the screenshots, to be looked at.
void pageOne(const QString& pdf, const QString& name) {
    // The folder comes from a compile-time macro and is created first, because pdftoppm does not
    // create it.
    const QString folder = QStringLiteral(KEIFUNA_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    // Renders only page 1 (-f 1 -l 1) as a PNG at 80 dpi; with -singlefile the file is the given
    // prefix plus .png, with no page number added. The exit code is ignored, so a missing tool
    // does not fail the test.
    QProcess::execute(q("pdftoppm"), {q("-png"), q("-r"), q("80"), q("-f"), q("1"), q("-l"), q("1"),
                                      q("-singlefile"), pdf, folder + QLatin1Char('/') + name});
}

// The grandfather died long ago; his son, the son's wife and their daughter live, each with a
// birth date, an address, a telephone number, a photo and remarks.
class PrintPrivacyFlow : public WindowHarness {
protected:
    void SetUp() override {
        // Both folders must exist, or the settings redirection and every PDF path below would
        // point nowhere.
        ASSERT_TRUE(settingsFolder.isValid() && output.isValid());
        // The years setting of the user running the tests is not read or changed.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
        // Only ichiro.jpg (the dead grandfather) and taro.jpg (a living person) exist, so the
        // table test can expect one photo kept and one dropped.
        QDir(family.folder()).mkdir(q("SATO写真"));
        QImage photo(90, 120, QImage::Format_RGB32);
        photo.fill(Qt::darkBlue);
        ASSERT_TRUE(photo.save(family.folder() + q("SATO写真/taro.jpg"), "JPEG"));
        ASSERT_TRUE(photo.save(family.folder() + q("SATO写真/ichiro.jpg"), "JPEG"));
        openFamily([](FamilyFile& file) {
            const auto insert = [&file](const char* code, const char* surname, const char* given,
                                        const char* birth, const char* death, const char* address,
                                        const char* phone, const char* photoFile, const char* link,
                                        const char* linkName) {
                // Maps a null pointer to a null QVariant, so the column is stored as NULL rather
                // than as an empty string.
                const auto text = [](const char* value) {
                    return value != nullptr ? QVariant(q(value)) : QVariant();
                };
                // Remarks are built from the given name, e.g. 太郎さんの備考, so each person's remark can
                // be searched for in the PDF by itself.
                file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", "
                               "\"生年月日\", \"没年月日\", \"現住所\", \"電話\", \"ファイル名\", "
                               "\"備考\", \"連帯者(1)\", \"連帯者(1)名\") "
                               "VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                             {q(code), q(surname), q(given), text(birth), text(death),
                              text(address), text(phone), text(photoFile),
                              q(given) + q("さんの備考"), text(link), text(linkName)});
            };
            // Clears every existing row, so the family holds exactly the six rows inserted below.
            file.execute(q("DELETE FROM \"登録\""));
            // Only this person has a real death date; the placeholders below carry 故, and 太郎, 桃子
            // and 花子 have none.
            insert("A01", "佐藤", "一郎", "1890/1/1", "1960/1/1", "京都市左京区", "075-111-2222",
                   "ichiro.jpg", nullptr, nullptr);
            // 太郎 and 花子 name each other in 連帯者(1), so 花子 appears as his spouse on his table sheet.
            insert("A0101", "佐藤", "太郎", "1955/4/5", nullptr, "横浜市中区3-4-5", "045-987-6543",
                   "taro.jpg", "BA0101_010101", "花子");
            insert("A010101", "佐藤", "桃子", "1985/6/7", nullptr, "札幌市北区", "011-222-3333",
                   nullptr, nullptr, nullptr);
            insert("BA0101_01", "先々代", "-", nullptr, "故", nullptr, nullptr, nullptr, nullptr,
                   nullptr);
            insert("BA0101_0101", "先代", "-", nullptr, "故", nullptr, nullptr, nullptr, nullptr,
                   nullptr);
            insert("BA0101_010101", "佐藤", "花子", "1957/8/9", nullptr, "横浜市中区3-4-5",
                   "090-5555-6666", nullptr, "A0101", "太郎");
        });
    }

    // The box is looked up by object name each time, so the same call works for both the tree
    // panel and the table panel.
    PrivacyChoicesBox* box() { return find<PrivacyChoicesBox>(q("Frame_Privacy")); }
    // Sets each choice through its widget, as a user would. The combo is matched by the enum's
    // integer stored as item data; if findData returns -1, setCurrentIndex leaves the combo with
    // no selection.
    void choose(bool protect, family::ProtectedName names, bool birthYear) {
        find<QCheckBox>(q("Check_ProtectLiving"))->setChecked(protect);
        auto* combo = find<QComboBox>(q("Combo_ProtectedName"));
        combo->setCurrentIndex(combo->findData(static_cast<int>(names)));
        find<QCheckBox>(q("Check_BirthYearOnly"))->setChecked(birthYear);
    }

    // Holds the redirected QSettings files for the test's lifetime, so the choices saved by one
    // window are read back by the next.
    QTemporaryDir settingsFolder;
    // Receives every PDF the tests print.
    QTemporaryDir output;
};

// Only names go on a tree's sheet: protected, they are kept, cut to the surname or left out
// with the branch, and the sheet says how many it protects.
TEST_F(PrintPrivacyFlow, TreePrintShowsTheChoicesBesideThePanelAndNamesAsChosen) {
    // Opens the tree print panel together with the choices box.
    pressToolbar("print");
    ASSERT_TRUE(box()->isVisible());
    EXPECT_TRUE(find<QCheckBox>(q("Check_ProtectLiving"))->isChecked())
        << "protected until the user chooses otherwise";
    EXPECT_TRUE(find<QComboBox>(q("Combo_ProtectedName"))->isEnabled());
    const auto* panel = find<TreePrintPanel>(q("Frame_TreePrint"));
    // The box's left edge must lie at or past the sheet's width, so the box never covers the
    // sheet.
    EXPECT_GE(box()->x(), panel->sheetSize().width()) << "beside the sheet, never on it";
    // Before any choice, the note already counts 2 protected people.
    EXPECT_TRUE(panel->sheetNote().contains(q("2 人"))) << panel->sheetNote().toStdString();

    choose(true, family::ProtectedName::SurnameOnly, false);
    // Cutting names to the surname does not change how many people are protected.
    EXPECT_TRUE(panel->sheetNote().contains(q("2 人"))) << panel->sheetNote().toStdString();
    saveScreenshot(window.get(), q("print_tree_privacy_panel"));
    desktop.pdfPath = output.filePath(q("tree.pdf"));
    // The first panel command prints; the PDF is written to desktop.pdfPath, which was set just
    // before.
    gui::clickButton(window.get(), q("Command_TreePanel_0"));
    ASSERT_TRUE(QFile::exists(desktop.pdfPath));
    QString text = pdfText(desktop.pdfPath);
    // The dead grandfather keeps his given name, while the living must show only ○○ in place of
    // theirs.
    EXPECT_TRUE(text.contains(q("一郎"))) << text.toStdString();
    EXPECT_TRUE(text.contains(q("○○"))) << text.toStdString();
    for (const char* hidden : {"太郎", "桃子", "花子"}) {
        EXPECT_FALSE(text.contains(q(hidden))) << hidden << "\n" << text.toStdString();
    }
    EXPECT_TRUE(text.contains(q("存命者として保護した 2 人"))) << text.toStdString();
    pageOne(desktop.pdfPath, q("print_tree_privacy_pdf"));
    EXPECT_TRUE(box()->isVisible()) << "the panel stays open with its choices";

    // Leaving protected people out removes their whole branch from the outline.
    choose(true, family::ProtectedName::LeftOut, false);
    EXPECT_EQ(panel->outline().lineCount(), 2) << "the root and 一郎";
    desktop.pdfPath = output.filePath(q("left_out.pdf"));
    gui::clickButton(window.get(), q("Command_TreePanel_0"));
    text = pdfText(desktop.pdfPath);
    EXPECT_FALSE(text.contains(q("○○")));
    // With the branch left out, the sheet carries 省きました instead of the ○○ marks.
    EXPECT_TRUE(text.contains(q("省きました"))) << text.toStdString();

    // The second panel command closes the panel, and the choices box hides with it.
    gui::clickButton(window.get(), q("Command_TreePanel_1"));
    EXPECT_FALSE(box()->isVisible());
}

// A table's sheet: no birth date (only the year when chosen), address, telephone, photo or
// remarks of a protected person, in its text or as a picture.
TEST_F(PrintPrivacyFlow, TablePrintLeavesOutTheDetailsOfTheLiving) {
    // Selects 太郎 before opening the table print, so column 1 of the grid is a living person.
    clickNode(0, "A0101");
    gui::clickButton(window.get(), q("Command_TablePrint_0"));
    ASSERT_TRUE(box()->isVisible());
    const auto* grid = find<PrintGrid>(q("MSFlexGrid3"));
    // Protection is on by default, so his address cell and photo cell start empty.
    EXPECT_TRUE(grid->cells().text(grid_row::kAddress, 1).isEmpty()) << "protected by default";
    EXPECT_TRUE(grid->cells().picture(grid_row::kPhoto, 1).isNull());
    // Turning protection off refills the same cell without reopening the panel.
    choose(false, family::ProtectedName::Kept, false);
    EXPECT_EQ(grid->cells().text(grid_row::kAddress, 1), q("横浜市中区3-4-5"));

    // Protection on with birth year only: the names and years stay, and the full dates, address,
    // telephone, photo and remarks go.
    choose(true, family::ProtectedName::Kept, true);
    EXPECT_TRUE(grid->cells().picture(grid_row::kPhoto, 1).isNull());
    saveScreenshot(window.get(), q("print_table_privacy_panel"));
    desktop.pdfPath = output.filePath(q("table.pdf"));
    gui::clickButton(window.get(), q("Command_TablePanel_0"));
    ASSERT_TRUE(QFile::exists(desktop.pdfPath));
    const QString text = pdfText(desktop.pdfPath);
    // 1955 and 1957 are expected, while 1955/4/5 and 1957/8/9 are not, so the year alone must
    // survive.
    for (const char* shown : {"太郎", "花子", "1955", "1957", "存命者として保護した 2 人"}) {
        EXPECT_TRUE(text.contains(q(shown))) << shown << "\n" << text.toStdString();
    }
    for (const char* hidden : {"1955/4/5", "1957/8/9", "横浜市", "045-987-6543", "090-5555-6666",
                               "taro.jpg", "太郎さんの備考", "花子さんの備考"}) {
        EXPECT_FALSE(text.contains(q(hidden))) << hidden << "\n" << text.toStdString();
    }
    QProcess images;
    // pdfimages -list prints two header lines and then one line per image, so exactly two
    // non-empty lines means the PDF holds no image.
    images.start(q("pdfimages"), {q("-list"), desktop.pdfPath});
    ASSERT_TRUE(images.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(images.readAllStandardOutput())
                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                  .size(),
              2)
        << "no photo on the sheet";
    pageOne(desktop.pdfPath, q("print_table_privacy_pdf"));

    // The dead keep everything; the choice stays for the next print.
    clickNode(0, "A01");
    gui::clickButton(window.get(), q("Command_TablePrint_0"));
    // The checkbox is still on from the previous print.
    EXPECT_TRUE(find<QCheckBox>(q("Check_ProtectLiving"))->isChecked());
    EXPECT_EQ(grid->cells().text(grid_row::kAddress, 1), q("京都市左京区"));
    // The photo of the dead grandfather appears, so protection is applied only to the living.
    EXPECT_FALSE(grid->cells().picture(grid_row::kPhoto, 1).isNull());
}

// Shown once on a sheet, the living are shown on the sheets of the next session too, tree and
// table; the other outputs still start protected.
TEST_F(PrintPrivacyFlow, TheChoiceToShowTheLivingIsKeptForPrintingOnly) {
    pressToolbar("print");
    // Showing the living and then closing the panel is what stores the choice for printing.
    choose(false, family::ProtectedName::Kept, false);
    gui::clickButton(window.get(), q("Command_TreePanel_1"));

    // The same state, services and help are reused for the new window, so only what was written to
    // the redirected settings carries the choice across.
    window.reset(); // the program ends and starts again
    window = std::make_unique<MainWindow>(state, services, help);
    ASSERT_TRUE(window->start());
    clickNode(0, "A0101");
    gui::clickButton(window.get(), q("Command_TablePrint_0"));
    // The table print of the new window starts with protection off.
    EXPECT_FALSE(find<QCheckBox>(q("Check_ProtectLiving"))->isChecked());
    // The address of 太郎 shows at once, without any choice being made.
    EXPECT_EQ(find<PrintGrid>(q("MSFlexGrid3"))->cells().text(grid_row::kAddress, 1),
              q("横浜市中区3-4-5"));
    // A fresh PrivacySettings is built to check that the stored choice does not reach the other
    // outputs.
    const PrivacySettings settings;
    for (const auto other : {family::PrivacyOutput::Gedcom, family::PrivacyOutput::Spreadsheet,
                             family::PrivacyOutput::Chart}) {
        // GEDCOM, spreadsheet and chart output all still start protected.
        EXPECT_TRUE(family::initialOptions(other, settings).protectLiving);
    }
}

} // namespace

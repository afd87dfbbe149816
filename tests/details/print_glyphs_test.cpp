/*
 * Prints the tree and table sheets to PDF and reads the text back with pdftotext, to check that
 * names with kanji beyond U+FFFF, and uncommon kanji within it, come back as the same characters.
 * It also tests pdf_text_map::addMissingCharacters on its own: the function rewrites a PDF painted
 * straight from the tree sheet, given the characters that were drawn and their fonts, and returns
 * how many it added, or -1 for a file that is gone.
 */
#include "chart/pdf_text_map.h"
#include "tree/grid_rows.h"
#include "tree/lineage_tree_model.h"
#include "tree/person_grid_model.h"
#include "ui/details/sheet_printer.h"
#include "ui/details/table_print_panel.h"
#include "ui/details/tree_print_panel.h"

#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Prints through sheet_printer::print, which returns a message only on failure, then runs
// pdftotext with - as output so the text arrives on standard output; pdftotext must be on the
// PATH, and the wait lasts up to 30 seconds.
QString printToPdf(const PrintSheet& sheet, const QString& path) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    const auto problem = sheet_printer::print(printer, sheet);
    EXPECT_FALSE(problem.has_value()) << problem.value_or(QString()).toStdString();
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Names with kanji beyond U+FFFF (𠮷 from Noto CJK, 𩸽 and 𠀋 from the IPA faces) beside ones
// within it that the IPA faces lack or have (髙, 﨑), in regular and bold faces.
const QStringList kNames = {
    QStringLiteral("𠮷田"),
    QStringLiteral("髙﨑"),
    QStringLiteral("𩸽野𠀋"),
    QStringLiteral("𠮷𠮷𩸽"),
};

TEST(PrintGlyphs, NamesBeyondTheBasicPlaneComeBackAsTextFromTheTreeAndTheTable) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());

    // The tree sheet: the title in bold Gothic, the names in Mincho.
    TreePrintPanel tree(nullptr);
    tree.setTitle(QStringLiteral("𠮷田家 家系図"));
    LineageTreeModel model;
    model.addNode(QString(), QStringLiteral("A"), kNames[0], 1);
    for (int i = 1; i < kNames.size(); ++i) {
        model.addNode(QStringLiteral("A"), QStringLiteral("A%1").arg(i), kNames[i], 1);
    }
    tree.showTree(model);

    // The table sheet: names in the small Mincho of the print grid.
    TablePrintPanel table(nullptr);
    // Eleven row heights of 400 and eleven column widths of 1500, the sizes the print grid takes.
    std::array<int, 11> rowHeights;
    rowHeights.fill(400);
    std::array<int, 11> columnWidths;
    columnWidths.fill(1500);
    table.setGridSizes(rowHeights, columnWidths);
    PersonGridModel persons;
    for (int i = 0; i < kNames.size(); ++i) {
        // Surnames go in grid columns 1 to 4, one name per person.
        persons.setText(grid_row::kSurname, i + 1, kNames[i]);
    }
    table.fill(persons, folder.path());

    struct Case {
        const char* what;
        const PrintSheet& sheet;
        QStringList words;
    };
    // The tree also expects the title's first word, since splitting on whitespace breaks the title
    // at its space.
    const Case cases[] = {
        {"tree", tree, kNames + QStringList{QStringLiteral("𠮷田家")}},
        {"table", table, kNames},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.filePath(QStringLiteral("%1.pdf").arg(c.what));
        const QStringList printed =
            printToPdf(c.sheet, path)
                .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const QString& word : c.words) {
            EXPECT_TRUE(printed.contains(word))
                << word.toStdString() << " not in " << printed.join(u' ').toStdString();
        }
    }
}

TEST(PrintGlyphs, AGlyphIsGivenOnlyACharacterWhoseOutlineItHas) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TreePrintPanel tree(nullptr);
    tree.setTitle(QStringLiteral("𠮷田"));
    const QString path = folder.filePath(QStringLiteral("tree.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Paints the sheet directly rather than through sheet_printer::print, and the bytes are kept
    // so that each case starts from the same file.
    QPainter painter(&printer);
    tree.paintSheet(painter);
    painter.end();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();

    struct Case {
        const char* what;
        QList<pdf_text_map::DrawnCharacter> drawn;
        int added;
    };
    const QFont title = tree.findChild<QLabel*>(QStringLiteral("Label_PrintTitle"))->font();
    // Only 𠮷 appears in the title, so reporting 𩸽 alone adds nothing, and reporting 𠮷 beside it
    // adds exactly one.
    const Case cases[] = {
        {"nothing drawn beyond U+FFFF", {}, 0},
        {"another character in the same font", {{U'𩸽', title}}, 0},
        {"the drawn character", {{U'𩸽', title}, {U'𠮷', title}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same bytes are written back before each case, because addMissingCharacters changes
        // the file it is given.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(written);
        file.close();
        EXPECT_EQ(pdf_text_map::addMissingCharacters(path, [&c] { return c.drawn; }), c.added);
    }
}

TEST(PrintGlyphs, AFileThatIsGoneIsReported) {
    EXPECT_EQ(
        pdf_text_map::addMissingCharacters(QStringLiteral("/nonexistent/sheet.pdf"),
                                           [] { return QList<pdf_text_map::DrawnCharacter>(); }),
        -1);
}

} // namespace

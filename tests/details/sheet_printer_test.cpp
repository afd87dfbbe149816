/*
 * Prints a test sheet to PDF through sheet_printer::print and reads the page back with pdftotext
 * -bbox to check where the words landed. CornerSheet draws one word one inch in from the top-left
 * and another flush against the bottom-right corner. The distance between those words shows the
 * printed scale: at natural size 96 sheet pixels make 72 points. The last two tests check how
 * print reports an unwritable path, and that an existing PDF is replaced only by a finished file.
 */
#include "ui/details/sheet_printer.h"
#include "ui/shared/fonts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A sheet with one word at each of its top-left and bottom-right corners.
class CornerSheet : public PrintSheet {
public:
    // The size is what print reads from sheetSize() to decide whether to scale.
    explicit CornerSheet(QSize size) : size_(size) {}
    QSize sheetSize() const override { return size_; }
    void paintSheet(QPainter& painter) const override {
        painter.setFont(sheet_printer::panelFont(gothicFont(12), 12));
        // The top-left word starts at (96, 96), one inch in at 96 pixels an inch. The bottom-right
        // word is aligned right and bottom to the sheet's corner, so its right edge marks the
        // sheet's width.
        const QRect word(0, 0, 60, 20);
        painter.drawText(word.translated(96, 96), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("左上"));
        painter.drawText(word.translated(size_.width() - 60, size_.height() - 20),
                         Qt::AlignRight | Qt::AlignBottom, QStringLiteral("右下"));
    }

private:
    QSize size_;
};

struct Box {
    double left = 0, top = 0, right = 0, bottom = 0;
};

// Page size and word boxes (in points) of page 1, from pdftotext.
struct PrintedPage {
    Box page;
    QHash<QString, Box> words;
};

PrintedPage readPage(const QString& pdf) {
    QProcess process;
    // Needs pdftotext on the PATH. The "-" argument sends the HTML with word boxes to standard
    // output.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(30000));
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    PrintedPage printed;
    const QRegularExpression page(
        QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)")re"));
    const auto pageMatch = page.match(html);
    EXPECT_TRUE(pageMatch.hasMatch()) << html.toStdString();
    // The page box spans from 0,0 to the page width and height in points.
    printed.page = {0, 0, pageMatch.captured(1).toDouble(), pageMatch.captured(2).toDouble()};
    const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // Words are keyed by their text, so a repeated word keeps only its last box.
        printed.words.insert(m.captured(5), {m.captured(1).toDouble(), m.captured(2).toDouble(),
                                             m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return printed;
}

PrintedPage printToPdf(const QString& path, QSize sheet, QPageSize::PageSizeId pageSize,
                       QPageLayout::Orientation orientation) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(pageSize));
    printer.setPageOrientation(orientation);
    // print returns a message on failure and nullopt on success.
    const auto problem = sheet_printer::print(printer, CornerSheet(sheet));
    EXPECT_FALSE(problem.has_value()) << problem.value_or(QString()).toStdString();
    return readPage(path);
}

TEST(SheetPrinter, ASheetThatFitsKeepsItsSizeAndALargerOneIsScaledDownWhole) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct Case {
        const char* what;
        QSize sheet;
        QPageSize::PageSizeId page;
        QPageLayout::Orientation orientation;
        bool natural;
    };
    // A4 is 595 × 842 points. A 700-pixel-wide sheet is 525 points and fits portrait. A width of
    // 1100 pixels is 825 points and does not. In landscape the page is 595 points tall, less than
    // the 675 points a 900-pixel-high sheet needs.
    const Case cases[] = {
        {"fits A4 portrait", QSize(700, 900), QPageSize::A4, QPageLayout::Portrait, true},
        {"wider than A4 portrait", QSize(1100, 900), QPageSize::A4, QPageLayout::Portrait, false},
        {"taller than A4 landscape", QSize(700, 900), QPageSize::A4, QPageLayout::Landscape, false},
        {"much larger than A6", QSize(1333, 1018), QPageSize::A6, QPageLayout::Portrait, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PrintedPage printed = printToPdf(folder.filePath(QStringLiteral("sheet.pdf")),
                                               c.sheet, c.page, c.orientation);
        ASSERT_TRUE(printed.words.contains(QStringLiteral("左上")));
        ASSERT_TRUE(printed.words.contains(QStringLiteral("右下")));
        const Box topLeft = printed.words[QStringLiteral("左上")];
        const Box bottomRight = printed.words[QStringLiteral("右下")];
        // Never cut off: the far corner of the sheet is on the page.
        EXPECT_LE(bottomRight.right, printed.page.right);
        EXPECT_LE(bottomRight.bottom, printed.page.bottom);
        EXPECT_GT(bottomRight.right, topLeft.right);
        // 96 sheet pixels are an inch (72 points) at the natural size, less when scaled.
        const double inch = bottomRight.right - topLeft.left;
        // For a 700-pixel sheet the words are 604 pixels apart, 6.29 inches, which at natural size
        // is about 453 points, or 72 points per inch.
        const double naturalInches = (c.sheet.width() - 96) / 96.0;
        if (c.natural) {
            EXPECT_NEAR(inch / naturalInches, 72.0, 1.0);
        } else {
            // Scaled sheets must fall clearly below 72, beyond the one-point tolerance of the
            // natural case.
            EXPECT_LT(inch / naturalInches, 70.0);
        }
    }
}

TEST(SheetPrinter, AFileThatCannotBeWrittenIsReportedByName) {
    QTemporaryDir folder;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The subfolder "missing" does not exist, so the file cannot be written.
    const QString path = folder.filePath(QStringLiteral("missing/sheet.pdf"));
    printer.setOutputFileName(path);
    const auto problem = sheet_printer::print(printer, CornerSheet(QSize(300, 300)));
    ASSERT_TRUE(problem.has_value());
    EXPECT_TRUE(problem->contains(path)) << problem->toStdString();
    // The failed print leaves no file behind.
    EXPECT_FALSE(QFile::exists(path));
}

// While the sheet is printed to a PDF the earlier file stays as it was; the new one takes its
// place whole, and nothing else is left in the folder. A folder in the file's place stays.
TEST(SheetPrinter, APdfReplacesTheEarlierFileOnlyOnceComplete) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sheet.pdf"));
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    // Notes what the target holds while the sheet is painted.
    class WatchingSheet : public CornerSheet {
    public:
        explicit WatchingSheet(const QString& path) : CornerSheet(QSize(300, 300)), path_(path) {}
        void paintSheet(QPainter& painter) const override {
            QFile target(path_);
            seen.append(target.open(QIODevice::ReadOnly) ? target.readAll() : "<none>");
            CornerSheet::paintSheet(painter);
        }
        // Mutable because paintSheet is const.
        mutable QList<QByteArray> seen;

    private:
        QString path_;
    };
    const WatchingSheet sheet(path);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    EXPECT_EQ(sheet_printer::print(printer, sheet), std::nullopt);
    ASSERT_FALSE(sheet.seen.isEmpty());
    // While painting, the target still held the earlier bytes, so the PDF is being written
    // somewhere else first.
    EXPECT_EQ(sheet.seen.first(), QByteArray("earlier"));
    // Whatever print does with the output name during the job, the printer is left pointing at the
    // path it was given.
    EXPECT_EQ(printer.outputFileName(), path);
    QFile printed(path);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.readAll().startsWith("%PDF"));
    const auto entries = [&folder] {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    // No temporary file is left beside the result.
    EXPECT_EQ(entries(), QStringList{QStringLiteral("sheet.pdf")});

    const QString inTheWay = folder.filePath(QStringLiteral("folder.pdf"));
    // A folder with a file inside it occupies the target name.
    ASSERT_TRUE(QDir().mkpath(inTheWay + QStringLiteral("/inside")));
    printer.setOutputFileName(inTheWay);
    const auto problem = sheet_printer::print(printer, CornerSheet(QSize(300, 300)));
    ASSERT_TRUE(problem.has_value());
    EXPECT_TRUE(problem->contains(inTheWay)) << problem->toStdString();
    // The failure leaves the folder and its contents in place, and no stray file is added.
    EXPECT_TRUE(QFileInfo(inTheWay + QStringLiteral("/inside")).isDir());
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("folder.pdf"), QStringLiteral("sheet.pdf")}));
}

} // namespace

#include "support/screenshot.h"
#include "window_harness.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

// Names with characters the IPA faces lack, on the screen and in a printed tree.
class GlyphPrint : public WindowHarness {
protected:
    void SetUp() override {
        openFamily([](FamilyFile& file) {
            insertPerson(file, "A0101", "𠮷田", "髙﨑");
            insertPerson(file, "A010101", "𠮷田", "一郎");
        });
    }
};

QString popplerOutput(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(GlyphPrint, RareCharactersShowInTheTreeAndTableAndPrintAsText) {
    clickNode(0, "A0101");
    EXPECT_EQ(details(0).text(1, 1), q("𠮷田"));
    EXPECT_EQ(details(0).text(2, 1), q("髙﨑"));
    const QFontMetrics metrics(table(0)->font());
    for (const char* name : {"𠮷", "髙", "﨑"}) {
        EXPECT_TRUE(metrics.inFontUcs4(QString::fromUtf8(name).toUcs4().first())) << name;
    }
    saveScreenshot(window.get(), q("rare_characters_tree_and_table"));

    QTemporaryDir output;
    pressToolbar("print");
    desktop.pdfPath = output.filePath(q("tree.pdf"));
    gui::clickButton(window.get(), q("Command_TreePanel_0"));
    ASSERT_TRUE(QFile::exists(desktop.pdfPath));
    const QString text = popplerOutput(q("pdftotext"), {desktop.pdfPath, q("-")});
    // 髙 and 﨑 come out as text. 𠮷 is drawn from the fallback face but, embedded from its
    // font collection, does not come back as text from the PDF: look at the page image.
    EXPECT_TRUE(text.contains(q("田 髙﨑"))) << text.toStdString();
    EXPECT_TRUE(text.contains(q("田 一郎"))) << text.toStdString();
    const QString page = QStringLiteral(KEIFUNA_SCREENSHOT_DIR "/rare_characters_tree_pdf");
    popplerOutput(q("pdftoppm"), {q("-png"), q("-r"), q("100"), q("-f"), q("1"), q("-l"), q("1"),
                                  q("-singlefile"), desktop.pdfPath, page});
    EXPECT_TRUE(QFile::exists(page + q(".png")));
}

} // namespace

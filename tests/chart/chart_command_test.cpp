/*
 * Runs the chart command as a separate process against family files written into a temporary
 * folder, and checks its exit code, its standard error and the files it leaves. runChart starts
 * the binary with --chart in front of each case's arguments and uses the temporary folder as its
 * working directory, so every relative input and output name resolves there. Each test builds a
 * table of cases and loops over it under SCOPED_TRACE. Results are judged by file size, a SHA-256
 * digest, the raw SVG text, or the words the fixtures extract from a PDF page.
 */
#include "chart_fixtures.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>

namespace {

// Turns the UTF-8 literals used throughout, the kanji file and person names included, into
// QString.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// What one finished run reports: its exit code, and all of its standard error decoded with the
// local 8-bit encoding.
struct Outcome {
    int exitCode;
    QString errors;
};

// The working directory is set before start, so a bare name like 佐藤家.mdb is the file in folder.
// The tests rely only on the exit code and stderr collected after waiting up to 120000 ms.
Outcome runChart(const QStringList& arguments, const QString& folder) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(KEIFUNA_BINARY),
                  QStringList{QStringLiteral("--chart")} + arguments);
    process.waitForFinished(120000);
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

// The SHA-256 of the whole file, taken before and after the runs, so any change to the family
// file's bytes makes the two differ.
QByteArray digest(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The family file is made readable only, for owner, group and others, before any run. Its digest
// and modification time are taken once and compared after all four outputs are drawn from it.
TEST(ChartCommand, DrawsAReadOnlyFamilyWithoutTouchingIt) {
    TempFamily temp;
    const QString family = temp.writeRows(q("佐藤家.mdb"), chart_fixtures::smallFamilies()[5].rows);
    QFile::setPermissions(family, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray before = digest(family);
    const QDateTime modified = QFileInfo(family).lastModified();

    // A plain PDF, a tiled PDF on lowercase a6 paper in landscape, an SVG with horizontal names,
    // and a PNG with an upper-case extension, all of which must succeed; output is the name
    // checked afterwards.
    const struct {
        QStringList arguments;
        const char* output;
    } cases[] = {
        {{q("佐藤家.mdb"), q("chart.pdf")}, "chart.pdf"},
        {{q("佐藤家.mdb"), q("tiles.pdf"), q("--paper"), q("a6"), q("--landscape")}, "tiles.pdf"},
        {{q("佐藤家.mdb"), q("chart.svg"), q("--horizontal-names")}, "chart.svg"},
        {{q("佐藤家.mdb"), q("chart.PNG")}, "chart.PNG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const Outcome outcome = runChart(c.arguments, temp.folder());
        EXPECT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
        // Only existence is checked here: QFileInfo reports size 0 for a missing file, so an
        // output that was not written fails.
        EXPECT_GT(QFileInfo(temp.folder() + QString::fromUtf8(c.output)).size(), 0);
    }
    EXPECT_EQ(digest(family), before);
    EXPECT_EQ(QFileInfo(family).lastModified(), modified);
    // Nothing beside the family: no journal, no part files.
    QStringList left = QDir(temp.folder()).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    // The default sort is case-sensitive by code point, so chart.PNG (capital P) comes before
    // chart.pdf, and the kanji name, above ASCII, comes last.
    EXPECT_EQ(left, (QStringList{q("chart.PNG"), q("chart.pdf"), q("chart.svg"), q("tiles.pdf"),
                                 q("佐藤家.mdb")}));
}

// --right-to-left draws a 横系図: the father right of his sons, the elder above; without it
// the father stands over them, the elder on the right.
TEST(ChartCommand, RightToLeftRunsTheGenerationsLeftwards) {
    TempFamily temp;
    // A father, his two sons A0101 and A0102, and a grandson under the elder. Only the first three
    // are located below.
    temp.writeRows(q("田中家.mdb"), {{q("A01"), q("田中"), q("源蔵")},
                                     {q("A0101"), q("田中"), q("太郎")},
                                     {q("A0102"), q("田中"), q("次郎")},
                                     {q("A010101"), q("田中"), q("健")}});
    // page is the PDF page whose words are read. It is 2 only for the by-branch run split into
    // two-generation sheets.
    const struct {
        QStringList options;
        bool leftward;
        int page; // the first of a split lists its sheets
    } cases[] = {{{}, false, 1},
                 {{q("--right-to-left")}, true, 1},
                 {{q("--right-to-left"), q("--horizontal-names")}, true, 1},
                 {{q("--right-to-left"), q("--by-branch"), q("--generations"), q("2")}, true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        const QString pdf = temp.folder() + q("chart.pdf");
        QFile::remove(pdf);
        const Outcome outcome =
            runChart(QStringList{q("田中家.mdb"), q("chart.pdf")} + c.options, temp.folder());
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
        // Where the first character of each given name stands, a word of its own down a column.
        QHash<QString, QRectF> found;
        // Each word containing one of the three marks records its rectangle; a later match for the
        // same mark replaces an earlier one through insert.
        for (const chart_fixtures::Word& word : chart_fixtures::wordsOf(pdf, c.page)) {
            for (const QString& mark : {q("源"), q("太"), q("次")}) {
                if (word.text.contains(mark)) {
                    found.insert(mark, word.rect);
                }
            }
        }
        // All three must be found; value() on a missing key would give an empty rect and make the
        // position checks meaningless.
        ASSERT_EQ(found.size(), 3);
        const QRectF father = found.value(q("源"));
        const QRectF elder = found.value(q("太"));
        const QRectF younger = found.value(q("次"));
        // The checks read smaller y as higher. Leftwards, the father's left edge lies beyond both
        // sons' right edges, and the elder's bottom is above the younger's top. Otherwise the
        // father ends above the elder, and the elder lies wholly right of the younger.
        if (c.leftward) {
            EXPECT_GT(father.left(), elder.right());
            EXPECT_GT(father.left(), younger.right());
            EXPECT_LT(elder.bottom(), younger.top());
        } else {
            EXPECT_LT(father.bottom(), elder.top());
            EXPECT_GT(elder.left(), younger.right());
        }
    }
}

// Two switches on one SVG: --photos controls how many image elements are embedded, and
// --protect-living controls whether 花子's birth date, with no death date set for her, is written.
TEST(ChartCommand, PhotosAndProtectionOnRequest) {
    TempFamily temp;
    const QString family = temp.writeRows(
        q("佐藤家.mdb"), {{q("A01"), q("佐藤"), q("一郎")}, {q("A0101"), q("佐藤"), q("花子")}});
    chart_fixtures::setColumn(family, q("A01"), Column::Birth, q("1901/2/3"));
    chart_fixtures::setColumn(family, q("A01"), Column::Death, q("1980/5/6"));
    chart_fixtures::setColumn(family, q("A0101"), Column::Birth, q("1985/4/12"));
    // One photo file in the family's photo folder serves both.
    chart_fixtures::givePhotos(family, temp.folder() + q("佐藤家写真"), QSize(800, 600));
    // 花子's photo column names A01.jpg, so with --photos both persons get a picture from the one
    // file. With --protect-living as well only one image remains, so 花子's picture is dropped
    // together with her date.
    chart_fixtures::setColumn(family, q("A0101"), Column::PhotoFile, q("A01.jpg"));
    const struct {
        QStringList options;
        bool livingDate;
        int photos;
    } cases[] = {{{}, true, 0},
                 {{q("--photos")}, true, 2},
                 {{q("--protect-living")}, false, 0},
                 {{q("--photos"), q("--protect-living")}, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        QFile::remove(temp.folder() + q("chart.svg"));
        const Outcome outcome =
            runChart(QStringList{q("佐藤家.mdb"), q("chart.svg")} + c.options, temp.folder());
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
        QFile svg(temp.folder() + q("chart.svg"));
        ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(svg.readAll());
        // 一郎's birth date, with a death date beside it, must appear in every case.
        EXPECT_TRUE(text.contains(q("1901/2/3")));
        EXPECT_EQ(text.contains(q("1985/4/12")), c.livingDate);
        // count() counts each occurrence of the text "<image" in the raw SVG, so each embedded
        // picture must start exactly one such element.
        EXPECT_EQ(text.count(q("<image")), c.photos);
    }
}

// Relationship terms appear only with --relationship-from. Seen from the grandson A010101, his
// father is 父, his father's younger brother 叔父 (never 伯父), and the grandfather 祖父. Seen from
// A0102, the elder son is 兄 and his son and daughter are 甥 and 姪.
TEST(ChartCommand, RelationshipsFromTheChosenPersonOnRequest) {
    TempFamily temp;
    // Grandfather, his sons 太郎 (the elder) and 次郎, and their children.
    const auto families = chart_fixtures::smallFamilies();
    // The fixture family is found by its name, and the assertion stops the test if no family has
    // it.
    const auto cousins = std::find_if(families.begin(), families.end(), [](const auto& family) {
        return std::string(family.name) == "cousins";
    });
    ASSERT_NE(cousins, families.end());
    const QString family = temp.writeRows(q("佐藤家.mdb"), cousins->rows);
    // Sexes are set so that gendered terms can be chosen: A010101 male reads as 甥 and A010102
    // female as 姪, both seen from A0102.
    for (const char* code : {"A01", "A0101", "A0102", "A010101"}) {
        chart_fixtures::setColumn(family, q(code), Column::Sex, column_values::kMale);
    }
    chart_fixtures::setColumn(family, q("A010102"), Column::Sex, column_values::kFemale);
    const struct {
        QStringList options;
        QStringList shown;
        QStringList notShown;
    } cases[] = {
        {{}, {}, {q("本人"), q("父"), q("叔父"), q("祖父"), q("いとこ")}},
        {{q("--relationship-from"), q("A010101")},
         {q("本人"), q("父"), q("叔父"), q("祖父"), q("いとこ")},
         {q("伯父")}},
        // The same family seen from the younger son: his elder brother's children are his
        // nephews and nieces.
        {{q("--relationship-from"), q("A0102")},
         {q("本人"), q("父"), q("兄"), q("甥"), q("姪")},
         {q("叔父"), q("いとこ")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.join(QLatin1Char(' ')).toStdString());
        QFile::remove(temp.folder() + q("chart.svg"));
        const Outcome outcome = runChart(
            QStringList{q("佐藤家.mdb"), q("chart.svg"), q("--horizontal-names")} + c.options,
            temp.folder());
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
        QFile svg(temp.folder() + q("chart.svg"));
        ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(svg.readAll());
        // 次郎 must be drawn in every case, so a missing term cannot be put down to an empty chart.
        EXPECT_TRUE(text.contains(q("次郎")));
        for (const QString& term : c.shown) {
            // A term is matched between > and <, as the whole text of one element. So 父 is not
            // found inside 祖父 or 叔父, and a character inside a person's name does not count.
            EXPECT_TRUE(text.contains(q(">") + term + q("<"))) << term.toStdString();
        }
        for (const QString& term : c.notShown) {
            EXPECT_FALSE(text.contains(q(">") + term + q("<"))) << term.toStdString();
        }
    }
}

// Each refused request must end with the exit code its case gives: 2 for the argument cases and 1
// for unreadable or unwritable files, as the table pairs them. Its stderr must hold the given
// reason. foreign.mdb is plain text that only carries the family extension.
TEST(ChartCommand, WrongRequestsAreRefusedWithAReason) {
    TempFamily temp;
    temp.writeRows(q("family.mdb"), chart_fixtures::smallFamilies()[1].rows);
    QFile foreign(temp.folder() + q("foreign.mdb"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("Not a family file at all, just some text.");
    foreign.close();
    const struct {
        QStringList arguments;
        int exitCode;
        const char* reason;
    } cases[] = {
        {{q("family.mdb"), q("chart.doc")}, 2, ".pdf, .svg, .png"},
        {{q("family.mdb"), q("chart.pdf"), q("--paper"), q("A7")}, 2, "A0〜A6"},
        {{q("family.mdb"), q("chart.pdf"), q("--landscape")}, 2, "--paper"},
        {{q("family.mdb")}, 2, "出力ファイル"},
        {{q("missing.mdb"), q("chart.pdf")}, 1, "missing.mdb"},
        {{q("foreign.mdb"), q("chart.pdf")}, 1, "家系図ファイルではありません"},
        {{q("family.mdb"), q("no/such/folder/chart.pdf")}, 1, "書き込めません"},
        {{q("family.mdb"), q("chart.pdf"), q("--relationship-from"), q("A09")}, 2, "A09"},
        {{q("family.mdb"), q("chart.pdf"), q("--relationship-from")}, 2, "relationship-from"},
        // A picture has no sheets: asking for paper is not passed over in silence.
        {{q("family.mdb"), q("chart.svg"), q("--paper"), q("A4")}, 2, "PDF"},
        {{q("family.mdb"), q("chart.png"), q("--paper"), q("A4")}, 2, "PDF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Outcome outcome = runChart(c.arguments, temp.folder());
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_TRUE(outcome.errors.contains(QString::fromUtf8(c.reason)))
            << outcome.errors.toStdString();
        // Our message, not a painter's complaint before it.
        EXPECT_FALSE(outcome.errors.contains(q("QPainter"))) << outcome.errors.toStdString();
    }
    // After all the refused runs no PDF, SVG or PNG output exists, so a refusal must not leave
    // even an empty or partial file.
    for (const char* left : {"chart.pdf", "chart.svg", "chart.png"}) {
        EXPECT_FALSE(QFileInfo::exists(temp.folder() + q(left))) << left;
    }
}

// The fixture's wife comes from another family. Each output, whether one page, tiled paper, branch
// sheets or a picture, is checked for her name and for the absence of her family's name.
TEST(ChartCommand, PaperAndPicturesLeaveOutReferencesToTheWindowsListOfFamilies) {
    TempFamily temp;
    const auto families = chart_fixtures::smallFamilies();
    const auto married = std::find_if(families.begin(), families.end(), [](const auto& family) {
        return std::string(family.name) == "a spouse's family";
    });
    temp.writeRows(q("married.mdb"), married->rows);
    const struct {
        QStringList arguments;
        const char* output;
    } cases[] = {
        {{q("married.mdb"), q("one.pdf")}, "one.pdf"},
        {{q("married.mdb"), q("tiles.pdf"), q("--paper"), q("A6")}, "tiles.pdf"},
        {{q("married.mdb"), q("branches.pdf"), q("--by-branch"), q("--generations"), q("2")},
         "branches.pdf"},
        {{q("married.mdb"), q("chart.svg"), q("--horizontal-names")}, "chart.svg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const Outcome outcome = runChart(c.arguments, temp.folder());
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors.toStdString();
        const QString path = temp.folder() + QString::fromUtf8(c.output);
        QString text;
        if (path.endsWith(q(".pdf"))) {
            QProcess process;
            // pdftotext with - as its output file writes the page text to standard output, which
            // is read here; an SVG is read directly as text.
            process.start(q("pdftotext"), {path, q("-")});
            process.waitForFinished(60000);
            text = QString::fromUtf8(process.readAllStandardOutput());
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            text = QString::fromUtf8(file.readAll());
        }
        // The wife is drawn; the numbered reference to her family's chart, which no file
        // holds, is not.
        EXPECT_TRUE(text.contains(q("𠮷"))) << text.toStdString();
        EXPECT_FALSE(text.contains(q("鈴木家"))) << text.toStdString();
    }
}

} // namespace

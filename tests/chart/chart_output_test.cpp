/*
 * Checks that chart_output::write turns a ChartLayout into PDF, SVG and PNG files that really hold
 * what the layout says. Each test writes a small or generated family file, opens it as a graph,
 * builds a layout with the shared default style, writes outputs into the TempFamily folder, and
 * then reads them back. PDFs are read through pdfinfo and pdftotext via the fixtures' run and
 * wordsOf, SVG as text or XML, and PNG as an image. PDF positions come back in points while the
 * layout works in chart units, so boxes are converted with 72/254 before words are matched to
 * them. TilePlan and paperSizeByName are also checked directly for how paper splits a large chart,
 * and ChartPrivacy with ChartPhotos for what protection keeps out of every file.
 */
#include "chart/chart_layout.h"
#include "chart/chart_output.h"
#include "chart/chart_pages.h"
#include "chart/chart_photos.h"
#include "chart/chart_privacy.h"
#include "chart_fixtures.h"
#include "family_generator.h"
#include "store/lineage_codes.h"
#include "support/death_words.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

using chart_fixtures::run;
using chart_fixtures::Word;
using chart_fixtures::wordsOf;

// Turns a UTF-8 literal into a QString, so the Japanese names and 𠮷, which lies outside the basic
// plane, arrive intact.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Built on the first call and handed out again after that, so every layout in these tests shares
// one default ChartStyle.
std::shared_ptr<const ChartStyle> style() {
    static const auto shared = std::make_shared<const ChartStyle>();
    return shared;
}

// A copy beside the screenshots, for looking at what the chart prints.
void keepForLooking(const QString& path, const QString& name) {
    // The folder is fixed when the tests are built, through a macro, and is created if it is
    // missing.
    const QString folder = QStringLiteral(KEIFUNA_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    // QFile::copy does not overwrite an existing file, so the copy from an earlier run is removed
    // first.
    QFile::remove(folder + QLatin1Char('/') + name);
    QFile::copy(path, folder + QLatin1Char('/') + name);
}

int pageCount(const QString& pdf) {
    // Reads the number after "Pages:" in pdfinfo's report; if the pattern is not found, the empty
    // capture turns into 0 pages.
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(info).captured(1).toInt();
}

// Ten persons over three generations, two of them married, one name with 𠮷.
std::vector<TempFamily::Row> tenPersons() {
    // Spouse codes come from the fixture, built from the partner's code and the number 1, so each
    // married pair points at each other.
    const QString wife = chart_fixtures::spouseOf(q("A01"), 1);
    const QString daughterInLaw = chart_fixtures::spouseOf(q("A0101"), 1);
    // Each row gives a code, surname and given name, then spouse pairs of code and given name, and
    // on the first row a date; child codes add two digits to the parent's code.
    return {{q("A01"), q("𠮷田"), q("一郎"), {{wife, q("梅子")}}, q("1920/3/1")},
            {wife, q("田中"), q("梅子"), {{q("A01"), q("一郎")}}},
            {q("A0101"), q("𠮷田"), q("太郎"), {{daughterInLaw, q("桜")}}},
            {daughterInLaw, q("山本"), q("桜"), {{q("A0101"), q("太郎")}}},
            {q("A0102"), q("𠮷田"), q("花子")},
            {q("A0103"), q("𠮷田"), q("次郎")},
            {q("A010101"), q("𠮷田"), q("健一")},
            {q("A010102"), q("𠮷田"), q("ゆうこ")},
            {q("A010103"), q("𠮷田"), q("翔")},
            {q("A010104"), q("𠮷田"), q("美咲")}};
}

// For both directions of names, every character of every name must be found as PDF text inside the
// box the layout drew for that person.
TEST(ChartOutput, PdfNamesAreTextWhereTheLayoutPutThem) {
    TempFamily temp;
    const OpenedFamily opened(temp.writeRows(q("ten.mdb"), tenPersons()));
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        ChartOptions options;
        options.verticalNames = vertical;
        const ChartLayout layout = ChartLayout::build(opened.graph, options, style());
        // All ten rows, spouses included, become boxes.
        ASSERT_EQ(layout.boxes().size(), 10U);
        const QString pdf = temp.folder() + (vertical ? q("v.pdf") : q("h.pdf"));
        // A missing paper gives a single page, and nullopt back means the write worked; an error
        // comes back as a message.
        ASSERT_EQ(chart_output::write(layout, pdf, std::nullopt), std::nullopt);
        EXPECT_EQ(pageCount(pdf), 1);
        keepForLooking(pdf, vertical ? q("chart_ten_vertical.pdf") : q("chart_ten_horizontal.pdf"));
        const std::vector<Word> words = wordsOf(pdf, 1);
        // A chart unit is a tenth of a millimetre; pdftotext counts points.
        const double pointsPerUnit = 72.0 / 254.0;
        for (const ChartLayout::Box& box : layout.boxes()) {
            // Moves the box from chart units to points, so a box 254 units wide becomes 72 points
            // wide.
            const QRectF rect(box.rect.topLeft() * pointsPerUnit, box.rect.size() * pointsPerUnit);
            // Every character of the name (𠮷 too) is found as text inside the person's box.
            QString found;
            // A word counts for a box only when its centre lies inside it, so a word grazing a
            // neighbour's edge is not claimed twice.
            for (const Word& word : words) {
                if (rect.contains(word.rect.center())) {
                    found += word.text;
                }
            }
            // The name is split on its space into surname and given name; joining every word found
            // first lets a part that pdftotext broke into pieces still match.
            for (const QString& part : box.name.split(QLatin1Char(' '))) {
                EXPECT_TRUE(found.contains(part))
                    << box.name.toStdString() << " found " << found.toStdString();
            }
        }
    }
}

// A chart much smaller than its one sheet is enlarged to fill it and stands in its middle.
TEST(ChartOutput, ASmallChartFillsTheMiddleOfItsSheet) {
    TempFamily temp;
    const OpenedFamily opened(temp.writeRows(q("ten.mdb"), tenPersons()));
    const ChartLayout layout = ChartLayout::build(opened.graph, ChartOptions{}, style());
    // Where the names stand, on the first page.
    const auto extentOf = [](const QString& pdf) {
        // The rectangle starts null and is grown by each word's rectangle, so it ends as the
        // extent of all text on the page.
        QRectF drawn;
        for (const Word& word : wordsOf(pdf, 1)) {
            drawn = drawn.isNull() ? word.rect : drawn.united(word.rect);
        }
        return drawn;
    };
    // The same layout written with no paper gives the natural size, against which the enlargement
    // on A4 is measured.
    const QString natural = temp.folder() + q("natural.pdf");
    ASSERT_EQ(chart_output::write(layout, natural, std::nullopt), std::nullopt);
    const QRectF atFullSize = extentOf(natural);
    ASSERT_FALSE(atFullSize.isNull());
    for (const bool landscape : {false, true}) {
        SCOPED_TRACE(landscape ? "landscape" : "portrait");
        const QString pdf = temp.folder() + q("a4.pdf");
        // Only size and orientation are given here, so the sheet count and scale keep their
        // defaults.
        const ChartPaper paper{QPageSize::A4, landscape};
        ASSERT_EQ(chart_output::write(layout, pdf, paper), std::nullopt);
        ASSERT_EQ(pageCount(pdf), 1);
        // A4 is about 595 × 842 points; landscape swaps the two.
        const QSizeF sheet = QPageSize(QPageSize::A4).size(QPageSize::Point);
        const QSizeF page = landscape ? sheet.transposed() : sheet;
        const QRectF drawn = extentOf(pdf);
        ASSERT_FALSE(drawn.isNull());
        // The names' extent is centred on the sheet, enlarged alike both ways, and reaches
        // across most of the sheet one way.
        EXPECT_NEAR(drawn.center().x(), page.width() / 2, page.width() * 0.05);
        EXPECT_NEAR(drawn.center().y(), page.height() / 2, page.height() * 0.05);
        // If the names span 100 points across at natural size and 250 on A4, the factor is 2.5,
        // and the height ratio must lie within 0.125 of it.
        const double enlarged = drawn.width() / atFullSize.width();
        EXPECT_GT(enlarged, 1.5);
        EXPECT_NEAR(drawn.height() / atFullSize.height(), enlarged, 0.05 * enlarged);
        EXPECT_TRUE(drawn.width() > page.width() * 0.55 || drawn.height() > page.height() * 0.55)
            << drawn.width() << " × " << drawn.height();
        keepForLooking(pdf,
                       landscape ? q("chart_small_a4_landscape.pdf") : q("chart_small_a4.pdf"));
    }
}

TEST(ChartOutput, TilesCoverTheChartWithinThePaper) {
    const QRectF chart(0, 0, 52000, 9000); // 5.2 m × 0.9 m
    // Each case gives a paper name, landscape or not, the sheets across (0 leaves the count to the
    // plan, since only a positive value is checked), and the scale.
    const struct {
        const char* paper;
        bool landscape;
        int sheetsWide;
        double scale;
    } cases[] = {{"A4", false, 0, 1.0}, {"A4", true, 0, 0.5},  {"A0", false, 0, 1.0},
                 {"B5", true, 3, 1.0},  {"A6", false, 1, 1.0}, {"b4", false, 0, 2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        // Lookup is by name; "b4" in lower case is expected to be found as well.
        const auto size = paperSizeByName(q(c.paper));
        ASSERT_TRUE(size.has_value());
        const TilePlan plan(chart, ChartPaper{*size, c.landscape, c.sheetsWide, c.scale});
        const QRectF sheet(QPointF(0, 0), plan.sheet());
        // The sheet's longer side follows the landscape flag.
        EXPECT_EQ(plan.sheet().width() > plan.sheet().height(), c.landscape);
        EXPECT_TRUE(sheet.contains(plan.printable()));
        if (c.sheetsWide > 0) {
            EXPECT_EQ(plan.columns(), c.sheetsWide);
        }
        // Together the tiles cover the chart, each sharing the overlap with its neighbours,
        // and none adds a sheet that would print nothing.
        const QRectF last = plan.chartArea(plan.rows() - 1, plan.columns() - 1);
        // The first tile begins at the chart's corner, and the last tile, bottom right, reaches
        // the chart's right and bottom edges, allowing 1e-6 for rounding.
        EXPECT_EQ(plan.chartArea(0, 0).topLeft(), chart.topLeft());
        EXPECT_GE(last.right(), chart.right() - 1e-6);
        EXPECT_GE(last.bottom(), chart.bottom() - 1e-6);
        if (plan.columns() > 1) {
            // The last column still starts inside the chart, so no column lies wholly beyond it.
            EXPECT_LT(last.left(), chart.right());
            // The overlap is measured in chart units between the first two tiles of the top row,
            // then scaled by the print scale and divided by units per millimetre, giving
            // millimetres on paper to compare with kOverlap.
            const double overlap = plan.chartArea(0, 0).right() - plan.chartArea(0, 1).left();
            EXPECT_NEAR(overlap * plan.scale() / chart_units::kPerMillimetre, TilePlan::kOverlap,
                        1e-6);
        }
        if (plan.rows() > 1) {
            EXPECT_LT(last.top(), chart.bottom());
        }
    }
    // Sizes that are not offered, an empty name, a bare letter and a non-ISO name are all refused.
    for (const char* wrong : {"A7", "C4", "", "A", "Letter"}) {
        EXPECT_FALSE(paperSizeByName(q(wrong)).has_value()) << wrong;
    }
    // "B4" means the Japanese B4, not the ISO one.
    EXPECT_EQ(paperSizeByName(q("B4")), QPageSize::JisB4);
}

TEST(ChartOutput, TiledPrintOfASparseFamilySkipsEmptySheets) {
    TempFamily temp;
    const QString path = temp.folder() + q("large.mdb");
    // A generated family of 2000 persons forms the bulk of the chart.
    writeRealisticFamily(path, 2000);
    // One line of descent goes on for twelve more generations, one child each: below the
    // others, the chart holds only that line.
    QString deepest;
    {
        // In its own block, so this graph is gone before FamilyFile writes to the same file.
        const OpenedFamily generated(path);
        // The longest main-lineage code belongs to the deepest generation, since each generation
        // lengthens the code.
        for (const FamilyGraph::PersonId person : generated.graph.personsInCodeOrder()) {
            const QString code = generated.graph.code(person).toString();
            if (generated.graph.kind(person) == FamilyGraph::Kind::MainLineage &&
                code.size() > deepest.size()) {
                deepest = code;
            }
        }
    }
    {
        FamilyFile file = FamilyFile::open(path);
        for (int generation = 1; generation <= 12; ++generation) {
            // Each pass takes the first child of the last code added, so the twelve rows form one
            // unbroken line downwards.
            deepest = *lineage::childCode(deepest, 1);
            // Only code, surname and given name are written, the given name counting the
            // generation from 1 to 12.
            file.execute(
                q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\") VALUES (?, ?, ?)"),
                {deepest, q("末裔"), q("第") + QString::number(generation) + q("代")});
        }
    }
    const OpenedFamily opened(path);
    const ChartLayout layout = ChartLayout::build(opened.graph, ChartOptions{}, style());
    const ChartPaper paper{QPageSize::A4, false};
    // Plans A4 portrait sheets for the whole layout, without writing anything.
    const TilePlan plan = chart_output::planSheets(layout, paper);
    // The long narrow line makes the grid of tiles large while most of it holds nothing, so fewer
    // than half are printed.
    ASSERT_GT(plan.tileCount(), 1);
    ASSERT_LT(plan.printedCount(), plan.tileCount() / 2);
    std::vector<std::pair<int, int>> printed;
    for (int row = 0; row < plan.rows(); ++row) {
        for (int column = 0; column < plan.columns(); ++column) {
            const QRectF area = plan.chartArea(row, column);
            // A sheet is printed when a box, a reference under one or a line falls on it; a
            // line-only sheet keeps the pasted chart whole.
            const bool holdsSomething =
                std::any_of(layout.boxes().begin(), layout.boxes().end(),
                            [&area](const auto& box) { return box.rect.intersects(area); }) ||
                std::any_of(layout.marks().begin(), layout.marks().end(),
                            [&area](const auto& mark) { return mark.rect.intersects(area); }) ||
                std::any_of(layout.lines().begin(), layout.lines().end(),
                            [&area](const auto& line) {
                                // A line has no width; a hair of it tells whether it crosses the
                                // sheet.
                                return QRectF(line.line.p1(), line.line.p2())
                                    .normalized()
                                    .adjusted(-0.01, -0.01, 0.01, 0.01)
                                    .intersects(area);
                            });
            // The plan must print a sheet exactly when the test's own rule finds something on it,
            // no more and no fewer.
            EXPECT_EQ(plan.isPrinted(row, column), holdsSomething) << row << "-" << column;
            if (plan.isPrinted(row, column)) {
                printed.emplace_back(row, column);
            }
        }
    }
    const QString pdf = temp.folder() + q("tiles.pdf");
    ASSERT_EQ(chart_output::write(layout, pdf, paper), std::nullopt);
    keepForLooking(pdf, q("chart_tiled_a4.pdf"));
    const auto wordsOn = [&pdf](int page) {
        QStringList words;
        for (const Word& word : wordsOf(pdf, page)) {
            words.append(word.text);
        }
        return words;
    };
    // The index comes first, over as many pages as its map takes; the names come last.
    const int pages = pageCount(pdf);
    // Index pages are counted from the front for as long as each page carries the index heading;
    // their words are kept to look labels up in.
    int indexPages = 0;
    QStringList index;
    while (indexPages < pages &&
           wordsOn(indexPages + 1).join(QString()).contains(q("家系図索引"))) {
        index += wordsOn(indexPages + 1);
        ++indexPages;
    }
    ASSERT_GE(indexPages, 1);
    // The pages are the index, then the printed sheets, then the name pages; with 30 pages, 2 of
    // index and 25 sheets, 3 name pages remain.
    const int namePages = pages - indexPages - plan.printedCount();
    ASSERT_GE(namePages, 1);
    // Each of those last pages must carry the name index heading.
    for (int page = pages - namePages + 1; page <= pages; ++page) {
        EXPECT_TRUE(wordsOn(page).join(QString()).contains(q("人名索引"))) << page;
    }
    // Each printed sheet carries its own label, in order; the index labels exactly those.
    for (size_t i = 0; i < printed.size(); ++i) {
        const QString label = TilePlan::label(printed[i].first, printed[i].second);
        // Only the first three sheets and the last are read; the sheet numbered i in print order
        // is page indexPages + i + 1, and its first word must be its label.
        if (i < 3 || i + 1 == printed.size()) {
            const QStringList sheet = wordsOn(static_cast<int>(i) + indexPages + 1);
            ASSERT_FALSE(sheet.isEmpty());
            EXPECT_EQ(sheet.front(), label) << i;
        }
        // Every printed sheet's label appears in the index.
        EXPECT_TRUE(index.contains(label)) << label.toStdString();
    }
    for (int row = 0; row < plan.rows(); ++row) {
        for (int column = 0; column < plan.columns(); ++column) {
            // No sheet left out of the print is named in the index.
            if (!plan.isPrinted(row, column)) {
                EXPECT_FALSE(index.contains(TilePlan::label(row, column)));
            }
        }
    }
    // The last of the long line is listed with the sheet its box is printed on.
    const ChartLayout::Box* last = nullptr;
    for (const ChartLayout::Box& box : layout.boxes()) {
        // The last box whose name ends that way is kept.
        last = box.name.endsWith(q("第12代")) ? &box : last;
    }
    ASSERT_NE(last, nullptr);
    QString listed;
    // Name pages are searched in order and the search stops on the page where a label was found.
    for (int page = pages - namePages + 1; page <= pages && listed.isEmpty(); ++page) {
        const std::vector<Word> words = wordsOf(pdf, page);
        for (const Word& word : words) {
            if (word.text != q("第12代")) {
                continue;
            }
            // The sheet stands right of the name, on its line.
            double nearest = 1e9;
            // The nearest word to the right whose centre lies within 2 points of the name's line
            // is taken as the sheet label listed for it.
            for (const Word& other : words) {
                if (std::abs(other.rect.center().y() - word.rect.center().y()) < 2 &&
                    other.rect.left() > word.rect.right() &&
                    other.rect.left() - word.rect.right() < nearest) {
                    nearest = other.rect.left() - word.rect.right();
                    listed = other.text;
                }
            }
        }
    }
    bool onIt = false;
    // The listed label must name a printed sheet whose area holds the centre of the last person's
    // box.
    for (const auto& [row, column] : printed) {
        if (TilePlan::label(row, column) == listed) {
            onIt = plan.chartArea(row, column).contains(last->rect.center());
        }
    }
    EXPECT_TRUE(onIt) << listed.toStdString();
}

TEST(ChartOutput, ProtectionLeavesLivingPersonsDatesAndPhotosOutOfFiles) {
    TempFamily temp;
    // A grandfather who died, a father and a daughter with nothing to say they died.
    const QString path = temp.writeRows(q("living.mdb"), {{q("A01"), q("佐藤"), q("一郎")},
                                                          {q("A0101"), q("佐藤"), q("太郎")},
                                                          {q("A010101"), q("佐藤"), q("花子")}});
    using chart_fixtures::setColumn;
    // Only the grandfather has a death date; the other two have births and nothing more.
    setColumn(path, q("A01"), Column::Birth, q("1901/2/3"));
    setColumn(path, q("A01"), Column::Death, q("1980/5/6"));
    setColumn(path, q("A0101"), Column::Birth, q("1950/6/7"));
    setColumn(path, q("A010101"), Column::Birth, q("1985/4/12"));
    const QString folder = temp.folder() + q("living写真");
    chart_fixtures::givePhotos(path, folder, QSize(400, 300)); // A01 and A010101
    const OpenedFamily opened(path);
    // The privacy filter is built for a fixed date, so what counts as living does not hang on the
    // day the test runs.
    const ChartPrivacy privacy(opened.graph, QDate(2026, 12, 13));
    for (const bool vertical : {true, false}) {
        for (const bool protect : {false, true}) {
            SCOPED_TRACE(std::string(vertical ? "vertical" : "horizontal") +
                         (protect ? ", protected" : ""));
            ChartOptions options;
            options.verticalNames = vertical;
            ChartContent content;
            // With no filter the chart shows everything; with it the filter decides what each box
            // may show.
            content.privacy = protect ? &privacy.filter() : nullptr;
            content.photos = std::make_shared<ChartPhotos>(folder);
            const ChartLayout layout = ChartLayout::build(opened.graph, options, style(), content);
            const QString svg = temp.folder() + q("chart.svg");
            const QString pdf = temp.folder() + q("chart.pdf");
            ASSERT_EQ(chart_output::write(layout, svg, std::nullopt), std::nullopt);
            ASSERT_EQ(chart_output::write(layout, pdf, ChartPaper{QPageSize::A4, true}),
                      std::nullopt);
            QFile file(svg);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString svgText = QString::fromUtf8(file.readAll());
            // Line breaks are taken out so a date wrapped across lines by pdftotext still matches.
            const QString pdfText = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})
                                        .remove(QLatin1Char('\n'));
            // The same rules hold for the SVG text and for the text read out of the PDF.
            for (const QString& text : {svgText, pdfText}) {
                // The names stay; the dead man's dates stay; the living's dates go.
                EXPECT_TRUE(text.contains(q("花"))) << text.left(2000).toStdString();
                EXPECT_TRUE(text.contains(q("1901/2/3")));
                EXPECT_TRUE(text.contains(q("1980/5/6")));
                EXPECT_EQ(text.contains(q("1950/6/7")), !protect);
                EXPECT_EQ(text.contains(q("1985/4/12")), !protect);
            }
            // The photos: both, or only the dead man's.
            EXPECT_EQ(svgText.count(q("<image")), protect ? 1 : 2);
            if (!vertical && !protect) {
                keepForLooking(pdf, q("chart_photos.pdf"));
            }
        }
    }
}

// A word in the death column that is no death leaves the father living: his birth date and
// photo stay out of the chart, as they go into it once the column says he died.
TEST(ChartOutput, AWordThatIsNoDeathKeepsThePersonProtected) {
    TempFamily temp;
    const QString path = temp.writeRows(
        q("words.mdb"), {{q("A0101"), q("佐藤"), q("太郎")}, {q("A01"), q("佐藤"), q("一郎")}});
    using chart_fixtures::setColumn;
    setColumn(path, q("A01"), Column::Death, q("1980/5/6"));
    setColumn(path, q("A0101"), Column::Birth, q("1950/6/7"));
    const QString folder = temp.folder() + q("words写真");
    chart_fixtures::givePhotos(path, folder, QSize(400, 300)); // A0101
    // Every word the program treats as no death is tried, then one real date, which alone counts
    // as a death.
    std::vector<const char*> texts(kLivingDeathTexts.begin(), kLivingDeathTexts.end());
    texts.push_back("1990/1/1");
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const bool died = q(text) == q("1990/1/1");
        // The column is overwritten each pass and the file reopened, so the graph and the filter
        // see the new word.
        setColumn(path, q("A0101"), Column::Death, q(text));
        const OpenedFamily opened(path);
        const ChartPrivacy privacy(opened.graph, QDate(2026, 12, 13));
        ChartContent content;
        content.privacy = &privacy.filter();
        content.photos = std::make_shared<ChartPhotos>(folder);
        const ChartLayout layout =
            ChartLayout::build(opened.graph, ChartOptions{}, style(), content);
        const QString svg = temp.folder() + q("words.svg");
        ASSERT_EQ(chart_output::write(layout, svg, std::nullopt), std::nullopt);
        QFile file(svg);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString svgText = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(svgText.contains(q("太"))) << "his name stays";
        EXPECT_EQ(svgText.contains(q("1950/6/7")), died);
        // The father's photo appears only when he is taken as dead; the grandfather got none,
        // since the comment above gives the photo to A0101 alone.
        EXPECT_EQ(svgText.count(q("<image")), died ? 1 : 0);
    }
}

TEST(ChartOutput, ProgressGrowsWhileTheChartIsDrawn) {
    TempFamily temp;
    const QString path = temp.folder() + q("family.mdb");
    writeRealisticFamily(path, 1000);
    const OpenedFamily opened(path);
    const ChartLayout layout = ChartLayout::build(opened.graph, ChartOptions{}, style());
    const struct {
        const char* file;
        std::optional<ChartPaper> paper;
    } cases[] = {{"one.pdf", std::nullopt},
                 {"sheets.pdf", ChartPaper{QPageSize::A3, true}},
                 {"chart.svg", std::nullopt},
                 {"chart.png", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<double> heard;
        // Records each report as a share of the total; the total must be positive and the callback
        // answers true each time.
        const auto progress = [&heard](qint64 done, qint64 total) {
            EXPECT_GT(total, 0);
            heard.push_back(static_cast<double>(done) / static_cast<double>(total));
            return true;
        };
        ASSERT_EQ(chart_output::write(layout, temp.folder() + q(c.file), c.paper, progress),
                  std::nullopt);
        // More than three reports, never going back, ending between 0.8 and 1.
        ASSERT_GT(heard.size(), 3U);
        EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
        EXPECT_LE(heard.back(), 1.0);
        EXPECT_GT(heard.back(), 0.8);
    }
}

TEST(ChartOutput, SvgAndPngHoldTheWholeChart) {
    TempFamily temp;
    const OpenedFamily opened(temp.writeRows(q("ten.mdb"), tenPersons()));
    const ChartLayout layout = ChartLayout::build(opened.graph, ChartOptions{}, style());

    const QString svg = temp.folder() + q("chart.svg");
    ASSERT_EQ(chart_output::write(layout, svg, std::nullopt), std::nullopt);
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    // 𠮷 must be written as a real character in a text element, whether closing it or followed by a
    // nested tag.
    EXPECT_TRUE(content.contains(q(">𠮷</text>")) || content.contains(q(">𠮷<")));
    EXPECT_TRUE(content.contains(q("梅")));

    const QString png = temp.folder() + q("chart.png");
    ASSERT_EQ(chart_output::write(layout, png, std::nullopt), std::nullopt);
    keepForLooking(svg, q("chart_ten.svg"));
    keepForLooking(png, q("chart_ten.png"));
    const QImage image(png);
    ASSERT_FALSE(image.isNull());
    // The PNG keeps the layout's proportions within 0.02 of its width to height ratio.
    EXPECT_NEAR(static_cast<double>(image.width()) / image.height(),
                layout.bounds().width() / layout.bounds().height(), 0.02);

    // A folder that cannot be written: a message, and nothing left behind.
    const QString missing = temp.folder() + q("none/chart.pdf");
    // Writing into a folder that does not exist gives back a message and leaves no file behind.
    const auto error = chart_output::write(layout, missing, std::nullopt);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(q("書き込めません"))) << error->toStdString();
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST(ChartOutput, SvgOfALargeFamilyIsOnePictureWithEveryNameOnce) {
    TempFamily temp;
    const QString path = temp.folder() + q("large.mdb");
    writeRealisticFamily(path, 6000);
    const OpenedFamily opened(path);
    ChartOptions options;
    // Family marks are turned off, so the characters compared come from boxes, line notes and
    // marks as the layout holds them.
    options.familyMarks = false;
    const ChartLayout layout = ChartLayout::build(opened.graph, options, style());
    const QString svg = temp.folder() + q("large.svg");
    ASSERT_EQ(chart_output::write(layout, svg, std::nullopt), std::nullopt);
    QFile file(svg);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&file);
    int roots = 0;
    // Every character drawn, spaces aside, as many times as it is drawn.
    QHash<char32_t, int> drawn;
    // Counts characters by code point, so 𠮷 is one character and not two halves; space is skipped
    // since its count depends on layout.
    const auto count = [](QHash<char32_t, int>& into, const QString& text) {
        forEachCharacter(text, [&into](char32_t code) {
            if (!QChar::isSpace(code)) {
                ++into[code];
            }
        });
    };
    QString viewBox;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        // Counts root svg elements and keeps the viewBox, which must match the layout's bounds.
        if (xml.name() == QStringLiteral("svg")) {
            ++roots;
            viewBox = xml.attributes().value(q("viewBox")).toString();
        } else if (xml.name() == QStringLiteral("text")) {
            // Collects the text of nested elements too, so text split into child elements still
            // counts in full.
            count(drawn, xml.readElementText(QXmlStreamReader::IncludeChildElements));
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(roots, 1);
    EXPECT_EQ(
        viewBox,
        QStringLiteral("0 0 %1 %2").arg(layout.bounds().width()).arg(layout.bounds().height()));
    QHash<char32_t, int> written;
    for (const ChartLayout::Box& box : layout.boxes()) {
        // Every text a box can show: name, former name, birth and death.
        for (const QString* text : {&box.name, &box.former, &box.birth, &box.death}) {
            count(written, *text);
        }
    }
    for (const ChartLayout::Line& line : layout.lines()) {
        count(written, line.note());
    }
    for (const ChartLayout::Mark& mark : layout.marks()) {
        count(written, mark.text);
    }
    // Rows of several hundred boxes: the picture is drawn in parts, cut between boxes.
    std::vector<int> perGeneration(layout.generationCount(), 0);
    for (const ChartLayout::Box& box : layout.boxes()) {
        ++perGeneration[box.generation];
    }
    // At least one generation holds more than 600 boxes, so the drawing must be cut into parts.
    ASSERT_GT(*std::max_element(perGeneration.begin(), perGeneration.end()), 600);
    // Equal counts per character mean no text was lost or drawn twice where the parts meet.
    EXPECT_EQ(drawn, written);
}

} // namespace

#include "chart/branch_sheets.h"
#include "chart/chart_output.h"
#include "chart_fixtures.h"
#include "family/kinship.h"
#include "family/person_facts.h"
#include "family_generator.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <map>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

std::shared_ptr<const ChartStyle> style() {
    static const auto shared = std::make_shared<const ChartStyle>();
    return shared;
}

QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr,
            const QString& folder = QString()) {
    QProcess process;
    if (!folder.isEmpty()) {
        process.setWorkingDirectory(folder);
    }
    process.start(program, arguments);
    process.waitForFinished(300000);
    if (exitCode != nullptr) {
        *exitCode = process.exitCode();
    }
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

struct Word {
    QRectF rect; // points
    QString text;
};

// The words of every page of `pdf`, by page from 0, with their boxes.
std::vector<std::vector<Word>> wordsByPage(const QString& pdf) {
    const QString html = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, q("-")});
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<std::vector<Word>> pages;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        if (match.captured(1).isEmpty()) {
            pages.emplace_back();
            continue;
        }
        const QPointF from(match.captured(1).toDouble(), match.captured(2).toDouble());
        const QPointF to(match.captured(3).toDouble(), match.captured(4).toDouble());
        pages.back().push_back({QRectF(from, to), match.captured(5)});
    }
    return pages;
}

QRectF inPoints(const QRectF& mm) {
    const double pointsPerMm = 72.0 / 25.4;
    return QRectF(mm.topLeft() * pointsPerMm, mm.size() * pointsPerMm);
}

// The words whose middle lies in `rect`, left to right on a line, else top to bottom down a
// column (a rare kanji from another face stands a little higher on a line).
QString textIn(const std::vector<Word>& words, const QRectF& rect, bool line = true) {
    std::vector<Word> inside;
    for (const Word& word : words) {
        if (rect.contains(word.rect.center())) {
            inside.push_back(word);
        }
    }
    std::sort(inside.begin(), inside.end(), [line](const Word& a, const Word& b) {
        return line ? a.rect.left() < b.rect.left() : a.rect.top() < b.rect.top();
    });
    QString text;
    for (const Word& word : inside) {
        text += word.text;
    }
    return text;
}

bool isIdeograph(QChar c) {
    return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
}

QString withoutSpaces(QString text) {
    return text.remove(QLatin1Char(' ')).remove(QChar(0x3000));
}

// Writes the sheets of a generated family and reads them back from the PDF: every person has
// one place, every continuation names a sheet that exists and continues that person, the parts
// stand in bands that do not overlap, a sheet is begun only when the next part would not fit
// on the one before, and every name prints at least at the smallest size.
void expectBranchSheetsHold(const QString& family, const ChartPaper& paper, bool vertical,
                            bool leftward, const QString& pdf) {
    const OpenedFamily opened(family);
    ChartOptions options;
    options.verticalNames = vertical;
    options.flow = leftward ? ChartOptions::Flow::Leftward : ChartOptions::Flow::Down;
    options.familyMarks = false;
    const ChartLayout whole = ChartLayout::build(opened.graph, options, style());
    const BranchSheets sheets =
        BranchSheets::build(opened.graph, options, style(), ChartContent{}, paper);
    const auto& parts = sheets.parts();
    ASSERT_GT(parts.size(), 3U);

    // Each box of the whole chart is in one part, except where it is repeated at a branch's head.
    std::map<FamilyGraph::PersonId, int> expected;
    for (const ChartLayout::Box& box : whole.boxes()) {
        ++expected[box.person];
    }
    std::map<FamilyGraph::PersonId, int> placed;
    std::vector<int> continuedFrom(parts.size(), 0);
    for (size_t p = 0; p < parts.size(); ++p) {
        const BranchSheets::Part& part = parts[p];
        EXPECT_GE(part.scale * style()->name.em() / 10 * 72 / 25.4,
                  BranchSheets::kSmallestNamePoints - 1e-9);
        const auto& boxes = part.layout->boxes();
        ASSERT_EQ(part.repeated.size(), boxes.size());
        for (size_t b = 0; b < boxes.size(); ++b) {
            if (!part.repeated[b]) {
                ++placed[boxes[b].person];
            }
        }
        for (const BranchSheets::Continuation& continuation : part.continuations) {
            ASSERT_GT(continuation.part, static_cast<qint32>(p));
            ASSERT_LT(continuation.part, static_cast<qint32>(parts.size()));
            const BranchSheets::Part& next = parts[continuation.part];
            EXPECT_NE(
                std::find(next.roots.begin(), next.roots.end(), boxes[continuation.box].person),
                next.roots.end());
            EXPECT_EQ(next.from, static_cast<qint32>(p));
            ++continuedFrom[continuation.part];
        }
    }
    EXPECT_EQ(placed, expected);
    EXPECT_EQ(continuedFrom.front(), 0);
    for (size_t p = 1; p < parts.size(); ++p) {
        // Once for each branch it holds.
        EXPECT_EQ(continuedFrom[p], static_cast<int>(parts[p].roots.size())) << "part " << p;
    }

    // The parts go onto the sheets in their order, in bands down each sheet, or side by side
    // from the right under a leftward chart.
    const auto& all = sheets.sheets();
    const QRectF printable = sheets.printable();
    const auto along = [leftward](const QSizeF& size) {
        return leftward ? size.width() : size.height();
    };
    qint32 next = 0;
    for (size_t s = 0; s < all.size(); ++s) {
        SCOPED_TRACE("sheet " + std::to_string(s + 1));
        const BranchSheets::Sheet& sheet = all[s];
        ASSERT_EQ(sheet.firstPart, next);
        ASSERT_LT(sheet.firstPart, sheet.endPart);
        next = sheet.endPart;
        EXPECT_TRUE(sheet.pages == 1 || sheet.endPart - sheet.firstPart == 1);
        for (qint32 p = sheet.firstPart; p < sheet.endPart; ++p) {
            const BranchSheets::Part& part = parts[p];
            EXPECT_EQ(part.sheet, static_cast<qint32>(s));
            EXPECT_EQ(part.pages, sheet.pages);
            if (sheet.pages > 1) {
                continue;
            }
            EXPECT_TRUE(printable.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(part.band));
            if (p > sheet.firstPart) {
                if (leftward) {
                    EXPECT_LE(part.band.right(), parts[p - 1].band.left() + 1e-6);
                } else {
                    EXPECT_GE(part.band.top(), parts[p - 1].band.bottom() - 1e-6);
                }
            }
            // The drawing stands beyond the heading (under it, or left of its column), inside
            // the band.
            const QRectF drawn = sheets.onPage(part, 0, part.area);
            const QRectF heading = sheets.headingRect(part);
            EXPECT_TRUE(part.band.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(drawn));
            EXPECT_TRUE(part.band.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(heading));
            if (leftward) {
                EXPECT_LE(drawn.right(), heading.left() + 1e-6);
            } else {
                EXPECT_GE(drawn.top(), heading.bottom() - 1e-6);
            }
        }
        if (s + 1 < all.size() && sheet.pages == 1 && all[s + 1].pages == 1) {
            // The next sheet's first part would not have fitted under this sheet's bands, even
            // at full size when it is printed larger.
            const BranchSheets::Part& after = parts[sheet.endPart];
            const double used =
                along(parts[sheet.endPart - 1].band.united(parts[sheet.firstPart].band).size());
            const double least = BranchSheets::kBandHeading +
                                 along(after.area.size()) * std::min(after.scale, 1.0) / 10;
            EXPECT_GT(used + BranchSheets::kBandGap + least, along(printable.size()));
        }
    }
    EXPECT_EQ(next, static_cast<qint32>(parts.size()));
    EXPECT_LT(all.size(), parts.size());

    // The printed pages say the same.
    ASSERT_EQ(chart_output::writeBranches(sheets, pdf), std::nullopt);
    // A copy beside the screenshots, for looking at what the sheets print.
    const QString looking = QStringLiteral(KEIFUNA_SCREENSHOT_DIR);
    QDir().mkpath(looking);
    QFile::remove(looking + q("/branches_") + QFileInfo(pdf).fileName());
    QFile::copy(pdf, looking + q("/branches_") + QFileInfo(pdf).fileName());
    const std::vector<std::vector<Word>> pages = wordsByPage(pdf);
    const QRectF margin = inPoints(QRectF(0, 0, sheets.page().width(), TilePlan::kMargin));
    // The contents come first: the page of sheet 1 is the first whose heading names it.
    size_t first = 0;
    while (first < pages.size() && !textIn(pages[first], margin).startsWith(q("1枚目"))) {
        ++first;
    }
    ASSERT_LT(first, pages.size());
    EXPECT_TRUE(textIn(pages[0], margin.adjusted(0, 0, 0, 20)).contains(q("目次")));
    std::vector<size_t> pageOf(all.size());
    size_t page = first;
    for (size_t s = 0; s < all.size(); ++s) {
        pageOf[s] = page;
        EXPECT_TRUE(textIn(pages[page], margin).startsWith(QString::number(s + 1) + q("枚目")))
            << "sheet " << s + 1;
        page += all[s].pages;
    }
    ASSERT_LT(page, pages.size() + 1);
    EXPECT_TRUE(textIn(pages.back(), margin.adjusted(0, 0, 0, 20)).contains(q("人名索引")));
    for (size_t s = 0; s < all.size(); ++s) {
        if (all[s].pages > 1) {
            continue;
        }
        // Every word of a sheet is in its heading or in one of its bands.
        for (const Word& word : pages[pageOf[s]]) {
            bool inside = margin.contains(word.rect.center());
            for (qint32 p = all[s].firstPart; p < all[s].endPart && !inside; ++p) {
                inside = inPoints(parts[p].band).contains(word.rect.center());
            }
            EXPECT_TRUE(inside) << "sheet " << s + 1 << ": " << word.text.toStdString();
        }
    }
    int namesChecked = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
        const BranchSheets::Part& part = parts[p];
        SCOPED_TRACE("part " + std::to_string(p) + " on sheet " + std::to_string(part.sheet + 1));
        const std::vector<Word>& words = pages[pageOf[part.sheet]];
        const QString heading =
            textIn(words, inPoints(sheets.headingRect(part)), !sheets.headingInColumn(part));
        EXPECT_TRUE(heading.contains(withoutSpaces(sheets.headingText(part))))
            << heading.toStdString();
        if (part.pages > 1) {
            continue; // the marks and names of a part cut into pages are checked on the others
        }
        const bool column = BranchSheets::marksInColumns(part);
        // No mark runs into another.
        std::vector<QRectF> marks;
        for (const BranchSheets::Continuation& continuation : part.continuations) {
            marks.push_back(continuation.rect);
        }
        for (const FamilyGraph::PersonId root : part.roots) {
            marks.push_back(sheets.fromRect(part, root));
        }
        for (size_t m = 0; m < marks.size(); ++m) {
            for (size_t other = m + 1; other < marks.size(); ++other) {
                EXPECT_FALSE(marks[m].intersects(marks[other])) << "marks " << m << ", " << other;
            }
        }
        for (const BranchSheets::Continuation& continuation : part.continuations) {
            const QRectF mark = inPoints(sheets.onPage(part, 0, continuation.rect));
            EXPECT_EQ(textIn(words, mark.adjusted(-2, -2, 2, 2), !column),
                      withoutSpaces(sheets.continuationText(continuation, column)));
        }
        // Each branch's head says where it comes from.
        for (const FamilyGraph::PersonId root : part.roots) {
            const QRectF mark = inPoints(sheets.onPage(part, 0, sheets.fromRect(part, root)));
            EXPECT_EQ(textIn(words, mark.adjusted(-2, -2, 2, 2), !column),
                      withoutSpaces(sheets.fromText(part, column)));
        }
        const auto& boxes = part.layout->boxes();
        for (const ChartLayout::Box& box : boxes) {
            const QRectF rect = inPoints(sheets.onPage(part, 0, box.rect));
            for (const QChar c : box.name) {
                if (!isIdeograph(c)) {
                    continue;
                }
                // The character's largest word in the box is the name's (dates are smaller).
                double size = 0;
                for (const Word& word : words) {
                    if (word.text.contains(c) && rect.contains(word.rect.center())) {
                        size = std::max(size, vertical
                                                  ? word.rect.width()
                                                  : word.rect.width() / word.text.toUcs4().size());
                    }
                }
                EXPECT_GE(size, BranchSheets::kSmallestNamePoints * 0.98) << box.name.toStdString();
                ++namesChecked;
            }
        }
    }
    EXPECT_GT(namesChecked, 500);
}

TEST(BranchSheets, GeneratedFamilyOnA4ByBranch) {
    TempFamily temp;
    const QString family = temp.folder() + q("large.mdb");
    writeRealisticFamily(family, 2000);
    const struct {
        const char* name;
        ChartPaper paper;
        bool vertical;
        bool leftward;
        const char* pdf;
    } cases[] = {
        {"A4 portrait, generations chosen", {QPageSize::A4, false}, true, false, "a4.pdf"},
        {"A3 landscape, three generations a sheet, names on lines",
         {QPageSize::A3, true, 0, 1.0, ChartPaper::Split::Branches, 3},
         false,
         false,
         "a3.pdf"},
        {"A4 portrait, 横系図", {QPageSize::A4, false}, true, true, "a4_leftward.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectBranchSheetsHold(family, c.paper, c.vertical, c.leftward,
                               temp.folder() + QString::fromUtf8(c.pdf));
    }
}

TEST(BranchSheets, GenerationsPerSheetAreAtMostTheChosenNumber) {
    TempFamily temp;
    const QString family = temp.folder() + q("large.mdb");
    writeRealisticFamily(family, 2000);
    const OpenedFamily opened(family);
    for (const int most : {2, 3, 5}) {
        ChartPaper paper{QPageSize::A4, true};
        paper.split = ChartPaper::Split::Branches;
        paper.generationsPerSheet = most;
        const BranchSheets sheets =
            BranchSheets::build(opened.graph, ChartOptions{}, style(), ChartContent{}, paper);
        for (const BranchSheets::Part& part : sheets.parts()) {
            EXPECT_LE(part.layout->generationCount(), most);
            // A part ends early only where the family does, or where more would not fit.
            EXPECT_GE(part.layout->generationCount(), 2 - (part.continuations.empty() ? 1 : 0));
        }
    }
}

TEST(BranchSheets, ChartTooLargeForOnePageIsRefusedAndSplitOnRequest) {
    TempFamily temp;
    writeRealisticFamily(temp.folder() + q("large.mdb"), 6000);
    const struct {
        QStringList arguments;
        int exitCode;
        const char* says;
        const char* output;
    } cases[] = {
        {{q("large.mdb"), q("whole.pdf")}, 1, "--by-branch", nullptr},
        {{q("large.mdb"), q("whole.png")}, 1, "--by-branch", nullptr},
        {{q("large.mdb"), q("split.pdf"), q("--by-branch")}, 0, "", "split.pdf"},
        {{q("large.mdb"), q("split.svg"), q("--by-branch")}, 2, "PDF", nullptr},
        {{q("large.mdb"), q("split.pdf"), q("--by-branch"), q("--generations"), q("1")},
         2,
         "--generations",
         nullptr},
        {{q("large.mdb"), q("split.pdf"), q("--generations"), q("3")}, 2, "--by-branch", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        int exitCode = -1;
        const QString said = run(QStringLiteral(KEIFUNA_BINARY),
                                 QStringList{q("--chart")} + c.arguments, &exitCode, temp.folder());
        EXPECT_EQ(exitCode, c.exitCode) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said.toStdString();
        if (c.output != nullptr) {
            EXPECT_GT(QFileInfo(temp.folder() + QString::fromUtf8(c.output)).size(), 0);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(temp.folder() + q("whole.pdf")));
    EXPECT_FALSE(QFileInfo::exists(temp.folder() + q("whole.png")));

    // The window's writer refuses as well, saying what to do.
    const OpenedFamily opened(temp.folder() + q("large.mdb"));
    const ChartLayout layout = ChartLayout::build(opened.graph, ChartOptions{}, style());
    const auto refused = chart_output::write(layout, temp.folder() + q("window.pdf"), std::nullopt);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->contains(q("枝ごとに分ける")));
    EXPECT_FALSE(QFileInfo::exists(temp.folder() + q("window.pdf")));
}

// The list of names at the end of the sheets, split by branch or tiled, goes by reading as a
// Japanese index does: 姓よみ where given, a name in katakana as it reads, voiced kana beside
// their plain ones, and a name with kanji and no reading after all that can be read.
TEST(BranchSheets, NameListGoesByReading) {
    TempFamily temp;
    const struct {
        const char* code;
        const char* surname;
        const char* reading; // 姓よみ, or none
    } persons[] = {{"A01", "山田", "やまだ"},   {"A0101", "林", "はやし"},
                   {"A0102", "𠮷田", nullptr},  {"A0103", "馬場", "ババ"},
                   {"A0104", "上田", "うえだ"}, {"A0105", "カトウ", nullptr},
                   {"A0106", "伊藤", "いとう"}, {"A0107", "阿部", "あべ"}};
    std::vector<TempFamily::Row> rows;
    for (const auto& person : persons) {
        rows.push_back({q(person.code), q(person.surname), q("一")});
    }
    const QString path = temp.writeRows(q("readings.mdb"), rows);
    for (const auto& person : persons) {
        if (person.reading != nullptr) {
            chart_fixtures::setColumn(path, q(person.code), Column::SurnameReading,
                                      q(person.reading));
        }
    }
    const QStringList expected{q("阿部"), q("伊藤"), q("上田"), q("カトウ"),
                               q("馬場"), q("林"),   q("山田"), q("𠮷田")};
    const OpenedFamily opened(path);
    const QString split = temp.folder() + q("split.pdf");
    ASSERT_EQ(
        chart_output::writeBranches(BranchSheets::build(opened.graph, ChartOptions{}, style(), {},
                                                        ChartPaper{QPageSize::A4, false, 0, 1,
                                                                   ChartPaper::Split::Branches, 2}),
                                    split),
        std::nullopt);
    // Tiles small enough that the chart takes several and the list follows them.
    const QString tiled = temp.folder() + q("tiled.pdf");
    ASSERT_EQ(chart_output::write(ChartLayout::build(opened.graph, ChartOptions{}, style()), tiled,
                                  ChartPaper{QPageSize::A6, false, 0, 2.5}),
              std::nullopt);
    for (const QString& pdf : {split, tiled}) {
        SCOPED_TRACE(pdf.toStdString());
        const auto pages = wordsByPage(pdf);
        ASSERT_FALSE(pages.empty());
        QStringList listed;
        for (const Word& word : pages.back()) {
            if (expected.contains(word.text)) {
                listed.append(word.text);
            }
        }
        EXPECT_EQ(listed, expected);
    }
}

// The 続柄 on the sheets are those of the whole chart, from a base person deep in the family,
// whether the sheets find them with a kinship of their own or with the one given.
TEST(BranchSheets, RelationsOnTheSheetsAreThoseOfTheWholeChart) {
    TempFamily temp;
    const QString path = temp.folder() + q("related.mdb");
    writeRealisticFamily(path, 400);
    const OpenedFamily opened(path);
    // The deepest person of the main lineage.
    FamilyGraph::PersonId base = 0;
    qsizetype deepest = 0;
    for (const FamilyGraph::PersonId person : opened.graph.personsInCodeOrder()) {
        if (opened.graph.kind(person) == FamilyGraph::Kind::MainLineage &&
            opened.graph.code(person).size() > deepest) {
            base = person;
            deepest = opened.graph.code(person).size();
        }
    }
    ASSERT_GT(deepest, 0);
    ChartOptions options;
    options.relationsFrom = base;
    const ChartLayout whole = ChartLayout::build(opened.graph, options, style());
    QHash<FamilyGraph::PersonId, QString> relation;
    for (const ChartLayout::Box& box : whole.boxes()) {
        relation.insert(box.person, box.relation);
    }
    const Kinship kinship(opened.graph, family::factsFromRows(opened.graph));
    for (const bool given : {false, true}) {
        SCOPED_TRACE(given ? "kinship given" : "kinship of the sheets");
        ChartContent content;
        content.kinship = given ? &kinship : nullptr;
        const BranchSheets sheets = BranchSheets::build(
            opened.graph, options, style(), content,
            ChartPaper{QPageSize::A4, false, 0, 1, ChartPaper::Split::Branches, 2});
        ASSERT_GT(sheets.parts().size(), 3U);
        qsizetype named = 0;
        for (const BranchSheets::Part& part : sheets.parts()) {
            for (const ChartLayout::Box& box : part.layout->boxes()) {
                EXPECT_EQ(box.relation, relation.value(box.person)) << box.name.toStdString();
                named += box.relation.isEmpty() ? 0 : 1;
            }
        }
        EXPECT_GT(named, 30);
    }
}

} // namespace

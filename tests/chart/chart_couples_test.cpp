// Couples as a family chart draws them: several marriages, divorces, the wife's own family and
// her former surname, read from the layout's lines and from the text of the drawn PDF.

#include "chart/chart_layout.h"
#include "chart/chart_output.h"
#include "chart_fixtures.h"
#include "family_generator.h"
#include "store/lineage_codes.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>

namespace {

using chart_fixtures::setColumn;
using chart_fixtures::spouseOf;

// Turns UTF-8 literals, including the kanji and circled numbers, into QString.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// One default ChartStyle is built on first use and shared by every layout in this file; the
// function-local static is initialised only once.
std::shared_ptr<const ChartStyle> style() {
    static const auto shared = std::make_shared<const ChartStyle>();
    return shared;
}

// Returns the first box whose name equals name exactly, such as "佐藤 次郎" (surname, a space, then
// the given name, as these tests build it), or nullptr. The pointer is into layout.boxes() and is
// valid as long as the layout is.
const ChartLayout::Box* boxNamed(const ChartLayout& layout, const QString& name) {
    for (const ChartLayout::Box& box : layout.boxes()) {
        if (box.name == name) {
            return &box;
        }
    }
    return nullptr;
}

// A chart unit is a tenth of a millimetre; pdftotext counts points.
constexpr double kPointsPerUnit = 72.0 / 254.0;

// Both corner and size are scaled by 72/254. For example, a rect at x 254 units and 100 units wide
// becomes x 72 points and about 28.35 points wide.
QRectF inPoints(const QRectF& rect) {
    return QRectF(rect.topLeft() * kPointsPerUnit, rect.size() * kPointsPerUnit);
}

// The text of the chart's one-page PDF whose words lie in `rect` (chart units), in the order
// pdftotext reads them.
QString pdfTextIn(const std::vector<chart_fixtures::Word>& words, const QRectF& rect) {
    // A word belongs to the area only when its centre lies inside it, so a word crossing the edge
    // is taken or dropped whole. Words are joined with no separator.
    const QRectF area = inPoints(rect);
    QString found;
    for (const chart_fixtures::Word& word : words) {
        if (area.contains(word.rect.center())) {
            found += word.text;
        }
    }
    return found;
}

// The words of the chart drawn as a one-page PDF; a PNG of it is kept beside the
// screenshots for looking.
std::vector<chart_fixtures::Word> drawnWords(const ChartLayout& layout, const QString& pdf,
                                             const QString& look) {
    // The same layout is written twice with no paper (nullopt): once as the PDF whose page 1 is
    // read back, and once as a picture in the screenshot folder. A non-nullopt result fails the
    // test but does not stop it.
    EXPECT_EQ(chart_output::write(layout, pdf, std::nullopt), std::nullopt);
    const QString folder = QStringLiteral(KEIFUNA_SCREENSHOT_DIR);
    // mkpath also creates missing parent folders, so the picture can be written on a first run.
    QDir().mkpath(folder);
    EXPECT_EQ(chart_output::write(layout, folder + QLatin1Char('/') + look, std::nullopt),
              std::nullopt);
    return chart_fixtures::wordsOf(pdf, 1);
}

// Compares x exactly; the checks below treat every line that is not vertical as a horizontal bar.
bool isVertical(const QLineF& line) {
    return line.x1() == line.x2();
}

// The marriage line of `spouse` with `person`: the one that ends at her box on his side.
const ChartLayout::Line* marriageTo(const ChartLayout& layout, const ChartLayout::Box& spouse,
                                    const ChartLayout::Box& person) {
    // Takes the wife's edge facing the husband: her left edge when his centre is left of hers. It
    // then returns the first non-Single line with an end on that edge (within 1e-6) whose y1 lies
    // strictly inside her box's height. For example, a husband centred at x 100 and a wife
    // spanning 300..400 give edge 300.
    const bool hisSideLeft = person.rect.center().x() < spouse.rect.center().x();
    const double edge = hisSideLeft ? spouse.rect.left() : spouse.rect.right();
    for (const ChartLayout::Line& line : layout.lines()) {
        if (line.kind == ChartLayout::LineKind::Single) {
            continue;
        }
        const double y = line.line.y1();
        const bool touches =
            std::abs(line.line.x1() - edge) < 1e-6 || std::abs(line.line.x2() - edge) < 1e-6;
        if (touches && y > spouse.rect.top() && y < spouse.rect.bottom()) {
            return &line;
        }
    }
    return nullptr;
}

// What every drawing of couples must keep: no line through a box, no line crossing another
// (lines meet only where one ends on the other), no two bars on one stretch of a line, and no
// line that stops just short of another on its own straight (which would read as one line).
void expectLinesClear(const ChartLayout& layout) {
    const auto& lines = layout.lines();
    for (const ChartLayout::Line& line : lines) {
        for (const ChartLayout::Box& box : layout.boxes()) {
            // Each box is shrunk by half a unit on every side, so a line running along or ending
            // on an edge is allowed. The line's bounding rect is grown by 0.01 because
            // intersects() finds no overlap with a zero-width or zero-height rect.
            const QRectF inside = box.rect.adjusted(0.5, 0.5, -0.5, -0.5);
            const QRectF reach = QRectF(line.line.p1(), line.line.p2()).normalized();
            EXPECT_FALSE(reach.adjusted(-0.01, -0.01, 0.01, 0.01).intersects(inside))
                << "a line through " << box.name.toStdString();
        }
    }
    for (size_t a = 0; a < lines.size(); ++a) {
        const QLineF& first = lines[a].line;
        for (size_t b = 0; b < lines.size(); ++b) {
            const QLineF& second = lines[b].line;
            // Line-against-line checks cover Single lines only. Marriage and divorce lines are
            // checked only against the boxes above.
            if (a == b || lines[a].kind != ChartLayout::LineKind::Single ||
                lines[b].kind != ChartLayout::LineKind::Single) {
                continue;
            }
            if (isVertical(first) && !isVertical(second)) {
                const double top = std::min(first.y1(), first.y2());
                const double bottom = std::max(first.y1(), first.y2());
                const double left = std::min(second.x1(), second.x2());
                const double right = std::max(second.x1(), second.x2());
                // A crossing needs the horizontal's height strictly inside the vertical's span,
                // and the vertical's x strictly inside the horizontal's span, each by more than
                // 1e-6. For example, a vertical at x 50 from y 0 to 100 crosses a horizontal at y
                // 40 from x 0 to 80. If that horizontal ends at x 50 it is only a junction.
                const bool crosses = second.y1() > top + 1e-6 && second.y1() < bottom - 1e-6 &&
                                     first.x1() > left + 1e-6 && first.x1() < right - 1e-6;
                EXPECT_FALSE(crosses) << "at " << first.x1() << ", " << second.y1();
            }
            // a < b compares each pair of bars once. At the same height the overlap of their
            // x-ranges must not be positive: 0..50 and 40..90 overlap by 10 and fail, while 0..50
            // and 50..90 give 0 and pass.
            if (!isVertical(first) && !isVertical(second) && a < b &&
                std::abs(first.y1() - second.y1()) < 1e-6) {
                const double overlap =
                    std::min(std::max(first.x1(), first.x2()), std::max(second.x1(), second.x2())) -
                    std::max(std::min(first.x1(), first.x2()), std::min(second.x1(), second.x2()));
                EXPECT_LT(overlap, 1e-6) << "two bars on one line at y " << first.y1();
            }
            // Verticals less than one unit apart in x are compared. gap is the distance between
            // their y-ranges and is negative when they overlap. A gap over 1e-6 and under 40 units
            // (4 mm) fails: 0..100 and 120..200 leave 20. A touching pair (0) or a far pair (40 or
            // more) passes.
            if (isVertical(first) && isVertical(second) && a < b &&
                std::abs(first.x1() - second.x1()) < 1.0) {
                const double gap =
                    std::max(std::min(second.y1(), second.y2()) - std::max(first.y1(), first.y2()),
                             std::min(first.y1(), first.y2()) - std::max(second.y1(), second.y2()));
                EXPECT_FALSE(gap > 1e-6 && gap < 40) << "lines in one straight at x " << first.x1();
            }
        }
    }
}

// 次郎 married the wives in turn and had children by some of them, born in turns: each child
// names its mother's slot.
struct Wives {
    const char* name;
    // The position in the list is the marriage slot: the first wife is slot 1, the number each
    // child's pair refers to.
    std::vector<const char*> wives;
    std::vector<std::pair<const char*, int>> children; // given name, the mother's slot
};

// Writes 次郎 as A01, then one row per wife coded spouseOf(A01, slot), then one child row per entry
// coded childCode(A01, n) in list order. It then sets the sexes in the written file and each
// child's OtherParentSlot to its mother's slot. For example, with two wives, 次男 is the second
// child and gets "2".
QString writeWives(TempFamily& temp, const Wives& family) {
    std::vector<TempFamily::Row> rows{{q("A01"), q("佐藤"), q("次郎")}};
    for (size_t w = 0; w < family.wives.size(); ++w) {
        const QString code = spouseOf(q("A01"), static_cast<int>(w) + 1);
        // The husband's row lists each spouse code with her given name, and her row links back to
        // A01, so the marriage is named from both sides.
        rows.front().links.push_back({code, q(family.wives[w])});
        rows.push_back({code, q("佐藤"), q(family.wives[w]), {{q("A01"), q("次郎")}}});
    }
    for (size_t c = 0; c < family.children.size(); ++c) {
        rows.push_back({*lineage::childCode(q("A01"), static_cast<int>(c) + 1), q("佐藤"),
                        q(family.children[c].first)});
    }
    const QString path = temp.writeRows(q(family.name) + q(".mdb"), rows);
    setColumn(path, q("A01"), Column::Sex, column_values::kMale);
    for (size_t w = 0; w < family.wives.size(); ++w) {
        setColumn(path, spouseOf(q("A01"), static_cast<int>(w) + 1), Column::Sex,
                  column_values::kFemale);
    }
    for (size_t c = 0; c < family.children.size(); ++c) {
        setColumn(path, *lineage::childCode(q("A01"), static_cast<int>(c) + 1),
                  Column::OtherParentSlot, QString::number(family.children[c].second));
    }
    return path;
}

// Runs all four combinations of name direction and sibling direction. For each wife, every child
// naming her slot must be reached by walking up from the child to its bar, then up a vertical that
// leaves the bar and starts on her marriage line.
TEST(ChartCouples, ChildrenHangFromTheirOwnMothersMarriage) {
    const Wives families[] = {
        {"two wives",
         {"幸子", "良子"},
         {{"長男", 1}, {"次男", 2}, {"長女", 1}, {"三男", 2}, {"次女", 1}}},
        // The first and the third wife stand on one side; the third's one child is the eldest.
        {"three wives",
         {"幸子", "良子", "和子"},
         {{"長男", 3}, {"長女", 1}, {"次男", 1}, {"次女", 1}, {"三男", 1}}},
    };
    TempFamily temp;
    for (const Wives& family : families) {
        const OpenedFamily opened(writeWives(temp, family));
        for (const bool vertical : {true, false}) {
            for (const bool rightToLeft : {true, false}) {
                SCOPED_TRACE(std::string(family.name) + (vertical ? ", vertical" : ", horizontal") +
                             (rightToLeft ? ", right to left" : ", left to right"));
                ChartOptions options;
                options.verticalNames = vertical;
                options.siblingsRightToLeft = rightToLeft;
                const ChartLayout layout = ChartLayout::build(opened.graph, options, style());
                expectChartRules(layout, opened.graph);
                expectLinesClear(layout);
                // Drawings are kept only for right-to-left runs. wives.pdf is overwritten each
                // time, and the picture is named after the family and direction, for example
                // chart_two_wives.png or chart_two_wives_h.png.
                if (rightToLeft) {
                    drawnWords(layout, temp.folder() + q("wives.pdf"),
                               q("chart_") +
                                   q(family.name).replace(QLatin1Char(' '), QLatin1Char('_')) +
                                   (vertical ? q(".png") : q("_h.png")));
                }
                for (size_t w = 0; w < family.wives.size(); ++w) {
                    const ChartLayout::Box* wife =
                        boxNamed(layout, q("佐藤 ") + q(family.wives[w]));
                    ASSERT_NE(wife, nullptr);
                    const ChartLayout::Line* marriage =
                        marriageTo(layout, *wife, *boxNamed(layout, q("佐藤 次郎")));
                    ASSERT_NE(marriage, nullptr) << family.wives[w];
                    const double marriageLeft = std::min(marriage->line.x1(), marriage->line.x2());
                    const double marriageRight = std::max(marriage->line.x1(), marriage->line.x2());
                    for (const auto& [given, slot] : family.children) {
                        if (slot != static_cast<int>(w) + 1) {
                            continue;
                        }
                        SCOPED_TRACE(given);
                        const ChartLayout::Box* child = boxNamed(layout, q("佐藤 ") + q(given));
                        ASSERT_NE(child, nullptr);
                        // Up from the child, along its bar, and up the line that leaves the bar:
                        // it starts on the mother's marriage line.
                        double barY = -1;
                        for (const ChartLayout::Line& line : layout.lines()) {
                            if (isVertical(line.line) &&
                                line.line.x1() == child->rect.center().x() &&
                                line.line.y2() == child->rect.top()) {
                                barY = line.line.y1();
                            }
                        }
                        ASSERT_GT(barY, 0);
                        // The horizontal at barY that spans the child's centre. When there is
                        // none, bar stays null and the next search looks for a vertical at the
                        // child's own x.
                        const ChartLayout::Line* bar = nullptr;
                        for (const ChartLayout::Line& line : layout.lines()) {
                            if (!isVertical(line.line) && line.line.y1() == barY &&
                                std::min(line.line.x1(), line.line.x2()) <=
                                    child->rect.center().x() &&
                                std::max(line.line.x1(), line.line.x2()) >=
                                    child->rect.center().x()) {
                                bar = &line;
                            }
                        }
                        bool fromMarriage = false;
                        // Any vertical that ends at barY on the bar and starts above the wife's
                        // box bottom is taken, and the last one found decides. Its x must lie
                        // strictly inside the marriage line's span, and its top within 10 units (1
                        // mm) of the marriage line's height.
                        for (const ChartLayout::Line& line : layout.lines()) {
                            const bool onBar =
                                bar != nullptr
                                    ? line.line.x1() >= std::min(bar->line.x1(), bar->line.x2()) &&
                                          line.line.x1() <= std::max(bar->line.x1(), bar->line.x2())
                                    : line.line.x1() == child->rect.center().x();
                            if (isVertical(line.line) && line.line.y2() == barY && onBar &&
                                line.line.y1() < wife->rect.bottom()) {
                                fromMarriage = line.line.x1() > marriageLeft &&
                                               line.line.x1() < marriageRight &&
                                               std::abs(line.line.y1() - marriage->line.y1()) < 10;
                            }
                        }
                        EXPECT_TRUE(fromMarriage);
                    }
                }
            }
        }
    }
}

// Every marriage is its own line between two neighbouring boxes, the order of the marriages
// written on it: nine wives need nine short lines and ①…⑨, not a ladder behind the boxes.
TEST(ChartCouples, EveryMarriageIsAShortNumberedLine) {
    TempFamily temp;
    // The wives are named 妻1 to 妻9 after their slots, and there is one child A0101 with no
    // OtherParentSlot set.
    std::vector<TempFamily::Row> rows{{q("A01"), q("石川"), q("誠")}};
    for (int slot = 1; slot <= 9; ++slot) {
        rows.front().links.push_back({spouseOf(q("A01"), slot), q("妻")});
        rows.push_back({spouseOf(q("A01"), slot),
                        q("石川"),
                        q("妻") + QString::number(slot),
                        {{q("A01"), q("誠")}}});
    }
    rows.push_back({*lineage::childCode(q("A01"), 1), q("石川"), q("一")});
    const QString path = temp.writeRows(q("nine.mdb"), rows);
    setColumn(path, q("A01"), Column::Sex, column_values::kMale);
    const OpenedFamily opened(path);
    const QString circled = q("①②③④⑤⑥⑦⑧⑨");
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        ChartOptions options;
        options.verticalNames = vertical;
        const ChartLayout layout = ChartLayout::build(opened.graph, options, style());
        expectChartRules(layout, opened.graph);
        expectLinesClear(layout);
        const ChartLayout::Box* husband = boxNamed(layout, q("石川 誠"));
        ASSERT_NE(husband, nullptr);
        const auto words =
            drawnWords(layout, temp.folder() + q("nine.pdf"),
                       vertical ? q("chart_nine_wives.png") : q("chart_nine_wives_horizontal.png"));
        int marriages = 0;
        for (const ChartLayout::Line& line : layout.lines()) {
            marriages += line.kind != ChartLayout::LineKind::Single;
        }
        // Exactly nine marriage or divorce lines: one per wife, with no extra segment for any
        // marriage.
        EXPECT_EQ(marriages, 9);
        for (int slot = 1; slot <= 9; ++slot) {
            const ChartLayout::Box* wife = boxNamed(layout, q("石川 妻") + QString::number(slot));
            ASSERT_NE(wife, nullptr);
            const ChartLayout::Line* line = marriageTo(layout, *wife, *husband);
            ASSERT_NE(line, nullptr) << slot;
            // The line's other end touches the next box toward him, or him.
            const double far = std::abs(line->line.x1() - wife->rect.right()) < 1e-6 ||
                                       std::abs(line->line.x1() - wife->rect.left()) < 1e-6
                                   ? line->line.x2()
                                   : line->line.x1();
            bool touchesNeighbour = false;
            for (const ChartLayout::Box& box : layout.boxes()) {
                // Any other box of her generation with an edge exactly at far counts, the husband
                // included.
                touchesNeighbour |= &box != wife && box.generation == wife->generation &&
                                    (std::abs(box.rect.left() - far) < 1e-6 ||
                                     std::abs(box.rect.right() - far) < 1e-6);
            }
            EXPECT_TRUE(touchesNeighbour) << slot;
            // Nearer wives stand nearer to him.
            const double distance = std::abs(wife->rect.center().x() - husband->rect.center().x());
            // Each wife is compared with the one two slots before her: 妻5 must stand farther from
            // him than 妻3, while nothing is said of 妻4 against 妻3.
            if (slot > 2) {
                const ChartLayout::Box* nearer =
                    boxNamed(layout, q("石川 妻") + QString::number(slot - 2));
                EXPECT_GT(distance,
                          std::abs(nearer->rect.center().x() - husband->rect.center().x()));
            }
            // The drawn number stands by the line, over the gap it spans.
            const QRectF gap(std::min(line->line.x1(), line->line.x2()), wife->rect.top(),
                             std::abs(line->line.dx()), wife->rect.height());
            EXPECT_TRUE(pdfTextIn(words, gap).contains(circled[slot - 1]))
                << slot << ": " << pdfTextIn(words, gap).toStdString();
        }
        // Her one child hangs from the first marriage.
        EXPECT_EQ(layout.parents().size(), 1U);
    }
}

// 梅 in slot 1 always has a divorce date, so her line must be of kind Divorce and show 離 in its
// gap. 桜, present only in the second case, must have a Marriage line without it. Each wife's gap
// must also show her number from numbers.
TEST(ChartCouples, DivorceIsWrittenOnItsMarriageLine) {
    TempFamily temp;
    const QString first = spouseOf(q("A01"), 1);
    const QString second = spouseOf(q("A01"), 2);
    const struct {
        const char* name;
        bool secondWife;
        std::vector<const char*> numbers; // by wife
    } cases[] = {{"one divorced wife", false, {""}},
                 {"divorced and married again", true, {"①", "②"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TempFamily::Row> rows{{q("A01"), q("佐藤"), q("一郎"), {{first, q("梅")}}},
                                          {first, q("田中"), q("梅"), {{q("A01"), q("一郎")}}},
                                          {q("A0101"), q("佐藤"), q("太郎")}};
        if (c.secondWife) {
            rows.front().links.push_back({second, q("桜")});
            rows.push_back({second, q("山本"), q("桜"), {{q("A01"), q("一郎")}}});
        }
        const QString path = temp.writeRows(q(c.name) + q(".mdb"), rows);
        // Only the first wife's row gets the date, and her code is the same in both cases.
        setColumn(path, first, Column::DivorceDate, q("1960/4/1"));
        const OpenedFamily opened(path);
        for (const bool vertical : {true, false}) {
            SCOPED_TRACE(vertical ? "vertical" : "horizontal");
            ChartOptions options;
            options.verticalNames = vertical;
            const ChartLayout layout = ChartLayout::build(opened.graph, options, style());
            expectChartRules(layout, opened.graph);
            expectLinesClear(layout);
            const auto words = drawnWords(layout, temp.folder() + q("divorce.pdf"),
                                          q("chart_divorce_") + QString::number(c.secondWife) +
                                              q(vertical ? "v" : "h") + q(".png"));
            const char* wives[] = {"田中 梅", "山本 桜"};
            for (size_t w = 0; w < (c.secondWife ? 2U : 1U); ++w) {
                const ChartLayout::Box* wife = boxNamed(layout, q(wives[w]));
                ASSERT_NE(wife, nullptr);
                const ChartLayout::Line* line =
                    marriageTo(layout, *wife, *boxNamed(layout, q("佐藤 一郎")));
                ASSERT_NE(line, nullptr);
                EXPECT_EQ(line->kind, w == 0 ? ChartLayout::LineKind::Divorce
                                             : ChartLayout::LineKind::Marriage);
                const QRectF gap(std::min(line->line.x1(), line->line.x2()), wife->rect.top(),
                                 std::abs(line->line.dx()), wife->rect.height());
                const QString drawn = pdfTextIn(words, gap);
                EXPECT_EQ(drawn.contains(q("離")), w == 0) << drawn.toStdString();
                EXPECT_TRUE(drawn.contains(q(c.numbers[w]))) << drawn.toStdString();
            }
        }
    }
}

// 山田太郎 married 花子, born a 髙橋 (or a 𠮷田): the reference under her box names her own
// family, from her former surname or, without one, from her family's tree in the file; and her
// box says where she came from.
TEST(ChartCouples, AWifesFamilyIsNamedByHerBirthSurname) {
    const QString wife = spouseOf(q("A01"), 1);
    // Her own family's tree lies in the same file under a prefix taken from her code. It has two
    // placeholder generations and, in some cases, a person at _010102 whose surname can name the
    // family.
    const QString family = lineage::familyPrefix(wife);
    const struct {
        const char* former;
        const char* brother; // surname of her brother in her family's tree, if there
        const char* mark;
    } cases[] = {
        {"髙橋", nullptr, "髙橋家→1"},
        {"", "髙橋", "髙橋家→1"},
        {"𠮷田", "𠮷田", "𠮷田家→1"},
        {"", nullptr, "花子の実家→1"},
    };
    // The cases cover a former surname alone, a brother's surname alone, both the same, and
    // neither; the last falls back to 花子の実家→1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mark);
        TempFamily temp;
        std::vector<TempFamily::Row> rows{{q("A01"), q("山田"), q("太郎"), {{wife, q("花子")}}},
                                          {family + q("_01"), q("先々代"), q("-")},
                                          {family + q("_0101"), q("先代"), q("-")},
                                          {wife, q("山田"), q("花子"), {{q("A01"), q("太郎")}}},
                                          {q("A0101"), q("山田"), q("一郎")}};
        if (c.brother != nullptr) {
            rows.push_back({family + q("_010102"), q(c.brother), q("健")});
        }
        const QString path = temp.writeRows(q("yamada.mdb"), rows);
        setColumn(path, wife, Column::FormerName, q(c.former));
        const OpenedFamily opened(path);
        for (const bool vertical : {true, false}) {
            SCOPED_TRACE(vertical ? "vertical" : "horizontal");
            ChartOptions options;
            options.verticalNames = vertical;
            const ChartLayout layout = ChartLayout::build(opened.graph, options, style());
            expectChartRules(layout, opened.graph);
            // Exactly one mark, the reference under her box. Its text is read from an area grown
            // by 2 units on each side, so words whose centres sit just past its edge still count.
            ASSERT_EQ(layout.marks().size(), 1U);
            const auto words = drawnWords(layout, temp.folder() + q("yamada.pdf"),
                                          q("chart_birth_family_") + q(c.mark).left(2) +
                                              (*c.former != '\0' ? q("_former") : QString()) +
                                              q(vertical ? "v" : "h") + q(".png"));
            const ChartLayout::Mark& mark = layout.marks().front();
            EXPECT_EQ(pdfTextIn(words, mark.rect.adjusted(-2, -2, 2, 2)), q(c.mark));
            const ChartLayout::Box* box = boxNamed(layout, q("山田 花子"));
            ASSERT_NE(box, nullptr);
            const QString inBox = pdfTextIn(words, box->rect);
            EXPECT_TRUE(inBox.contains(q("花子"))) << inBox.toStdString();
            // With a former surname set, 旧姓 followed by it must be in her box. With none set, the
            // search is for 旧姓 alone, so the label must be absent.
            EXPECT_EQ(inBox.contains(q("旧姓") + q(c.former)), *c.former != '\0')
                << inBox.toStdString();
            // The husband's box never shows 旧姓.
            EXPECT_FALSE(
                pdfTextIn(words, boxNamed(layout, q("山田 太郎"))->rect).contains(q("旧姓")));
        }
    }
}

// A generated family whose remarried persons had children by each spouse, in any order, and
// some of whose marriages ended in divorce: whatever the mix, the chart's rules hold and no
// line crosses another or a box.
TEST(ChartCouples, RemarriagesOfAGeneratedFamilyKeepTheLinesClear) {
    TempFamily temp;
    const QString path = temp.folder() + q("generated.mdb");
    // The family is generated into the file first, then read once to choose changes, which are
    // written after that reading object has gone out of scope.
    writeRealisticFamily(path, 3000, 7);
    struct Change {
        FamilyGraph::PersonId person;
        Column column;
        QString value;
    };
    std::vector<Change> changes;
    int remarried = 0;
    {
        const OpenedFamily generated(path);
        // A fixed seed gives the same picks on every run for the same generated file.
        QRandomGenerator random(11);
        // Only main-lineage persons with two or more couples are changed. Each of their children
        // gets a random couple's slot, and with even chance the first couple's spouse gets a
        // divorce date.
        for (const FamilyGraph::PersonId person : generated.graph.personsInCodeOrder()) {
            const std::vector<FamilyGraph::Couple> couples = generated.graph.couples(person);
            if (generated.graph.kind(person) != FamilyGraph::Kind::MainLineage ||
                couples.size() < 2) {
                continue;
            }
            ++remarried;
            for (const FamilyGraph::PersonId child : generated.graph.children(person)) {
                // bounded(n) returns 0 to n-1, so pick always indexes couples. With three couples,
                // pick is 0, 1 or 2, and the child stores that couple's slot, not the index.
                const int pick =
                    static_cast<int>(random.bounded(static_cast<quint32>(couples.size())));
                changes.push_back(
                    {child, Column::OtherParentSlot, QString::number(couples[pick].slot)});
            }
            if (random.bounded(2) == 0) {
                changes.push_back({couples.front().spouse, Column::DivorceDate, q("1970/1/1")});
            }
        }
    }
    {
        FamilyFile file = FamilyFile::open(path);
        file.execute(q("BEGIN"));
        for (const Change& change : changes) {
            // The column name is formatted into the SQL text, while the value and the row are
            // bound, with the person id used as the rowid. All updates share one transaction
            // between BEGIN and COMMIT.
            file.execute(
                q("UPDATE \"登録\" SET \"%1\" = ? WHERE rowid = ?").arg(columnName(change.column)),
                {change.value, change.person});
        }
        file.execute(q("COMMIT"));
    }
    // The generated family must hold at least six remarried persons for the test to count.
    ASSERT_GT(remarried, 5);
    const OpenedFamily opened(path);
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        ChartOptions options;
        options.verticalNames = vertical;
        const ChartLayout layout = ChartLayout::build(opened.graph, options, style());
        expectChartRules(layout, opened.graph);
        expectLinesClear(layout);
        int divorces = 0;
        for (const ChartLayout::Line& line : layout.lines()) {
            divorces += line.kind == ChartLayout::LineKind::Divorce;
        }
        // At least one Divorce line must be drawn from the divorce dates written above.
        EXPECT_GT(divorces, 0);
    }
}

} // namespace

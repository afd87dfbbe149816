/*
 * Checks ChartLayout::build and ChartText against the small families from chart_fixtures and one
 * large generated family. Each test writes rows with TempFamily, sometimes edits columns
 * afterwards, and opens the file as OpenedFamily. It then builds layouts under chosen ChartOptions
 * with one shared ChartStyle. Several tests also run expectChartRules. Each test then checks one
 * feature: room for photos and relation text, which boxes name a relation, where spouses stand by
 * slot and by sex, references to a spouse's family and that family's own chart, person-rooted
 * charts, birth text per calendar, area queries, and how characters stand in vertical text.
 */
#include "chart/chart_layout.h"
#include "chart/chart_photos.h"
#include "chart/chart_text.h"
#include "chart_fixtures.h"
#include "family/relationship.h"
#include "family_generator.h"
#include "store/lineage_codes.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Turns a UTF-8 literal, such as the names looked up below, into a QString.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Built once on the first call, default-constructed and immutable, then shared by every layout the
// tests build.
std::shared_ptr<const ChartStyle> style() {
    static const auto shared = std::make_shared<const ChartStyle>();
    return shared;
}

// Returns the first box whose name matches exactly, or nullptr. Names are looked up as surname, a
// space, then given name. Several callers dereference the result directly, so the name must be in
// the chart.
const ChartLayout::Box* boxNamed(const ChartLayout& layout, const QString& name) {
    for (const ChartLayout::Box& box : layout.boxes()) {
        if (box.name == name) {
            return &box;
        }
    }
    return nullptr;
}

// Runs every small family through all 16 combinations of four options: vertical names, sibling
// direction, photos and relations.
TEST(ChartLayout, SmallFamiliesKeepTheChartRules) {
    TempFamily temp;
    for (const chart_fixtures::Family& family : chart_fixtures::smallFamilies()) {
        const QString path = temp.writeRows(QString::fromUtf8(family.name) + ".mdb", family.rows);
        // Every other person has a camera photo, so boxes with and without one stand side by side.
        const QString folder = temp.folder() + QString::fromUtf8(family.name) + q("写真");
        // givePhotos records photo names in the file, so it runs before OpenedFamily reads it. The
        // returned codes decide which boxes must show a photo.
        const QStringList withPhoto = chart_fixtures::givePhotos(path, folder, QSize(640, 480));
        const auto photos = std::make_shared<ChartPhotos>(folder);
        const OpenedFamily opened(path);
        // relationBase with an empty code gives the person relations are counted from. It is set
        // into the options only when relations are on, and later compared as the person whose box
        // must read 本人.
        const auto top = family::relationBase(opened.graph, QString());
        for (const bool vertical : {true, false}) {
            for (const bool rightToLeft : {true, false}) {
                for (const bool photographs : {false, true}) {
                    for (const bool relations : {false, true}) {
                        SCOPED_TRACE(std::string(family.name) +
                                     (vertical ? ", vertical" : ", horizontal") +
                                     (rightToLeft ? ", right to left" : ", left to right") +
                                     (photographs ? ", photos" : "") + (relations ? ", 続柄" : ""));
                        ChartOptions options;
                        options.verticalNames = vertical;
                        options.siblingsRightToLeft = rightToLeft;
                        if (relations) {
                            options.relationsFrom = top;
                        }
                        ChartContent content;
                        // Without photos the content gets nullptr, so one ChartPhotos serves the
                        // half of the runs that want photos.
                        content.photos = photographs ? photos : nullptr;
                        const ChartLayout layout =
                            ChartLayout::build(opened.graph, options, style(), content);
                        expectChartRules(layout, opened.graph);
                        // The photo's frame fits in its box above the text, whose room is kept.
                        const ChartStyle& measures = layout.style();
                        for (const ChartLayout::Box& box : layout.boxes()) {
                            // A box shows a photo exactly when photos are on and its person's code
                            // is among those givePhotos returned.
                            const bool expected =
                                photographs && withPhoto.contains(opened.graph.code(box.person));
                            EXPECT_EQ(!box.photo.isEmpty(), expected) << box.name.toStdString();
                            if (expected) {
                                EXPECT_GE(box.rect.width(),
                                          measures.photoWidth + 2 * measures.padding);
                                // The name needs its column length in vertical text and one em of
                                // height in horizontal text. The photo, the gap, the name and
                                // padding above and below must all fit in the box's height.
                                const double text = vertical ? measures.name.columnLength(box.name)
                                                             : measures.name.em();
                                EXPECT_GE(box.rect.height(), measures.photoHeight +
                                                                 measures.photoGap + text +
                                                                 2 * measures.padding);
                            }
                        }
                        // Every box of this family's kin names the 続柄, in the room it was given
                        // under the name; the top person is 本人.
                        for (const ChartLayout::Box& box : layout.boxes()) {
                            // The relation is present exactly when the option is on. The check
                            // holds for every box of these families.
                            EXPECT_EQ(box.relation.isEmpty(), !relations) << box.name.toStdString();
                            if (box.relation.isEmpty()) {
                                continue;
                            }
                            EXPECT_EQ(box.relation == q("本人"), box.person == *top)
                                << box.name.toStdString();
                            // A photo adds its height and its gap to the room needed only when the
                            // box shows one.
                            const double photo =
                                box.photo.isEmpty() ? 0 : measures.photoHeight + measures.photoGap;
                            const double under =
                                measures.relationGap + 2 * measures.padding + photo;
                            // Vertical text stacks name and relation as columns along the height.
                            // Horizontal text puts them on two lines, so the width must hold the
                            // relation's line and the height both ems.
                            if (vertical) {
                                EXPECT_GE(box.rect.height(),
                                          measures.name.columnLength(box.name) +
                                              measures.relation.columnLength(box.relation) + under);
                            } else {
                                EXPECT_GE(box.rect.width(),
                                          measures.relation.lineWidth(box.relation) +
                                              2 * measures.padding);
                                EXPECT_GE(box.rect.height(),
                                          measures.name.em() + measures.relation.em() + under);
                            }
                        }
                        // Everyone of the main lineage is shown once as themselves, and the spouses
                        // of each beside them.
                        qsizetype lineage = 0;
                        // Lineage boxes are counted here and compared with the main-lineage
                        // persons below, so each main-lineage person has exactly one lineage box.
                        for (const ChartLayout::Box& box : layout.boxes()) {
                            lineage += box.role == ChartLayout::Role::Lineage ? 1 : 0;
                        }
                        qsizetype expected = 0;
                        // Counts persons of kind MainLineage; the bool adds as 0 or 1.
                        for (const FamilyGraph::PersonId person :
                             opened.graph.personsInCodeOrder()) {
                            expected += opened.graph.kind(person) == FamilyGraph::Kind::MainLineage;
                        }
                        EXPECT_EQ(lineage, expected);
                    }
                }
            }
        }
    }
}

TEST(ChartLayout, RelationsAreNamedForKinOnly) {
    TempFamily temp;
    const auto families = chart_fixtures::smallFamilies();
    const auto twoWives = std::find_if(families.begin(), families.end(), [](const auto& family) {
        return std::string(family.name) == "two wives with children";
    });
    ASSERT_NE(twoWives, families.end());
    const QString path = temp.writeRows(q("two.mdb"), twoWives->rows);
    const QString first = chart_fixtures::spouseOf(q("A01"), 1);
    // Sexes are written before OpenedFamily reads the file, so the graph sees them.
    const QString second = chart_fixtures::spouseOf(q("A01"), 2);
    for (const QString& wife : {first, second}) {
        chart_fixtures::setColumn(path, wife, Column::Sex, column_values::kFemale);
    }
    chart_fixtures::setColumn(path, q("A01"), Column::Sex, column_values::kMale);
    const OpenedFamily opened(path);
    ChartOptions options;
    // Relations are counted from the first wife, whose box must then read 本人.
    options.relationsFrom = opened.graph.byCode(first);
    const ChartLayout layout = ChartLayout::build(opened.graph, options, style());
    // Seen from the first wife: her husband, his children by either wife (her stepchildren
    // are in-laws), but her husband's other wife is no kin of hers and her box names nothing.
    EXPECT_EQ(boxNamed(layout, q("田中 梅"))->relation, q("本人"));
    // These lookups are dereferenced directly, so each name must appear in the chart.
    EXPECT_EQ(boxNamed(layout, q("佐藤 一郎"))->relation, q("夫"));
    EXPECT_TRUE(boxNamed(layout, q("山本 桜"))->relation.isEmpty());
    for (const ChartLayout::Box& box : layout.boxes()) {
        if (box.name.startsWith(q("佐藤 子"))) {
            EXPECT_FALSE(box.relation.isEmpty()) << box.name.toStdString();
        }
    }
    // The no-kin box is as high as without the option; the others grew.
    const ChartLayout plain = ChartLayout::build(opened.graph, ChartOptions{}, style());
    // Default options carry no relation base. A box without a relation must keep exactly its plain
    // height, while a stepchild's box must grow strictly.
    EXPECT_EQ(boxNamed(plain, q("山本 桜"))->rect.height(),
              boxNamed(layout, q("山本 桜"))->rect.height());
    EXPECT_LT(boxNamed(plain, q("佐藤 子1"))->rect.height(),
              boxNamed(layout, q("佐藤 子1"))->rect.height());
}

TEST(ChartLayout, SpousesStandBesideThePersonInSlotOrder) {
    TempFamily temp;
    const auto families = chart_fixtures::smallFamilies();
    const auto nine = std::find_if(families.begin(), families.end(), [](const auto& family) {
        return std::string(family.name) == "nine spouses";
    });
    const OpenedFamily opened(temp.writeRows(q("nine.mdb"), nine->rows));
    for (const bool vertical : {true, false}) {
        ChartOptions options;
        options.verticalNames = vertical;
        const ChartLayout layout = ChartLayout::build(opened.graph, options, style());
        const ChartLayout::Box* husband = boxNamed(layout, q("佐藤 一郎"));
        ASSERT_NE(husband, nullptr);
        // Wife 1 next to him on the left, wife 2 on the right, and each later wife beyond the
        // one two before her on the same side.
        double left = husband->rect.left();
        // left and right track the outer edge on each side. Odd slots go left and even slots go
        // right, each beyond the last wife placed there: wife 3 must end left of wife 1's left
        // edge, and wife 4 begin right of wife 2's right edge.
        double right = husband->rect.right();
        for (int slot = 1; slot <= 9; ++slot) {
            const ChartLayout::Box* wife = boxNamed(layout, q("田中 妻") + QString::number(slot));
            ASSERT_NE(wife, nullptr);
            EXPECT_EQ(wife->role, ChartLayout::Role::Spouse);
            EXPECT_EQ(wife->generation, husband->generation);
            if (slot % 2 == 1) {
                EXPECT_LT(wife->rect.right(), left) << "wife " << slot;
                left = wife->rect.left();
            } else {
                EXPECT_GT(wife->rect.left(), right) << "wife " << slot;
                right = wife->rect.right();
            }
        }
        // One double line for each marriage, the first two reaching him.
        int marriages = 0;
        int reachingHim = 0;
        for (const ChartLayout::Line& line : layout.lines()) {
            if (line.kind == ChartLayout::LineKind::Marriage) {
                ++marriages;
                // A marriage line reaches him when its right end lies exactly on his left edge or
                // its left end on his right edge. Only wives 1 and 2 stand next to him, hence a
                // count of 2.
                reachingHim += std::max(line.line.x1(), line.line.x2()) == husband->rect.left() ||
                               std::min(line.line.x1(), line.line.x2()) == husband->rect.right();
            }
        }
        EXPECT_EQ(marriages, 9);
        EXPECT_EQ(reachingHim, 2);
        // The children hang from the middle of the first marriage's line.
        ASSERT_EQ(layout.parents().size(), 1U);
        const ChartLayout::Box* first = boxNamed(layout, q("田中 妻1"));
        // The single parent entry is centred halfway across the gap between wife 1 and him, where
        // the first marriage's line lies.
        EXPECT_DOUBLE_EQ(layout.parents().front().centre.x(),
                         (first->rect.right() + husband->rect.left()) / 2);
    }
}

TEST(ChartLayout, SexesPlaceHusbandsRightAndChildrenUnderTheirOwnParents) {
    TempFamily temp;
    const QString first = chart_fixtures::spouseOf(q("A01"), 1);
    const QString second = chart_fixtures::spouseOf(q("A01"), 2);
    const QString path =
        temp.writeRows(q("mother.mdb"),
                       {{q("A01"), q("佐藤"), q("花子"), {{first, q("一郎")}, {second, q("二郎")}}},
                        {first, q("田中"), q("一郎"), {{q("A01"), q("花子")}}},
                        {second, q("山本"), q("二郎"), {{q("A01"), q("花子")}}},
                        {q("A0101"), q("佐藤"), q("長女")},
                        {q("A0102"), q("佐藤"), q("長男")},
                        {q("A0103"), q("佐藤"), q("次女")}});
    // Runs the same update as chart_fixtures::setColumn, opening the file for each call.
    const auto set = [&path](const QString& code, Column column, const QString& value) {
        FamilyFile file = FamilyFile::open(path);
        file.execute(QStringLiteral("UPDATE \"登録\" SET \"%1\" = ? WHERE \"当事者\" = ?")
                         .arg(columnName(column)),
                     {value, code});
    };
    set(q("A01"), Column::Sex, column_values::kFemale);
    set(first, Column::Sex, column_values::kMale);
    set(second, Column::Sex, column_values::kMale);
    // 長女 and 次女 are the second husband's children; 長男 names nobody, so the first's.
    set(q("A0101"), Column::OtherParentSlot, q("2"));
    set(q("A0103"), Column::OtherParentSlot, q("2"));
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        // Opened inside the loop, after every column has been written.
        const OpenedFamily opened(path);
        ChartOptions options;
        options.verticalNames = vertical;
        const ChartLayout layout = ChartLayout::build(opened.graph, options, style());
        expectChartRules(layout, opened.graph);
        const ChartLayout::Box* wife = boxNamed(layout, q("佐藤 花子"));
        const ChartLayout::Box* husband1 = boxNamed(layout, q("田中 一郎"));
        const ChartLayout::Box* husband2 = boxNamed(layout, q("山本 二郎"));
        ASSERT_TRUE(wife && husband1 && husband2);
        // Her first husband on her right, the second on her left.
        EXPECT_LT(wife->rect.right(), husband1->rect.left());
        EXPECT_LT(husband2->rect.right(), wife->rect.left());
        // A line leaves each marriage that has children, from the middle of that marriage's
        // line.
        const ChartStyle& measures = layout.style();
        // The descent starts at the wife's top plus firstLine plus half the double-line gap,
        // halfway between the two strokes.
        const double y = wife->rect.top() + measures.firstLine + measures.doubleLineGap / 2;
        for (const double x : {(wife->rect.right() + husband1->rect.left()) / 2,
                               (husband2->rect.right() + wife->rect.left()) / 2}) {
            int descents = 0;
            for (const ChartLayout::Line& line : layout.lines()) {
                // A descent is a vertical Single line whose start lies within 1e-6 of that y and
                // that x. Each marriage with children must have exactly one.
                descents += line.kind == ChartLayout::LineKind::Single &&
                            line.line.x1() == line.line.x2() &&
                            std::abs(line.line.y1() - y) < 1e-6 &&
                            std::abs(line.line.x1() - x) < 1e-6;
            }
            EXPECT_EQ(descents, 1) << "at " << x;
        }
        // The two daughters hang from one bar, their brother from another.
        const auto barAbove = [&layout](const ChartLayout::Box* child) {
            for (const ChartLayout::Line& line : layout.lines()) {
                if (line.line.x1() == child->rect.center().x() &&
                    line.line.y2() == child->rect.top()) {
                    return line.line.y1();
                }
            }
            return -1.0;
        };
        const double daughter = barAbove(boxNamed(layout, q("佐藤 長女")));
        // A positive height rules out two misses matching each other as -1.
        EXPECT_GT(daughter, 0);
        EXPECT_EQ(barAbove(boxNamed(layout, q("佐藤 次女"))), daughter);
        EXPECT_NE(barAbove(boxNamed(layout, q("佐藤 長男"))), daughter);
    }
}

TEST(ChartLayout, SpouseFamilyIsAReferenceAndAChartOfItsOwn) {
    TempFamily temp;
    const auto families = chart_fixtures::smallFamilies();
    const auto married = std::find_if(families.begin(), families.end(), [](const auto& family) {
        return std::string(family.name) == "a spouse's family";
    });
    const OpenedFamily opened(temp.writeRows(q("married.mdb"), married->rows));
    const ChartLayout main = ChartLayout::build(opened.graph, ChartOptions{}, style());
    // Her brother and nephew are not merged into the main chart: a reference stands for them.
    EXPECT_EQ(boxNamed(main, q("鈴木 健")), nullptr);
    // Exactly one reference stands for the spouse's kin who are left out of the main chart.
    ASSERT_EQ(main.marks().size(), 1U);
    EXPECT_EQ(main.marks().front().text, q("鈴木家 → 1"));
    const ChartLayout::Box* wife = boxNamed(main, q("鈴木 𠮷子"));
    ASSERT_NE(wife, nullptr);
    // The reference is centred under the wife within 0.01 and lies below her box.
    EXPECT_NEAR(main.marks().front().rect.center().x(), wife->rect.center().x(), 0.01);
    EXPECT_GT(main.marks().front().rect.top(), wife->rect.bottom());

    // Root SpouseFamily is keyed by the first family the main chart lists.
    ChartOptions own;
    own.root = ChartOptions::Root::SpouseFamily;
    own.familyKey = main.families().front().key;
    const ChartLayout family = ChartLayout::build(opened.graph, own, style());
    expectChartRules(family, opened.graph);
    EXPECT_NE(boxNamed(family, q("鈴木 健")), nullptr);
    EXPECT_NE(boxNamed(family, q("鈴木 翔")), nullptr);
    // A main-lineage grandson must be absent from the spouse family's chart.
    EXPECT_EQ(boxNamed(family, q("佐藤 三郎")), nullptr);
    // No reference from the family's chart to itself.
    EXPECT_TRUE(family.marks().empty());
}

// Index 6 is the cousins family; the chart is rooted at A0102.
TEST(ChartLayout, ChartOfOnePersonDownward) {
    TempFamily temp;
    const OpenedFamily opened(
        temp.writeRows(q("cousins.mdb"), chart_fixtures::smallFamilies()[6].rows));
    ChartOptions options;
    options.root = ChartOptions::Root::Person;
    options.person = *opened.graph.byCode(q("A0102"));
    const ChartLayout layout = ChartLayout::build(opened.graph, options, style());
    expectChartRules(layout, opened.graph);
    QStringList names;
    for (const ChartLayout::Box& box : layout.boxes()) {
        names.append(box.name);
    }
    // The root person's box comes first, then A010202 before A010201 under default options.
    EXPECT_EQ(names, (QStringList{q("佐藤 次郎"), q("佐藤 三"), q("佐藤 二")}));
    // The centre of the first box hits the root person, while a point near the origin hits no box.
    EXPECT_EQ(layout.personAt(layout.boxes().front().rect.center()), options.person);
    EXPECT_EQ(layout.personAt(QPointF(1, 1)), std::nullopt);
}

// The dates read as typed, or every one in the calendar chosen; a text that is no date stays.
TEST(ChartLayout, DatesAreWrittenInTheCalendarChosen) {
    // The fifth field of each row is the birth text read by the layout.
    TempFamily temp;
    const OpenedFamily opened(
        temp.writeRows(q("dates.mdb"), {{q("A01"), q("佐藤"), q("一郎"), {}, q("S45.3.12")},
                                        {q("A0101"), q("佐藤"), q("二郎"), {}, q("1989/1/8")},
                                        {q("A0102"), q("佐藤"), q("三郎"), {}, q("昭和40年代")},
                                        {q("A0103"), q("佐藤"), q("四郎"), {}, q("1990頃")},
                                        {q("A0104"), q("佐藤"), q("五郎"), {}, q("不明")}}));
    // For each calendar, the expected birth text of the five persons in row order. Every text
    // keeps the same prefix, and the last person's text is the same in all three cases.
    const struct {
        ChartOptions::Calendar calendar;
        std::vector<const char*> births; // 一郎 … 五郎
    } cases[] = {
        {ChartOptions::Calendar::AsTyped,
         {"生 S45.3.12", "生 1989/1/8", "生 昭和40年代", "生 1990頃", "生 不明"}},
        {ChartOptions::Calendar::Western,
         {"生 1970/3/12", "生 1989/1/8", "生 1965～1974", "生 1990頃", "生 不明"}},
        {ChartOptions::Calendar::JapaneseEra,
         {"生 昭和45年3月12日", "生 平成元年1月8日", "生 昭和40年～昭和49年", "生 平成2年頃",
          "生 不明"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.calendar));
        ChartOptions options;
        options.calendar = c.calendar;
        const ChartLayout layout = ChartLayout::build(opened.graph, options, style());
        // Given names listed in the same order as births.
        const char* given[] = {"一郎", "二郎", "三郎", "四郎", "五郎"};
        for (size_t i = 0; i < c.births.size(); ++i) {
            const ChartLayout::Box* box = boxNamed(layout, q("佐藤 ") + q(given[i]));
            ASSERT_NE(box, nullptr) << given[i];
            EXPECT_EQ(box->birth, q(c.births[i]));
        }
        expectChartRules(layout, opened.graph);
    }
}

TEST(ChartLayout, GeneratedFamilyKeepsTheChartRules) {
    TempFamily temp;
    const QString path = temp.folder() + q("generated.mdb");
    // Builds the large generated family that tests the chart rules at scale.
    writeRealisticFamily(path, 10000);
    const OpenedFamily opened(path);
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        ChartOptions options;
        options.verticalNames = vertical;
        const ChartLayout layout = ChartLayout::build(opened.graph, options, style());
        expectChartRules(layout, opened.graph);
        // The visible-area search finds exactly the boxes a plain scan finds.
        const QRectF bounds = layout.bounds();
        // The area sits at 40% of the bounds' width and 30% of their height from the origin, 3000
        // by 2000 in size.
        const QRectF area(bounds.width() * 0.4, bounds.height() * 0.3, 3000, 2000);
        std::vector<qint32> scanned;
        for (qint32 i = 0; i < static_cast<qint32>(layout.boxes().size()); ++i) {
            if (layout.boxes()[i].rect.intersects(area)) {
                scanned.push_back(i);
            }
        }
        // An area holding no box would make the comparison below prove nothing.
        EXPECT_FALSE(scanned.empty());
        // boxesIn must return the same indices, in the same ascending order, as the plain scan.
        EXPECT_EQ(layout.boxesIn(area), scanned);
        for (qint32 i = 0; i < static_cast<qint32>(layout.lines().size()); ++i) {
            const QLineF& line = layout.lines()[i].line;
            // A horizontal or vertical line has a zero-width bounding rect, which
            // QRectF::intersects never counts, so the rect is widened by 1 on each side. linesIn
            // must include every such line but may return others.
            if (QRectF(line.p1(), line.p2()).normalized().adjusted(-1, -1, 1, 1).intersects(area)) {
                const auto found = layout.linesIn(area);
                EXPECT_TRUE(std::find(found.begin(), found.end(), i) != found.end()) << i;
            }
        }
    }
}

// Each case pairs one character with the stance stanceOf must give it.
TEST(ChartText, CharactersStandAsVerticalWritingWants) {
    using Stance = ChartText::Stance;
    const struct {
        char32_t code;
        Stance stance;
    } cases[] = {
        {U'佐', Stance::Upright}, {U'あ', Stance::Upright}, {U'ア', Stance::Upright},
        {U'𠮷', Stance::Upright}, {U'ｱ', Stance::Upright},  {U'ー', Stance::Turned},
        {U'〜', Stance::Turned},  {U'「', Stance::Turned},  {U'）', Stance::Turned},
        {U'―', Stance::Turned},   {U'、', Stance::Raised},  {U'っ', Stance::Raised},
        {U'ョ', Stance::Raised},  {U'1', Stance::Sideways}, {U'/', Stance::Sideways},
        {U'A', Stance::Sideways},
    };
    for (const auto& c : cases) {
        // Failures print the code point as a number, since the character itself may not print.
        EXPECT_EQ(ChartText::stanceOf(c.code), c.stance) << static_cast<quint32>(c.code);
    }
    const ChartText& name = style()->name;
    // 𠮷 is one character and one cell, not two halves of a pair.
    EXPECT_DOUBLE_EQ(name.columnLength(q("𠮷田")), 2 * name.em());
    // The long-vowel mark is Turned yet still takes one cell, so four characters give four ems.
    EXPECT_DOUBLE_EQ(name.columnLength(q("ゆうこー")), 4 * name.em());
    // Digits lie on their side and take their own width, not a cell each.
    EXPECT_LT(name.columnLength(q("1950")), 4 * name.em());
    EXPECT_GT(name.columnLength(q("1950")), 0);
}

} // namespace

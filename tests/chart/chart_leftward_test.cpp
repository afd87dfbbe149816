#include "chart/chart_layout.h"
#include "chart/chart_output.h"
#include "chart_fixtures.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QProcess>
#include <map>

namespace {

using chart_fixtures::Word;

QString q(const char* text) {
    return QString::fromUtf8(text);
}

std::shared_ptr<const ChartStyle> style() {
    static const auto shared = std::make_shared<const ChartStyle>();
    return shared;
}

// Whether the straight line `line` (across or down) runs through the inside of `rect`.
bool crosses(const QLineF& line, const QRectF& rect) {
    const QRectF inside = rect.adjusted(1, 1, -1, -1);
    const QRectF span = QRectF(line.p1(), line.p2()).normalized();
    return span.left() < inside.right() && span.right() > inside.left() &&
           span.top() < inside.bottom() && span.bottom() > inside.top();
}

// The words of `words` whose middle lies in `rect`, given in chart units (tenths of a
// millimetre) on a PDF page of the chart's own size.
QString textIn(const std::vector<Word>& words, const QRectF& rect) {
    const double pointsPerUnit = 72.0 / 254.0;
    const QRectF points(rect.topLeft() * pointsPerUnit, rect.size() * pointsPerUnit);
    QString found;
    for (const Word& word : words) {
        if (points.contains(word.rect.center())) {
            found += word.text;
        }
    }
    return found;
}

} // namespace

// A leftward chart (横系図): each generation a column left of its parents', brothers and
// sisters from the top down, no box over another and no line through a box, in every small
// family and whichever way names and siblings are drawn.
TEST(LeftwardChart, GenerationsRunLeftwardsWithoutOverlaps) {
    TempFamily temp;
    for (const chart_fixtures::Family& family : chart_fixtures::smallFamilies()) {
        const OpenedFamily opened(
            temp.writeRows(QString::fromUtf8(family.name) + q(".mdb"), family.rows));
        for (const bool vertical : {true, false}) {
            for (const bool eldestFirst : {true, false}) {
                SCOPED_TRACE(std::string(family.name) + (vertical ? ", vertical" : ", horizontal") +
                             (eldestFirst ? ", eldest first" : ", eldest last"));
                ChartOptions options;
                options.flow = ChartOptions::Flow::Leftward;
                options.verticalNames = vertical;
                options.siblingsRightToLeft = eldestFirst;
                const ChartLayout layout = ChartLayout::build(opened.graph, options, style());
                ChartOptions down = options;
                down.flow = ChartOptions::Flow::Down;
                EXPECT_EQ(layout.boxes().size(),
                          ChartLayout::build(opened.graph, down, style()).boxes().size());

                std::vector<QRectF> rects;
                std::map<int, std::pair<double, double>> columns; // generation → left, right
                for (const ChartLayout::Box& box : layout.boxes()) {
                    rects.push_back(box.rect);
                    auto [it, fresh] = columns.try_emplace(
                        box.generation, std::pair{box.rect.left(), box.rect.right()});
                    it->second.first = std::min(it->second.first, box.rect.left());
                    // One generation's boxes share their right edge, where its lines come in.
                    EXPECT_DOUBLE_EQ(box.rect.right(), it->second.second) << box.name.toStdString();
                }
                for (const ChartLayout::Mark& mark : layout.marks()) {
                    rects.push_back(mark.rect);
                }
                for (size_t i = 0; i < rects.size(); ++i) {
                    EXPECT_TRUE(layout.bounds().contains(rects[i]));
                    for (size_t j = i + 1; j < rects.size(); ++j) {
                        EXPECT_FALSE(rects[i].intersects(rects[j])) << i << " and " << j;
                    }
                }
                for (const ChartLayout::Line& line : layout.lines()) {
                    for (const ChartLayout::Box& box : layout.boxes()) {
                        EXPECT_FALSE(crosses(line.line, box.rect))
                            << "a line through " << box.name.toStdString();
                    }
                }
                // Every generation stands wholly left of the one before.
                for (auto it = columns.begin(); std::next(it) != columns.end(); ++it) {
                    EXPECT_LT(std::next(it)->second.second, it->second.first);
                }
                for (const ChartLayout::Parents& parents : layout.parents()) {
                    const ChartLayout::Box& parent = layout.boxes()[parents.box];
                    const std::vector<FamilyGraph::PersonId> inOrder =
                        opened.graph.children(parent.person);
                    double previousY = -1e300;
                    for (qint32 c = parents.childrenBegin; c < parents.childrenEnd; ++c) {
                        const ChartLayout::Box& child = layout.boxes()[layout.children()[c]];
                        EXPECT_LT(child.rect.right(), parent.rect.left());
                        EXPECT_GT(child.rect.center().y(), previousY);
                        previousY = child.rect.center().y();
                    }
                    // The parents' point stands level with the middle of the children it is
                    // centred over.
                    const double middle =
                        (layout.boxes()[layout.children()[parents.centredFirst]].rect.center().y() +
                         layout.boxes()[layout.children()[parents.centredLast]].rect.center().y()) /
                        2;
                    EXPECT_NEAR(parents.centre.y(), middle, 0.01);
                    // With one couple, the children stand in birth order from the top (or from
                    // the bottom when asked so).
                    if (opened.graph.couples(parent.person).size() <= 1 &&
                        parents.childrenEnd - parents.childrenBegin > 1) {
                        const auto first = layout.boxes()[layout.children()[parents.childrenBegin]];
                        EXPECT_EQ(first.person, eldestFirst ? inOrder.front() : inOrder.back());
                    }
                }
                // Every box the window finds where it is drawn.
                for (qint32 b = 0; b < static_cast<qint32>(layout.boxes().size()); ++b) {
                    const QRectF rect = layout.boxes()[b].rect;
                    EXPECT_EQ(layout.personAt(rect.center()), layout.boxes()[b].person);
                    const std::vector<qint32> found = layout.boxesIn(rect.adjusted(-1, -1, 1, 1));
                    EXPECT_NE(std::find(found.begin(), found.end(), b), found.end());
                }
                for (qint32 m = 0; m < static_cast<qint32>(layout.marks().size()); ++m) {
                    const std::vector<qint32> found = layout.marksIn(layout.marks()[m].rect);
                    EXPECT_NE(std::find(found.begin(), found.end(), m), found.end());
                }
                for (qint32 l = 0; l < static_cast<qint32>(layout.lines().size()); ++l) {
                    const QLineF& line = layout.lines()[l].line;
                    const std::vector<qint32> found =
                        layout.linesIn(QRectF(line.center() - QPointF(1, 1), QSizeF(2, 2)));
                    EXPECT_NE(std::find(found.begin(), found.end(), l), found.end());
                }
            }
        }
    }
}

// Read back from the PDF: the grandfather right of his sons, they right of theirs, the elder
// son above the younger, and each name written down its box as a column.
TEST(LeftwardChart, PdfReadsFromTheRightWithNamesDownColumns) {
    TempFamily temp;
    const auto families = chart_fixtures::smallFamilies();
    const auto cousins = std::find_if(families.begin(), families.end(), [](const auto& family) {
        return std::string(family.name) == "cousins";
    });
    ASSERT_NE(cousins, families.end());
    const OpenedFamily opened(temp.writeRows(q("cousins.mdb"), cousins->rows));
    ChartOptions options;
    options.flow = ChartOptions::Flow::Leftward;
    const ChartLayout layout = ChartLayout::build(opened.graph, options, style());
    const QString pdf = temp.folder() + q("leftward.pdf");
    ASSERT_EQ(chart_output::write(layout, pdf, std::nullopt), std::nullopt);
    const std::vector<Word> words = chart_fixtures::wordsOf(pdf, 1);

    QHash<QString, QRectF> placed; // the given name → where its characters were found
    for (const ChartLayout::Box& box : layout.boxes()) {
        const QString given = box.name.section(QLatin1Char(' '), 1);
        const QString found = textIn(words, box.rect);
        EXPECT_TRUE(found.contains(q("佐藤")) && found.contains(given))
            << box.name.toStdString() << " found " << found.toStdString();
        QRectF where;
        for (const Word& word : words) {
            if (word.text.contains(given.front()) || word.text.contains(q("佐"))) {
                const QRectF inBox = word.rect;
                if (textIn({word}, box.rect).isEmpty()) {
                    continue;
                }
                where = where.isNull() ? inBox : where.united(inBox);
            }
        }
        placed.insert(given, where);
        // Down a column: the surname over the given name, the column narrower than it is long.
        EXPECT_GT(where.height(), where.width() * 1.5) << box.name.toStdString();
    }
    const auto right = [&placed](const char* given) { return placed.value(q(given)).center().x(); };
    const auto down = [&placed](const char* given) { return placed.value(q(given)).center().y(); };
    EXPECT_GT(right("一郎"), right("太郎"));
    EXPECT_NEAR(right("太郎"), right("次郎"), 1);
    EXPECT_GT(right("次郎"), right("二"));
    EXPECT_NEAR(right("一"), right("三"), 1);
    // The elder son and his children over the younger son and his.
    EXPECT_LT(down("太郎"), down("次郎"));
    EXPECT_LT(down("長い名前の人ー"), down("一"));
    EXPECT_LT(down("一"), down("二"));
    EXPECT_LT(down("二"), down("三"));
    // The grandfather stands level with the middle of his sons.
    EXPECT_NEAR(down("一郎"), (down("太郎") + down("次郎")) / 2, 30);
}

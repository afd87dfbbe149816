/*
 * Supplies chart tests with small hand-made families and the tools around them. The tools write
 * one column of a family file, give rows camera photos, run a program for its standard output, and
 * read word boxes off one PDF page through pdftotext. expectChartRules checks a built ChartLayout
 * against its FamilyGraph. A test writes a family's rows with TempFamily, may then change the
 * written file through setColumn or givePhotos, opens it, builds a layout and passes it to
 * expectChartRules. setColumn opens the file anew on every call, so edits made before the family
 * is opened are in the file it reads.
 */
#include "chart_fixtures.h"

#include "store/lineage_codes.h"
#include "support/camera_photo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace chart_fixtures {

namespace {
// Turns a UTF-8 literal, such as the codes and names below, into a QString.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The child code is dereferenced unchecked, so the parent and number must be ones
// lineage::childCode accepts.
QString child(const QString& parent, int n) {
    return *lineage::childCode(parent, n);
}
} // namespace

// Always passes false as the third argument. The result is dereferenced unchecked, so the slot
// must be one lineage::spouseCode accepts.
QString spouseOf(const QString& principal, int slot) {
    return *lineage::spouseCode(principal, slot, false);
}

// The column name goes into the SQL text through arg, since a bound parameter cannot name a
// column; the value and the code are bound. If no row holds the code, the update changes nothing.
void setColumn(const QString& path, const QString& code, Column column, const QString& value) {
    FamilyFile file = FamilyFile::open(path);
    file.execute(QStringLiteral("UPDATE \"登録\" SET \"%1\" = ? WHERE \"当事者\" = ?")
                     .arg(columnName(column)),
                 {value, code});
}

// One photo is made, then copied once for each kept code. uprightPortrait receives the transposed
// size, so QSize(640, 480) asks it for a 480×640 picture.
QStringList givePhotos(const QString& path, const QString& folder, QSize pixels) {
    QDir().mkpath(folder);
    const QString original = QDir(folder).filePath(QStringLiteral("original.jpg"));
    camera_photo::writeWithOrientationTag(original,
                                          camera_photo::uprightPortrait(pixels.transposed()));
    // Codes come in the order the code column returns them, and that order decides which rows are
    // kept.
    QStringList codes = TempFamily::column(path, columnName(Column::Code));
    // Walks backwards so that removing index i does not shift the indices still to visit. Five
    // codes keep indices 0, 2 and 4, the first, third and fifth rows.
    for (qsizetype i = codes.size() - 1; i >= 0; --i) {
        if (i % 2 == 1) {
            codes.removeAt(i);
        }
    }
    for (const QString& code : codes) {
        // Names as users type them: not always in the file's own letter case.
        QFile::copy(original, QDir(folder).filePath(code + QStringLiteral(".jpg")));
        // The stored name ends in upper case while the copied file ends in lower case, so finding
        // the photo needs a case-insensitive match. QFile::copy does not overwrite, so a file
        // already named after the code stays as it was.
        setColumn(path, code, Column::PhotoFile, code + QStringLiteral(".JPG"));
    }
    // Removing the source leaves only code-named photos in the folder.
    QFile::remove(original);
    // Only the codes that were given a photo are returned, for tests to compare against each box.
    return codes;
}

// Waits at most 120000 ms, two minutes, then reads whatever standard output was buffered. Standard
// error is never read, and a program that cannot start yields an empty string.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// -f and -l both set to the page limit the output to that one page. "-" sends the bounding-box
// HTML to standard output, where run collects it.
std::vector<Word> wordsOf(const QString& pdf, int page) {
    const QString html =
        run(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    // Compiled once for all calls. The text capture stops at the next '<', and entities in it are
    // kept as they appear in the HTML.
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<Word> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto match = it.next();
        // xMin, yMin give the top-left corner and xMax, yMax the bottom-right, so the two points
        // span the word's box directly.
        const QPointF from(match.captured(1).toDouble(), match.captured(2).toDouble());
        const QPointF to(match.captured(3).toDouble(), match.captured(4).toDouble());
        words.push_back({QRectF(from, to), match.captured(5)});
    }
    return words;
}

// ChartOfOnePersonDownward takes the cousins family by index 6, so the order of these push_back
// calls must stay as it is.
std::vector<Family> smallFamilies() {
    std::vector<Family> families;
    families.push_back({"one person", {{q("A01"), q("佐藤"), q("一郎")}}});
    families.push_back({"three siblings",
                        {{q("A01"), q("佐藤"), q("一郎")},
                         {q("A0101"), q("佐藤"), q("太郎")},
                         {q("A0102"), q("佐藤"), q("花子")},
                         {q("A0103"), q("佐藤"), q("次郎")}}});

    // The principal links to both wives and each links back. No child names an other-parent slot,
    // so expectChartRules counts all four under the first couple.
    Family twoWives{"two wives with children", {}};
    twoWives.rows.push_back({q("A01"),
                             q("佐藤"),
                             q("一郎"),
                             {{spouseOf(q("A01"), 1), q("梅")}, {spouseOf(q("A01"), 2), q("桜")}}});
    twoWives.rows.push_back({spouseOf(q("A01"), 1), q("田中"), q("梅"), {{q("A01"), q("一郎")}}});
    twoWives.rows.push_back({spouseOf(q("A01"), 2), q("山本"), q("桜"), {{q("A01"), q("一郎")}}});
    for (int n = 1; n <= 4; ++n) {
        twoWives.rows.push_back({child(q("A01"), n), q("佐藤"), q("子") + QString::number(n)});
    }
    families.push_back(twoWives);

    // The same loop adds each slot to the principal's links and as a row, so link order follows
    // slot order, 1 to 9.
    Family nine{"nine spouses", {{q("A01"), q("佐藤"), q("一郎")}}};
    for (int slot = 1; slot <= 9; ++slot) {
        nine.rows.front().links.push_back({spouseOf(q("A01"), slot), q("妻")});
        nine.rows.push_back({spouseOf(q("A01"), slot),
                             q("田中"),
                             q("妻") + QString::number(slot),
                             {{q("A01"), q("一郎")}}});
    }
    nine.rows.push_back({child(q("A01"), 1), q("佐藤"), q("長男")});
    nine.rows.push_back({child(q("A01"), 2), q("佐藤"), q("長女")});
    families.push_back(nine);

    // Child numbers run from 1 to 99 under one parent.
    Family many{"99 children", {{q("A01"), q("佐藤"), q("一郎")}}};
    for (int n = 1; n <= 99; ++n) {
        many.rows.push_back({child(q("A01"), n), q("佐藤"), q("子") + QString::number(n)});
    }
    families.push_back(many);

    // A0101 married into the 鈴木 family: its two placeholders, the wife, her brother and
    // his son.
    const QString wife = spouseOf(q("A0101"), 1);
    // The two placeholder rows append "_01" and "_0101" to this prefix. The brother is child 2 of
    // the "_0101" row, and the nephew is child 1 of the brother.
    const QString family = lineage::familyPrefix(wife);
    families.push_back({"a spouse's family",
                        {{q("A01"), q("佐藤"), q("一郎")},
                         {q("A0101"), q("佐藤"), q("太郎"), {{wife, q("𠮷子")}}},
                         {q("A010101"), q("佐藤"), q("三郎")},
                         {family + q("_01"), q("鈴木"), q("-")},
                         {family + q("_0101"), q("鈴木"), q("-")},
                         {wife, q("鈴木"), q("𠮷子"), {{q("A0101"), q("太郎")}}},
                         {child(family + q("_0101"), 2), q("鈴木"), q("健")},
                         {child(child(family + q("_0101"), 2), 1), q("鈴木"), q("翔")}}});

    // Two brothers have two children each, so the grandchildren's generation holds siblings and
    // cousins side by side. One grandchild's given name is much longer than the others.
    families.push_back({"cousins",
                        {{q("A01"), q("佐藤"), q("一郎")},
                         {q("A0101"), q("佐藤"), q("太郎")},
                         {q("A0102"), q("佐藤"), q("次郎")},
                         {q("A010101"), q("佐藤"), q("長い名前の人ー")},
                         {q("A010102"), q("佐藤"), q("一")},
                         {q("A010201"), q("佐藤"), q("二")},
                         {q("A010202"), q("佐藤"), q("三")}}});
    return families;
}

} // namespace chart_fixtures

// Files each box, then each reference, under a generation and checks overlap and vertical order
// there. It then walks every parent entry's children, counts the parent entries, and finally
// measures the gaps between neighbouring lineage boxes. Every check is an EXPECT, so one failure
// does not stop the rest.
void expectChartRules(const ChartLayout& layout, const FamilyGraph& graph) {
    const auto& boxes = layout.boxes();
    const QRectF bounds = layout.bounds();
    // std::map keeps generations in ascending key order. Both the reference lookup and the
    // top-below-previous check depend on this.
    std::map<int, std::vector<QRectF>> byGeneration;
    std::map<int, double> tops;
    for (const ChartLayout::Box& box : boxes) {
        EXPECT_TRUE(bounds.contains(box.rect)) << box.name.toStdString();
        // The first box met fixes its generation's top, and every later box of that generation
        // must match it exactly.
        if (!tops.contains(box.generation)) {
            tops[box.generation] = box.rect.top();
        }
        EXPECT_DOUBLE_EQ(box.rect.top(), tops[box.generation]) << box.name.toStdString();
        byGeneration[box.generation].push_back(box.rect);
    }
    // For each reference, upper_bound finds the first generation whose top is greater than the
    // reference's top, and std::prev steps back one. With tops {0: 0, 1: 200}, a reference at 150
    // lands in generation 0. This relies on tops growing with the generation, which the next loop
    // checks.
    for (const ChartLayout::Mark& mark : layout.marks()) {
        EXPECT_TRUE(bounds.contains(mark.rect));
        // A reference lies in its spouse's generation, under the boxes.
        const auto generation = std::prev(
            std::upper_bound(tops.begin(), tops.end(), mark.rect.top(),
                             [](double y, const auto& entry) { return y < entry.second; }));
        byGeneration[generation->first].push_back(mark.rect);
    }
    // Starting at -1 lets the first generation pass with any top of 0 or more.
    double previousBottom = -1;
    for (auto& [generation, rects] : byGeneration) {
        std::sort(rects.begin(), rects.end(),
                  [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
        double bottom = 0;
        for (size_t i = 0; i < rects.size(); ++i) {
            bottom = std::max(bottom, rects[i].bottom());
            // Rects are sorted by left edge. Once one starts at or past rects[i]'s right edge, no
            // later one can overlap it, so the inner loop stops there.
            for (size_t j = i + 1; j < rects.size() && rects[j].left() < rects[i].right(); ++j) {
                EXPECT_FALSE(rects[i].intersects(rects[j]))
                    << "generation " << generation << " at x " << rects[i].left();
            }
        }
        // A generation's top must lie strictly below the lowest bottom of the generation before,
        // its references included.
        EXPECT_LT(previousBottom, rects.empty() ? 0 : tops[generation]);
        previousBottom = bottom;
    }

    const bool rightToLeft = layout.options().siblingsRightToLeft;
    QHash<qint32, qint32> parentOf; // lineage box → its parents' lineage box
    for (const ChartLayout::Parents& parents : layout.parents()) {
        const ChartLayout::Box& parent = boxes[parents.box];
        SCOPED_TRACE(parent.name.toStdString());
        // The couple each child comes from: the one its row names, else the first.
        const std::vector<FamilyGraph::Couple> couples = graph.couples(parent.person);
        // Gives the 1-based position in couples of the couple whose slot the child's other-parent
        // column names. Text that is not a number, or a slot no couple has, falls back to 1, and a
        // person without couples gives 0. With couples in slots 1 and 2, a child holding "2" maps
        // to 2 and an empty column maps to 1.
        const auto coupleOf = [&](FamilyGraph::PersonId child) {
            bool ok = false;
            const int slot = graph.row(child).text(Column::OtherParentSlot).toInt(&ok);
            for (size_t k = 0; ok && k < couples.size(); ++k) {
                if (couples[k].slot == slot) {
                    return static_cast<int>(k) + 1;
                }
            }
            return couples.empty() ? 0 : 1;
        };
        std::vector<FamilyGraph::PersonId> shown;
        std::vector<int> seen; // the couples, left to right
        // The very low start lets the first child's centre pass the strictly-increasing check.
        double previous = -1e300;
        qsizetype previousIndex = -1;
        const std::vector<FamilyGraph::PersonId> inOrder = graph.children(parent.person);
        for (qint32 c = parents.childrenBegin; c < parents.childrenEnd; ++c) {
            const ChartLayout::Box& child = boxes[layout.children()[c]];
            shown.push_back(child.person);
            parentOf.insert(layout.children()[c], parents.box);
            // The range must list the children left to right.
            EXPECT_GT(child.rect.center().x(), previous) << "child " << c - parents.childrenBegin;
            previous = child.rect.center().x();
            // The children of one couple stand together, in child-number order.
            const int couple = coupleOf(child.person);
            // The child's position in graph.children order, or that list's size when the child is
            // absent from it.
            const qsizetype index =
                std::find(inOrder.begin(), inOrder.end(), child.person) - inOrder.begin();
            // Within one couple's run, each step must move down the child order when siblings go
            // right to left, and up otherwise. Right to left, children at indices 2, 1, 0 stand
            // left to right.
            if (!seen.empty() && seen.back() == couple) {
                EXPECT_EQ(index < previousIndex, rightToLeft) << child.name.toStdString();
            } else {
                // A couple already seen must not come back, so each couple's children form one
                // unbroken run.
                EXPECT_EQ(std::count(seen.begin(), seen.end(), couple), 0)
                    << "the children of couple " << couple << " stand apart";
                seen.push_back(couple);
            }
            previousIndex = index;
        }
        // Centred over all the children, or when the couples stand on both sides, over the
        // middle between the two sides.
        const bool outermost = parents.centredFirst == parents.childrenBegin &&
                               parents.centredLast == parents.childrenEnd - 1;
        // centredFirst and centredLast either span the whole range or are neighbours, the inner
        // ends of the two sides.
        EXPECT_TRUE(outermost || parents.centredLast == parents.centredFirst + 1);
        const double middle = (boxes[layout.children()[parents.centredFirst]].rect.center().x() +
                               boxes[layout.children()[parents.centredLast]].rect.center().x()) /
                              2;
        EXPECT_NEAR(parents.centre.x(), middle, 0.01);
        // Comparing sorted lists checks that the shown children are exactly the graph's children,
        // each shown once.
        std::sort(shown.begin(), shown.end());
        std::vector<FamilyGraph::PersonId> expected = inOrder;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
    }
    // Every shown lineage person with children is a parent entry.
    qsizetype withChildren = 0;
    for (const ChartLayout::Box& box : boxes) {
        if (box.role == ChartLayout::Role::Lineage && !graph.children(box.person).empty()) {
            ++withChildren;
        }
    }
    // Every lineage box with children is counted, so the number of parent entries must match box
    // for box.
    EXPECT_EQ(withChildren, static_cast<qsizetype>(layout.parents().size()));

    // Neighbouring persons of one generation: siblings keep the sibling gap, others more.
    const ChartStyle& style = layout.style();
    std::map<int, std::vector<qint32>> lineageByGeneration;
    for (qint32 i = 0; i < static_cast<qint32>(boxes.size()); ++i) {
        if (boxes[i].role == ChartLayout::Role::Lineage) {
            lineageByGeneration[boxes[i].generation].push_back(i);
        }
    }
    for (auto& [generation, row] : lineageByGeneration) {
        std::sort(row.begin(), row.end(), [&boxes](qint32 a, qint32 b) {
            return boxes[a].rect.left() < boxes[b].rect.left();
        });
        for (size_t i = 1; i < row.size(); ++i) {
            const double gap = boxes[row[i]].rect.left() - boxes[row[i - 1]].rect.right();
            // Top persons stand side by side as siblings do.
            const bool siblings = parentOf.value(row[i], -1) == parentOf.value(row[i - 1], -1);
            // Two boxes with no parent entry both read -1 and so count as siblings. The 1e-6
            // absorbs floating-point rounding in the gap.
            EXPECT_GE(gap + 1e-6, siblings ? style.siblingGap : style.cousinGap)
                << "generation " << generation;
        }
    }
}

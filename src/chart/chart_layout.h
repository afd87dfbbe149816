#pragma once

#include "chart/chart_style.h"
#include "family/family_graph.h"

#include <QLineF>
#include <QRectF>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class ChartPhotos;
class Kinship;
namespace family {
class PrivacyFilter;
}

// What a chart shows and how.
struct ChartOptions {
    enum class Root {
        TopPersons,   // every top person of the main lineage and all below them
        Person,       // `person` and the persons below them
        Persons,      // each of `persons` (eldest first) and the persons below, side by side
        SpouseFamily, // the spouse's own family `familyKey`, on its own
    };
    Root root = Root::TopPersons;
    FamilyGraph::PersonId person = 0;
    std::vector<FamilyGraph::PersonId> persons;
    QString familyKey;

    // Which way the generations run: down the sheet (縦系図), or leftwards as a scroll is
    // written (横系図), the eldest at the top of each row of siblings, and a spouse above or
    // under the person with the marriage line between them.
    enum class Flow { Down, Leftward };
    Flow flow = Flow::Down;
    bool verticalNames = true;       // 縦書き; horizontal names otherwise
    bool siblingsRightToLeft = true; // the eldest on the right, as a Japanese chart reads
    bool showDates = true;           // birth and death dates
    // The calendar the dates are written in: as typed, or every date in one calendar.
    enum class Calendar { AsTyped, Western, JapaneseEra };
    Calendar calendar = Calendar::AsTyped;
    // When set, each box names what its person is to this person (続柄), if kin at all.
    std::optional<FamilyGraph::PersonId> relationsFrom;
    // How many generations are drawn, the root's first; 0 for all. A chart split onto sheets
    // draws each sheet's part so.
    int generations = 0;
    // Whether a spouse's box refers to her own family (ChartLayout::Mark). Paper leaves them
    // out: the numbers name the window's list of families, which no sheet holds.
    bool familyMarks = true;
};

// What the boxes may show beyond the rows' own text.
struct ChartContent {
    // When set, persons are shown as it lets them be: a protected person's dates and photo
    // left out, a left-out person not drawn at all. It need not outlive the build.
    const family::PrivacyFilter* privacy = nullptr;
    // When set, each person whose photo is in the family's photo folder has it in the box;
    // the layout keeps them for drawing.
    std::shared_ptr<ChartPhotos> photos;
    // When set, the 続柄 (ChartOptions::relationsFrom) are found with it rather than with a
    // kinship of the layout's own: one built for the family serves every sheet of a chart.
    // It must be of the graph laid out and outlive the build.
    const Kinship* kinship = nullptr;
};

// A drawn family chart (家系図): each person with their spouses as one family block, the
// blocks in rows, one row (段) per generation, parents over their children. Built from the
// family graph in time linear in the persons shown; positions are in chart units
// (chart_units), the top-left corner of the chart at the origin. A leftward chart (横系図) is
// laid out the same way and turned a quarter: its rows become columns, the first on the right,
// while every box keeps its text upright.
class ChartLayout {
public:
    using PersonId = FamilyGraph::PersonId;

    enum class Role : quint8 {
        Lineage, // the person whose block it is
        Spouse,
    };
    struct Box {
        PersonId person;
        QRectF rect;
        qint32 generation;
        Role role;
        QString name;     // surname and given name, a space between
        QString former;   // "旧姓 髙橋" when the former surname is not the surname, or empty
        QString relation; // the 続柄 to ChartOptions::relationsFrom ("伯父"), or empty
        QString birth;    // "生 …" in ChartOptions::calendar, or empty
        QString death;    // "没 …" in ChartOptions::calendar, or empty
        QString photo;    // the photo's file in the photo folder (ChartPhotos::fileOf), or empty
        QString reading;  // what an index of names sorts by (indexKey)
    };
    enum class LineKind : quint8 {
        Single,   // parents to children
        Marriage, // a double line between two neighbouring boxes of a couple
        Divorce,  // a marriage that ended in divorce: crossed, and "離" written over it
    };
    struct Line {
        QLineF line;
        LineKind kind;
        quint8 order = 0; // of a marriage, when the person married more than once; else 0
        // What is written over the middle of a marriage line: its order ("②") and "離" for a
        // divorce; empty for none.
        QString note() const;
    };
    // A reference from a spouse to her (or his) own family, drawn under the spouse's box.
    struct Mark {
        QRectF rect;
        QString text;  // "鈴木家 → 7"
        qint32 family; // into families()
    };
    // A spouse's family referred to from the chart; numbered from 1 in this order.
    struct FamilyReference {
        QString key;   // for ChartOptions::familyKey
        QString title; // "鈴木家"
    };
    // A family block with children: the point centred over them, and the children's boxes
    // left to right, those of each couple together under that couple's line and in
    // child-number order (the eldest on the right unless asked otherwise).
    struct Parents {
        qint32 box; // the lineage person's
        QPointF centre;
        qint32 childrenBegin; // into children()
        qint32 childrenEnd;
        // The two children (into children()) the centre stands midway over: the outermost, or
        // when couples stand on both sides of the person, the two on either side of the middle.
        qint32 centredFirst;
        qint32 centredLast;
    };

    // What a list of names sorts by, as a Japanese index (五十音順) does: the surname's reading
    // (姓よみ) and then the given name's, each else the name itself in hiragana (a name in
    // katakana reads as written; one with kanji and no reading comes after every reading).
    // Voiced and small kana sort first as their plain kana, then as written.
    static QString indexKey(const QString& surnameReading, const QString& givenReading,
                            const QString& surname, const QString& given);
    // Whether `a` comes before `b` in such an index: by their keys, then by the names.
    static bool indexOrder(const Box& a, const Box& b);

    static ChartLayout build(const FamilyGraph& graph, const ChartOptions& options,
                             std::shared_ptr<const ChartStyle> style,
                             const ChartContent& content = {});

    const ChartStyle& style() const { return *style_; }
    const ChartOptions& options() const { return options_; }
    // The photos the boxes show; none when the chart has no photos.
    ChartPhotos* photos() const { return photos_.get(); }
    // The whole chart, its margin included.
    QRectF bounds() const { return bounds_; }

    const std::vector<Box>& boxes() const { return boxes_; }
    const std::vector<Line>& lines() const { return lines_; }
    const std::vector<Mark>& marks() const { return marks_; }
    const std::vector<FamilyReference>& families() const { return families_; }
    const std::vector<Parents>& parents() const { return parents_; }
    // The child boxes of every Parents, one run after another.
    const std::vector<qint32>& children() const { return children_; }
    int generationCount() const { return static_cast<int>(generationTops_.size()); }

    // The boxes, lines and references that meet `area`, for drawing only what is seen.
    std::vector<qint32> boxesIn(const QRectF& area) const;
    std::vector<qint32> linesIn(const QRectF& area) const;
    std::vector<qint32> marksIn(const QRectF& area) const;
    // The person whose box holds `point`, if any.
    std::optional<PersonId> personAt(QPointF point) const;
    // The first box of `person` (the lineage box before a spouse's), if shown.
    std::optional<qint32> boxOf(PersonId person) const;

private:
    // The generations a span across them meets, in the layout's own frame.
    std::pair<int, int> generationsIn(double top, double bottom) const;
    // A rectangle of the chart in the frame it is laid out in, generations running down: the
    // chart itself when they run down, turned back when they run leftwards.
    QRectF inFlow(const QRectF& rect) const;
    bool leftward() const { return options_.flow == ChartOptions::Flow::Leftward; }

    std::shared_ptr<const ChartStyle> style_;
    ChartOptions options_;
    std::shared_ptr<ChartPhotos> photos_;
    QRectF bounds_;
    std::vector<Box> boxes_;  // by generation, left to right within one
    std::vector<Line> lines_; // by the generation they leave from
    std::vector<Mark> marks_; // by generation
    std::vector<FamilyReference> families_;
    std::vector<Parents> parents_;
    std::vector<qint32> children_;
    // In the frame laid out in (inFlow): the generations' tops, and where the lines to the
    // next generation end.
    std::vector<double> generationTops_;
    std::vector<double> generationBottoms_;
    double flowDepth_ = 0; // the height of that frame
    // Where each generation starts in boxes_, lines_ and marks_, and the ends.
    std::vector<qint32> boxStarts_;
    std::vector<qint32> lineStarts_;
    std::vector<qint32> markStarts_;
};

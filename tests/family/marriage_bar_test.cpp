#include "family/family_check.h"
#include "family/relationship.h"

#include "store/family_file.h"
#include "store/records.h"
#include "support/temp_family.h"

#include <gtest/gtest.h>

namespace {

using family_check::Finding;
using family_check::FindingKind;

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// A fact stored in a column the row writer does not fill.
struct Fact {
    const char* code;
    const char* column;
    const char* value;
};

// A barred marriage expected: the spouse's code the finding names, and pieces of its text.
struct Told {
    const char* spouse;
    std::vector<const char*> pieces;
};

struct BarCase {
    const char* name;
    std::vector<std::pair<const char*, const char*>> couples; // linked both ways
    std::vector<Fact> facts;
    std::vector<Told> told; // in the order the check tells them
};

void link(std::vector<TempFamily::Row>& rows,
          const std::vector<std::pair<const char*, const char*>>& couples) {
    for (const auto& [first, second] : couples) {
        for (const auto& [from, to] : {std::pair(first, second), std::pair(second, first)}) {
            const auto row =
                std::find_if(rows.begin(), rows.end(),
                             [from = q(from)](const auto& r) { return r.code == from; });
            ASSERT_NE(row, rows.end()) << from;
            row->links.push_back({q(to), q("-")});
        }
    }
}

std::vector<Finding> barsIn(const QString& path, const std::vector<Fact>& facts) {
    {
        FamilyFile file = FamilyFile::open(path);
        for (const Fact& fact : facts) {
            file.execute(
                q("UPDATE \"登録\" SET \"%1\" = ? WHERE \"当事者\" = ?").arg(q(fact.column)),
                {q(fact.value), q(fact.code)});
        }
    }
    FamilyFile file = FamilyFile::open(path);
    const Records records(file);
    const FamilyGraph graph = FamilyGraph::build(records);
    std::vector<Finding> bars;
    for (const Finding& finding : family_check::check(graph)) {
        if (finding.kind == FindingKind::BarredMarriage) {
            bars.push_back(finding);
        }
    }
    return bars;
}

void expectTold(const std::vector<Finding>& bars, const std::vector<Told>& told) {
    QStringList texts;
    for (const Finding& bar : bars) {
        texts.append(bar.code + QLatin1Char(' ') + bar.description);
    }
    ASSERT_EQ(bars.size(), told.size()) << texts.join(u'\n').toStdString();
    for (size_t i = 0; i < told.size(); ++i) {
        const QString text = bars[i].description;
        EXPECT_TRUE(text.contains(q("[") + q(told[i].spouse) + q("]"))) << text.toStdString();
        for (const char* piece : told[i].pieces) {
            EXPECT_TRUE(text.contains(q(piece))) << piece << " in " << text.toStdString();
        }
        EXPECT_FALSE(text.contains(u'\n'));
    }
}

// A husband (A01) whose wives are a mother (BA01_010101) and her daughter (CA01_010101) by
// an earlier husband, who heads the daughter's family.
std::vector<TempFamily::Row> remarriedFamily() {
    std::vector<TempFamily::Row> rows = {
        {q("A01"), q("夫"), q("一郎")},       {q("BA01_01"), q("先々代")},
        {q("BA01_0101"), q("先代")},          {q("BA01_010101"), q("母"), q("梅")},
        {q("CA01_01"), q("先々代")},          {q("CA01_0101"), q("前夫"), q("茂")},
        {q("CA01_010101"), q("娘"), q("咲")},
    };
    link(rows, {{"A01", "BA01_010101"}, {"A01", "CA01_010101"}, {"CA01_0101", "BA01_010101"}});
    return rows;
}

// Marrying one's wife's daughter is barred by the first marriage; that first marriage was
// lawful when it was made, so only the later one is told. Without both dates either may be
// the later one.
TEST(MarriageBars, AnInLawBarConcernsTheLaterMarriage) {
    const std::vector<BarCase> cases = {
        {"mother first",
         {},
         {{"BA01_010101", "婚姻年月日", "昭和24年4月1日"},
          {"CA01_010101", "婚姻年月日", "1990/5/1"}},
         {{"CA01_010101",
           {"娘 咲", "継子", "直系姻族", "735条", "母 梅 [BA01_010101] との婚姻（昭和24年4月1日）",
            "この婚姻（1990/5/1）"}}}},
        {"daughter first",
         {},
         {{"BA01_010101", "婚姻年月日", "1990/5/1"},
          {"CA01_010101", "婚姻年月日", "昭和24年4月1日"}},
         {{"BA01_010101", {"母 梅", "義母", "735条", "娘 咲 [CA01_010101] との婚姻"}}}},
        {"no dates",
         {},
         {},
         {{"BA01_010101", {"義母", "735条", "どちらの婚姻が先か", "後の婚姻"}},
          {"CA01_010101", {"継子", "735条", "どちらの婚姻が先か", "後の婚姻"}}}},
        {"one date",
         {},
         {{"BA01_010101", "婚姻年月日", "昭和24年4月1日"}},
         {{"BA01_010101", {"義母", "どちらの婚姻が先か"}},
          {"CA01_010101", {"継子", "どちらの婚姻が先か"}}}},
        {"same year",
         {},
         {{"BA01_010101", "婚姻年月日", "1990"}, {"CA01_010101", "婚姻年月日", "1990/5/1"}},
         {{"BA01_010101", {"どちらの婚姻が先か"}}, {"CA01_010101", {"どちらの婚姻が先か"}}}},
    };
    TempFamily family;
    int index = 0;
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            family.writeRows(QStringLiteral("remarried%1.mdb").arg(++index), remarriedFamily());
        std::vector<Fact> facts = {{"BA01_010101", "性別", "女"}, {"CA01_010101", "性別", "女"}};
        facts.insert(facts.end(), c.facts.begin(), c.facts.end());
        expectTold(barsIn(path, facts), c.told);
    }
}

// Grandparents, their son who adopted a son (married before the adoption), and the adopted
// son's children born before and after the adoption, the later one married.
std::vector<TempFamily::Row> adoptionFamily() {
    return {
        {q("A01"), q("祖父"), q("一郎"), {{q("BA01_010101"), q("-")}}},
        {q("BA01_01"), q("先々代")},
        {q("BA01_0101"), q("先代")},
        {q("BA01_010101"), q("祖母"), q("松"), {{q("A01"), q("-")}}},
        {q("A0101"), q("養父"), q("健"), {{q("BA0101_010101"), q("-")}}},
        {q("BA0101_01"), q("先々代")},
        {q("BA0101_0101"), q("先代")},
        {q("BA0101_010101"), q("養母"), q("梅"), {{q("A0101"), q("-")}}},
        {q("A010101"), q("養子"), q("守"), {{q("BA010101_010101"), q("-")}}, q("1950/1/1")},
        {q("BA010101_01"), q("先々代")},
        {q("BA010101_0101"), q("先代")},
        {q("BA010101_010101"), q("養子の妻"), q("雪"), {{q("A010101"), q("-")}}},
        {q("A01010101"), q("前の子"), q("明"), {}, q("1978/1/1")},
        {q("A01010102"), q("後の子"), q("咲"), {{q("BA01010102_010101"), q("-")}}, q("1985/1/1")},
        {q("BA01010102_01"), q("先々代")},
        {q("BA01010102_0101"), q("先代")},
        {q("BA01010102_010101"), q("後の子の夫"), q("誠"), {{q("A01010102"), q("-")}}},
    };
}

// The son's mother is named, so that a marriage linked to the grandfather in a case makes no
// second mother.
const std::vector<Fact> kAdopted = {{"A0101", "親の配偶者", "1"},
                                    {"A0101", "性別", "男"},
                                    {"BA0101_010101", "性別", "女"},
                                    {"A010101", "養子", "1"},
                                    {"A010101", "養子縁組年月日", "1980/4/1"},
                                    {"BA010101_010101", "婚姻年月日", "1975/4/1"}};
const Fact kDissolved = {"A010101", "離縁年月日", "平成2年3月1日"};

std::vector<Fact> adopted(bool dissolved) {
    std::vector<Fact> facts = kAdopted;
    if (dissolved) {
        facts.push_back(kDissolved);
    }
    return facts;
}

// The adoptive side and the adopted one's side stay barred after the adoption is dissolved;
// a child born before the adoption never was the adopter's kin.
TEST(MarriageBars, ADissolvedAdoptionStillBarsAndAnEarlierChildWasNeverKin) {
    const std::vector<BarCase> cases = {
        {"adoptive father and adopted son",
         {{"A0101", "A010101"}},
         adopted(false),
         {{"A010101", {"養子", "直系血族", "734条"}}}},
        {"adoptive father and adopted son, dissolved",
         {{"A0101", "A010101"}},
         adopted(true),
         {{"A010101", {"養子 守", "離縁", "736条", "養親"}}}},
        {"grandfather and the adopted son, dissolved",
         {{"A01", "A010101"}},
         adopted(true),
         // Either marriage of his may be the later one.
         {{"BA01_010101", {"736条", "養親の直系尊属", "養子の配偶者", "どちらの婚姻が先か"}},
          {"A010101", {"736条", "養子 守 [A010101]", "養子で", "養親の直系尊属"}}}},
        {"grandfather and the son's later child, dissolved",
         {{"A01", "A01010102"}},
         adopted(true),
         {{"BA01_010101", {"736条", "養子の直系卑属の配偶者", "どちらの婚姻が先か"}},
          {"A01010102", {"736条", "養子の直系卑属で"}}}},
        {"adoptive father and the son's wife, dissolved",
         {{"A0101", "BA010101_010101"}},
         adopted(true),
         {{"BA010101_010101", {"736条", "養子の配偶者"}}}},
        {"grandfather and the son's later child's husband, dissolved",
         {{"A01", "BA01010102_010101"}},
         adopted(true),
         {{"BA01010102_010101", {"736条", "養親の直系尊属", "養子の直系卑属の配偶者"}}}},
        {"grandfather and the son's later child",
         {{"A01", "A01010102"}},
         adopted(false),
         {{"BA01_010101", {"735条", "義曽祖父母", "どちらの婚姻が先か"}},
          {"A01010102", {"直系血族", "3親等", "734条"}}}},
        {"grandfather and the son's earlier child", {{"A01", "A01010101"}}, adopted(false), {}},
        {"adoptive father and the son's earlier child, dissolved",
         {{"A0101", "A01010101"}},
         adopted(true),
         {}},
        // The adopted son's own child is his blood, whatever the adoption.
        {"adopted son and his earlier child, dissolved",
         {{"A010101", "A01010101"}},
         adopted(true),
         {{"A01010101", {"734条"}}}},
    };
    TempFamily family;
    int index = 0;
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TempFamily::Row> rows = adoptionFamily();
        link(rows, c.couples);
        const QString path = family.writeRows(QStringLiteral("adoption%1.mdb").arg(++index), rows);
        expectTold(barsIn(path, c.facts), c.told);
    }
}

// After 離縁 the adoptive parent and child are no kin, and the ties through the adoption end
// with it; a child born before the adoption is not the adopter's grandchild.
TEST(MarriageBars, KinshipFollowsTheAdoptionDates) {
    struct Case {
        bool dissolved;
        const char* from; // code
        const char* to;
        family::RelationKind kind;
        const char* term;
    };
    const std::vector<Case> cases = {
        {false, "A0101", "A010101", family::RelationKind::Blood, "養子"},
        {false, "A0101", "A01010102", family::RelationKind::Blood, "孫"},
        {false, "A0101", "A01010101", family::RelationKind::None, ""},
        {false, "A01", "A01010101", family::RelationKind::None, ""},
        {false, "A010101", "A01010101", family::RelationKind::Blood, "子"},
        {true, "A0101", "A010101", family::RelationKind::None, "元養子"},
        {true, "A010101", "A0101", family::RelationKind::None, "元養父"},
        {true, "A010101", "BA0101_010101", family::RelationKind::None, "元養母"},
        {true, "A0101", "A01010102", family::RelationKind::None, ""},
        {true, "A01", "A010101", family::RelationKind::None, ""},
        {true, "A0101", "BA010101_010101", family::RelationKind::None, ""},
        {true, "A010101", "A01010102", family::RelationKind::Blood, "子"},
    };
    TempFamily family;
    for (const bool dissolved : {false, true}) {
        const QString path =
            family.writeRows(dissolved ? q("dissolved.mdb") : q("adopted.mdb"), adoptionFamily());
        barsIn(path, adopted(dissolved));
        FamilyFile file = FamilyFile::open(path);
        const Records records(file);
        const FamilyGraph graph = FamilyGraph::build(records);
        const Kinship kinship(graph, family::factsFromRows(graph));
        for (const Case& c : cases) {
            if (c.dissolved != dissolved) {
                continue;
            }
            SCOPED_TRACE(std::string(c.from) + " → " + c.to + (dissolved ? " (離縁)" : ""));
            const family::Relationship found = family::relationship(
                kinship, graph.byCode(q(c.from)).value(), graph.byCode(q(c.to)).value());
            EXPECT_EQ(family::kindName(found.kind), family::kindName(c.kind));
            EXPECT_EQ(found.term, q(c.term));
        }
    }
}

} // namespace

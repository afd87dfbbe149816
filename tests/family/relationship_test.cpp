/*
 * Tests family::relationship on one fixed family. kinFixture turns kFamily into a KinFixture,
 * either as given or with every sex or every birth date left out. personsByName maps the text of
 * each person's Surname column to its PersonId, so the cases can name both ends by their kFamily
 * names. Each test asks relationship for two persons and checks a different part of the answer:
 * the kind, degree, term and reading; the neutral terms used when sex or seniority is unknown; the
 * terms for kin of kin joined by two marriages; and the path text.
 */
#include "family/relationship.h"

#include "kin_fixture.h"

#include <gtest/gtest.h>

namespace {

using family::RelationKind;
using family::Sex;

// The cases hold UTF-8 literals in Japanese, so each one is read with fromUtf8 before it is
// compared with or looked up against QString values.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// These one-letter aliases keep each row of the kFamily table on one line.
constexpr Sex M = Sex::Male;
constexpr Sex F = Sex::Female;
constexpr Sex N = Sex::Unknown;

// One row of the test family. kinFixture splits it into a TempFamily::Row, which gets the code,
// the name and the spouse links, and into PersonFacts, which get the sex, birth, slot, adoption
// and divorce date.
struct Member {
    const char* code;
    const char* name;
    Sex sex;
    const char* birth;
    std::vector<const char*> spouses = {}; // linked in slots 1, 2, …
    // Passed unchanged into PersonFacts. kFamily sets it to 1 only for the children of 父 and of
    // 本人, the two members listed with two spouses; every other member keeps 0.
    int otherParentSlot = 0;
    bool adopted = false;
    // Only 前妻 sets this. An empty text becomes an empty QString in PersonFacts.
    const char* divorced = "";
};

// Five generations above 本人 (A0101010103) and six below; the father's, grandfather's and
// great-grandfather's lines beside; the father remarried, 本人 divorced his first wife and
// adopted a daughter; his wife's family with her parents' and grandparents' placeholders,
// her brother, her sister and the sister's husband.
const std::vector<Member> kFamily = {
    {"A01", "高祖父", M, "1850"},
    {"A0101", "曽祖父母", N, "1870"},
    {"A010101", "祖父", M, "1890/1/1"},
    {"A010102", "大叔父", M, "1893/1/1"},
    {"A010103", "大伯母", F, "1885/1/1"},
    {"A01010201", "従伯父", M, "1915/1/1"},
    {"A0101020101", "再従兄弟", M, "1945"},
    {"A010102010101", "再従兄弟の子", F, "1975"},
    {"A01010101", "父", M, "1920/1/1", {"BA01010101_010101", "CA01010101_010101"}},
    {"BA01010101_010101", "母", F, "1925", {"A01010101"}},
    {"CA01010101_010101", "継母", F, "1930", {"A01010101"}},
    {"A01010102", "叔母", F, "1922/1/1"},
    {"A01010103", "伯父", M, "1918/1/1", {"BA01010103_010101"}},
    {"BA01010103_010101", "伯父の妻", F, "1920", {"A01010103"}},
    {"A0101010301", "従兄", M, "1945/1/1"},
    {"A010101030101", "従姪", F, "1970"},
    {"A0101010302", "従妹", F, "1955/1/1"},
    {"A0101010303", "いとこ", M, ""},
    {"A0101010101", "兄", M, "1948/5/1", {"BA0101010101_010101"}, 1},
    {"BA0101010101_010101", "兄の妻", F, "1950", {"A0101010101"}},
    {"A010101010101", "甥", M, "1975", {"BA010101010101_010101"}},
    {"BA010101010101_010101", "甥の妻", F, "1976", {"A010101010101"}},
    {"A01010101010101", "大甥", M, "2000"},
    {"A0101010102", "姉", F, "1949/6/1", {"BA0101010102_010101"}, 1},
    {"BA0101010102_010101", "姉の夫", M, "1945", {"A0101010102"}},
    {"A010101010201", "姪", F, "1978"},
    {"A0101010103", "本人", M, "1950/7/1", {"BA0101010103_010101", "CA0101010103_010101"}, 1},
    {"A0101010104", "弟", M, "", {"BA0101010104_010101"}, 1},
    {"BA0101010104_010101", "弟の妻", F, "1960", {"A0101010104"}},
    {"A0101010105", "妹", F, "1955/3/3", {"BA0101010105_010101"}, 1},
    {"BA0101010105_010101", "妹の夫", M, "1950", {"A0101010105"}},
    // 本人's wife and her family.
    {"BA0101010103_01", "妻の祖父母", N, ""},
    {"BA0101010103_0101", "妻の父", M, ""},
    {"BA0101010103_010101", "妻", F, "1952/1/1", {"A0101010103"}},
    {"BA0101010103_010102", "妻の兄", M, "1950/1/1"},
    {"BA0101010103_01010201", "妻の兄の子", M, "1980"},
    {"BA0101010103_010103", "妻の妹", F, "1956/1/1", {"KBA0101010103_010103"}},
    {"KBA0101010103_010103", "妻の妹の夫", M, "1954", {"BA0101010103_010103"}},
    // The first wife, divorced, and her father.
    {"CA0101010103_01", "前妻の祖父母", N, ""},
    {"CA0101010103_0101", "前妻の父", M, ""},
    {"CA0101010103_010101", "前妻", F, "1951", {"A0101010103"}, 0, false, "1985/4/1"},
    // 本人's children and their line.
    {"A010101010301", "息子", M, "1980/1/1", {"BA010101010301_010101"}, 1},
    {"BA010101010301_01", "嫁の祖父母", N, ""},
    {"BA010101010301_0101", "嫁の父", M, "1950"},
    {"BA010101010301_010101", "嫁", F, "1982", {"A010101010301"}},
    {"A01010101030101", "孫", N, "2005", {"BA01010101030101_010101"}},
    {"BA01010101030101_010101", "孫嫁", F, "2006", {"A01010101030101"}},
    {"A0101010103010101", "曽孫", N, "2030"},
    {"A010101010301010101", "玄孫", N, "2055"},
    {"A01010101030101010101", "来孫", N, "2080"},
    {"A0101010103010101010101", "昆孫", N, "2105"},
    {"A010101010302", "養女", F, "1990/1/1", {}, 1, true},
};

// The family as given, or with what decides the terms left out.
enum class Leave { Everything, NoSexes, NoDates };

// Codes in kFamily are distinct, so facts[] creates exactly one entry per member.
KinFixture kinFixture(Leave leave = Leave::Everything) {
    std::vector<TempFamily::Row> rows;
    std::map<QString, family::PersonFacts> facts;
    for (const Member& member : kFamily) {
        TempFamily::Row row{q(member.code), q(member.name)};
        for (const char* spouse : member.spouses) {
            // Each spouse becomes a link whose second text is "-". A link is added only from the
            // member listing it, which is why kFamily lists each marriage on both sides.
            row.links.emplace_back(q(spouse), q("-"));
        }
        rows.push_back(row);
        family::PersonFacts& given = facts[q(member.code)];
        // Leave::NoSexes makes every sex Unknown, including Unknown members such as 孫, whose terms
        // are already neutral.
        given.sex = leave == Leave::NoSexes ? Sex::Unknown : member.sex;
        // Leave::NoDates blanks every birth text, so seniority can only come from elsewhere; the
        // NoDates cases show the child numbers then decide.
        given.birth = leave == Leave::NoDates ? QString() : q(member.birth);
        given.otherParentSlot = member.otherParentSlot;
        given.adopted = member.adopted;
        // The divorce date is kept under every Leave, so 前妻 stays divorced even in the NoDates
        // fixture.
        given.divorceDate = q(member.divorced);
    }
    return KinFixture(rows, facts);
}

// Reads the Surname column of the person's row; this is where the kFamily name is found back.
QString nameOf(const KinFixture& family, FamilyGraph::PersonId person) {
    return family.graph().row(person).text(Column::Surname).toString();
}

// map::emplace keeps the first person for a name it already holds. Every name in kFamily is
// distinct, so each member can be found with at().
std::map<QString, FamilyGraph::PersonId> personsByName(const KinFixture& family) {
    std::map<QString, FamilyGraph::PersonId> byName;
    for (FamilyGraph::PersonId person : family.graph().personsInCodeOrder()) {
        byName.emplace(nameOf(family, person), person);
    }
    return byName;
}

// Each case names both ends and gives the expected kind, degree, term and reading. The degree
// counts the steps of the path: 伯父 is reached by 本人 → 父 → 祖父 → 伯父, three steps, so its degree is
// 3. 再従兄弟の子 is seven steps away, yet its kind is None and its term is 遠縁.
TEST(Relationship, NamesEveryKinAsSeenFromTheFirstPerson) {
    struct Case {
        const char* from; // by name
        const char* to;
        RelationKind kind;
        int degree; // -1 for none
        const char* term;
        const char* reading;
    };
    const std::vector<Case> cases = {
        {"本人", "本人", RelationKind::Self, -1, "本人", "ほんにん"},
        // Ascendants and descendants, sex deciding where it is known.
        {"本人", "父", RelationKind::Blood, 1, "父", "ちち"},
        {"本人", "母", RelationKind::Blood, 1, "母", "はは"},
        {"本人", "祖父", RelationKind::Blood, 2, "祖父", "そふ"},
        {"本人", "曽祖父母", RelationKind::Blood, 3, "曽祖父母", "そうそふぼ"},
        {"本人", "高祖父", RelationKind::Blood, 4, "高祖父", "こうそふ"},
        {"本人", "息子", RelationKind::Blood, 1, "息子", "むすこ"},
        {"本人", "孫", RelationKind::Blood, 2, "孫", "まご"},
        {"本人", "曽孫", RelationKind::Blood, 3, "曽孫", "ひまご"},
        {"本人", "玄孫", RelationKind::Blood, 4, "玄孫", "やしゃご"},
        {"本人", "来孫", RelationKind::Blood, 5, "来孫", "らいそん"},
        {"本人", "昆孫", RelationKind::Blood, 6, "昆孫", "こんそん"},
        // Siblings by birth dates; the younger brother has none and his child number tells.
        {"本人", "兄", RelationKind::Blood, 2, "兄", "あに"},
        {"本人", "姉", RelationKind::Blood, 2, "姉", "あね"},
        {"本人", "弟", RelationKind::Blood, 2, "弟", "おとうと"},
        {"本人", "妹", RelationKind::Blood, 2, "妹", "いもうと"},
        // The father's elder brother comes later in the child numbers; the dates decide.
        {"本人", "伯父", RelationKind::Blood, 3, "伯父", "おじ"},
        {"本人", "叔母", RelationKind::Blood, 3, "叔母", "おば"},
        {"本人", "甥", RelationKind::Blood, 3, "甥", "おい"},
        {"本人", "姪", RelationKind::Blood, 3, "姪", "めい"},
        {"本人", "大叔父", RelationKind::Blood, 4, "大叔父", "おおおじ"},
        {"本人", "大伯母", RelationKind::Blood, 4, "大伯母", "おおおば"},
        {"本人", "従兄", RelationKind::Blood, 4, "従兄", "いとこ"},
        {"本人", "従妹", RelationKind::Blood, 4, "従妹", "いとこ"},
        {"本人", "いとこ", RelationKind::Blood, 4, "いとこ", "いとこ"},
        {"本人", "大甥", RelationKind::Blood, 4, "大甥", "おおおい"},
        {"本人", "従伯父", RelationKind::Blood, 5, "従伯父", "いとこおじ"},
        {"本人", "従姪", RelationKind::Blood, 5, "従姪", "いとこめい"},
        {"本人", "再従兄弟", RelationKind::Blood, 6, "再従兄弟", "はとこ"},
        {"本人", "再従兄弟の子", RelationKind::None, 7, "遠縁", "とおえん"},
        // Adoption joins the adoptive side.
        {"本人", "養女", RelationKind::Blood, 1, "養女", "ようじょ"},
        {"養女", "本人", RelationKind::Blood, 1, "養父", "ようふ"},
        {"養女", "兄", RelationKind::Blood, 3, "伯父", "おじ"},
        // Spouses and the spouse's side.
        {"本人", "妻", RelationKind::Spouse, -1, "妻", "つま"},
        {"妻", "本人", RelationKind::Spouse, -1, "夫", "おっと"},
        {"本人", "妻の父", RelationKind::InLaw, 1, "義父", "ぎふ"},
        {"本人", "妻の祖父母", RelationKind::InLaw, 2, "義祖父母", "ぎそふぼ"},
        {"本人", "妻の兄", RelationKind::InLaw, 2, "義兄", "ぎけい"},
        {"本人", "妻の妹", RelationKind::InLaw, 2, "義妹", "ぎまい"},
        {"本人", "妻の兄の子", RelationKind::InLaw, 3, "義理の甥", "ぎりのおい"},
        {"妻", "父", RelationKind::InLaw, 1, "義父", "ぎふ"},
        {"継母", "本人", RelationKind::InLaw, 1, "継子", "けいし"},
        // Spouses of blood relatives: 義兄弟 by the blood sibling's age against 本人.
        {"本人", "継母", RelationKind::InLaw, 1, "継母", "けいぼ"},
        {"本人", "姉の夫", RelationKind::InLaw, 2, "義兄", "ぎけい"},
        {"本人", "妹の夫", RelationKind::InLaw, 2, "義弟", "ぎてい"},
        {"本人", "兄の妻", RelationKind::InLaw, 2, "義姉", "ぎし"},
        {"本人", "弟の妻", RelationKind::InLaw, 2, "義妹", "ぎまい"},
        {"本人", "伯父の妻", RelationKind::InLaw, 3, "伯母", "おば"},
        {"本人", "甥の妻", RelationKind::InLaw, 3, "甥の妻", "おいのつま"},
        {"本人", "嫁", RelationKind::InLaw, 1, "嫁", "よめ"},
        {"本人", "孫嫁", RelationKind::InLaw, 2, "孫嫁", "まごよめ"},
        // Kin of kin by marriage are no kin; a divorce ends the marriage's ties.
        {"本人", "妻の妹の夫", RelationKind::None, -1, "相婿", "あいむこ"},
        {"本人", "嫁の父", RelationKind::None, -1, "相舅", "あいやけ"},
        {"本人", "前妻", RelationKind::None, -1, "元妻", "もとつま"},
        {"本人", "前妻の父", RelationKind::None, -1, "", ""},
        {"前妻", "息子", RelationKind::None, -1, "", ""},
    };
    const KinFixture family = kinFixture();
    const auto byName = personsByName(family);
    for (const Case& c : cases) {
        // The trace shows which pair failed, since a single loop runs every case.
        SCOPED_TRACE(std::string(c.from) + " → " + c.to);
        const family::Relationship found =
            family::relationship(family.kinship(), byName.at(q(c.from)), byName.at(q(c.to)));
        // Kinds are compared through kindName, so a failure prints a name rather than an enum
        // value.
        EXPECT_EQ(family::kindName(found.kind), family::kindName(c.kind));
        // A missing degree becomes -1, which is how the table writes "none".
        EXPECT_EQ(found.degree.value_or(-1), c.degree);
        EXPECT_EQ(found.term, q(c.term));
        EXPECT_EQ(found.reading, q(c.reading));
        // A named relation must carry a path from the first person to the second. Pairs with no
        // term, such as 前妻の父 or 前妻 → 息子, must carry an empty path.
        if (!found.term.isEmpty()) {
            EXPECT_EQ(found.path.front().person, byName.at(q(c.from)));
            EXPECT_EQ(found.path.back().person, byName.at(q(c.to)));
        } else {
            EXPECT_TRUE(found.path.empty());
        }
    }
}

// Every case is seen from 本人. Each case runs only against the fixture built for its own Leave, so
// a dropped sex or date is the only thing that differs from the full family.
TEST(Relationship, WithoutSexOrSeniorityTheNeutralTermStands) {
    struct Case {
        Leave leave;
        const char* to;
        const char* term;
    };
    const std::vector<Case> cases = {
        {Leave::NoSexes, "父", "親"},
        {Leave::NoSexes, "兄", "きょうだい"},
        {Leave::NoSexes, "伯父", "おじ・おば"},
        {Leave::NoSexes, "従兄", "いとこ"},
        {Leave::NoSexes, "息子", "子"},
        {Leave::NoSexes, "妻", "配偶者"},
        {Leave::NoSexes, "妻の兄", "義きょうだい"},
        {Leave::NoSexes, "姉の夫", "きょうだいの配偶者"},
        // Without dates the child numbers still order siblings: the uncle, born first but
        // numbered after the father, reads as the younger.
        {Leave::NoDates, "兄", "兄"},
        {Leave::NoDates, "伯父", "叔父"},
        {Leave::NoDates, "大伯母", "大叔母"},
        {Leave::NoDates, "従兄", "いとこ"},
        {Leave::NoDates, "従伯父", "いとこおじ"},
        // A spouse's family is numbered with the spouse first, whatever their ages.
        {Leave::NoDates, "妻の兄", "義兄弟"},
        {Leave::NoDates, "姉の夫", "義兄"},
    };
    // One fixture is built per Leave value, and the cases of the other value are skipped, not
    // rebuilt.
    for (const Leave leave : {Leave::NoSexes, Leave::NoDates}) {
        const KinFixture family = kinFixture(leave);
        const auto byName = personsByName(family);
        for (const Case& c : cases) {
            if (c.leave != leave) {
                continue;
            }
            SCOPED_TRACE(c.to);
            const family::Relationship found =
                family::relationship(family.kinship(), byName.at(q("本人")), byName.at(q(c.to)));
            EXPECT_EQ(found.term, q(c.term));
        }
    }
}

// 相婿 are the husbands of two sisters, 相嫁 the wives of two brothers; the other pairs joined
// by two marriages and a sibling are named by the way between them.
TEST(Relationship, KinOfKinByMarriageAreNamedByTheMarriagesThatJoinThem) {
    // Each case expects kind None and a path of four persons, as in 本人 → 妻 → 義妹 → 相婿: two
    // marriages and one sibling between the ends.
    struct Case {
        Leave leave;
        const char* from;
        const char* to;
        const char* term;
        const char* reading;
    };
    const std::vector<Case> cases = {
        {Leave::Everything, "本人", "妻の妹の夫", "相婿", "あいむこ"},
        {Leave::Everything, "妻の妹の夫", "本人", "相婿", "あいむこ"},
        {Leave::Everything, "姉の夫", "妹の夫", "相婿", "あいむこ"},
        {Leave::Everything, "兄の妻", "弟の妻", "相嫁", "あいよめ"},
        {Leave::Everything, "妻", "兄の妻", "相嫁", "あいよめ"},
        // A wife's husband's sister's husband, a husband's wife's brother's wife.
        {Leave::Everything, "妻", "姉の夫", "夫の姉の夫", "おっとのあねのおっと"},
        {Leave::Everything, "兄の妻", "妹の夫", "夫の妹の夫", "おっとのいもうとのおっと"},
        {Leave::Everything, "姉の夫", "妻", "妻の弟の妻", "つまのおとうとのつま"},
        {Leave::NoSexes, "本人", "妻の妹の夫", "配偶者のきょうだいの配偶者",
         "はいぐうしゃのきょうだいのはいぐうしゃ"},
    };
    // Only Everything and NoSexes are built; the NoSexes case expects every link named neutrally,
    // as 配偶者 and きょうだい.
    for (const Leave leave : {Leave::Everything, Leave::NoSexes}) {
        const KinFixture family = kinFixture(leave);
        const auto byName = personsByName(family);
        for (const Case& c : cases) {
            if (c.leave != leave) {
                continue;
            }
            SCOPED_TRACE(std::string(c.from) + " → " + c.to);
            const family::Relationship found =
                family::relationship(family.kinship(), byName.at(q(c.from)), byName.at(q(c.to)));
            EXPECT_EQ(family::kindName(found.kind), family::kindName(RelationKind::None));
            EXPECT_EQ(found.term, q(c.term));
            EXPECT_EQ(found.reading, q(c.reading));
            // ASSERT rather than EXPECT: it stops the case before back() is read from a path of
            // the wrong size.
            ASSERT_EQ(found.path.size(), 4U);
            // The last path entry must carry the whole term for the pair, not just the last link,
            // so the term for 姉の夫 → 妻 is 妻の弟の妻.
            EXPECT_EQ(found.path.back().term, q(c.term));
        }
    }
}

// pathText joins the path entries with " → ". Each entry after the first shows that person's term
// as seen from 本人, so 伯父の妻 appears as 伯母 and 妻の兄の子 as 義理の甥.
TEST(Relationship, ThePathNamesEachPersonOnTheWayFromTheFirst) {
    struct Case {
        const char* to;
        const char* path;
    };
    const std::vector<Case> cases = {
        {"伯父", "本人 → 父 → 祖父 → 伯父"},
        {"姪", "本人 → 父 → 姉 → 姪"},
        {"伯父の妻", "本人 → 父 → 祖父 → 伯父 → 伯母"},
        {"妻の兄の子", "本人 → 妻 → 義父 → 義兄 → 義理の甥"},
        {"妻の妹の夫", "本人 → 妻 → 義妹 → 相婿"},
        {"嫁の父", "本人 → 息子 → 嫁 → 相舅"},
        {"再従兄弟の子", "本人 → 父 → 祖父 → 曽祖父母 → 大叔父 → 従伯父 → 再従兄弟 → 遠縁"},
    };
    // One full fixture serves every case, since each starts at 本人 and none drops a sex or date.
    const KinFixture family = kinFixture();
    const auto byName = personsByName(family);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        EXPECT_EQ(family::relationship(family.kinship(), byName.at(q("本人")), byName.at(q(c.to)))
                      .pathText(),
                  q(c.path));
    }
}

} // namespace

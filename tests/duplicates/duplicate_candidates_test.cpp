/*
 * Builds a three-generation family of persons, placeholder rows and spouse links, then checks the
 * duplicate finder against a table of pairs. A fixture writes the family to a temporary file for
 * each test, opens it and builds the graph that judge and find read. One test judges each table
 * pair both ways and compares its reasons, and its score against the default threshold, with the
 * table. Another checks that a full scan proposes exactly the table's proposed pairs, highest
 * score first. A third checks that a pair marked distinct by the persons' identifiers is dropped
 * from the scan.
 */
#include "duplicate_family.h"

#include "duplicates/duplicate_candidates.h"
#include "family/family_graph.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>
#include <set>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// `more` is taken by value, so extra columns a caller passes are kept and name and sex are laid
// over them; an empty birth string leaves Birth unset, so persons such as A010101 have no birth at
// all.
DuplicateRow person(const char* code, const char* surname, const char* given, const char* sex,
                    const char* birth, std::map<Column, QString> more = {}) {
    more[Column::Surname] = q(surname);
    more[Column::GivenName] = q(given);
    more[Column::Sex] = q(sex);
    if (*birth != '\0') {
        more[Column::Birth] = q(birth);
    }
    return {q(code), more};
}

// Fills codes such as BA01_01 and BA01_0101 that come before a spouse's own row, with "-" as both
// surname and given name.
DuplicateRow placeholder(const char* code) {
    return {q(code), {{Column::Surname, q("-")}, {Column::GivenName, q("-")}}};
}

// Sets the spouse code and name columns of one slot on `more`; nesting calls, as for A0102, fills
// slots 1 and 2 at once.
std::map<Column, QString> link(int slot, const char* code, const char* name,
                               std::map<Column, QString> more = {}) {
    more[spouseCodeColumn(slot)] = q(code);
    more[spouseNameColumn(slot)] = q(name);
    return more;
}

// Three generations of 佐藤 with the spouses' families: the duplicates a family gathers, and
// the persons that only look like them.
std::vector<DuplicateRow> family() {
    // Rows are written in this order; A0102 links two wives in slots 1 and 2, and each of their
    // rows names him back in the matching slot.
    return {
        person("A01", "佐藤", "太郎", "男", "1850", link(1, "BA01_010101", "ハナ")),
        placeholder("BA01_01"),
        placeholder("BA01_0101"),
        person("BA01_010101", "佐藤", "ハナ", "女", "1855",
               link(1, "A01", "太郎", {{Column::FormerName, q("山田")}})),
        person("A0101", "佐藤", "一郎", "男", "1880/5/1", link(1, "BA0101_010101", "ハル")),
        placeholder("BA0101_01"),
        placeholder("BA0101_0101"),
        person("BA0101_010101", "佐藤", "ハル", "女", "1900頃",
               link(1, "A0101", "一郎", {{Column::FormerName, q("高橋")}})),
        person("A0102", "佐藤", "次郎", "男", "1882",
               link(1, "BA0102_010101", "キク",
                    link(2, "CA0102_010101", "きく",
                         {{Column::SurnameReading, q("さとう")},
                          {Column::GivenNameReading, q("じろう")}}))),
        placeholder("BA0102_01"),
        placeholder("BA0102_0101"),
        person("BA0102_010101", "鈴木", "キク", "女", "", link(1, "A0102", "次郎")),
        placeholder("CA0102_01"),
        placeholder("CA0102_0101"),
        person("CA0102_010101", "鈴木", "きく", "女", "", link(2, "A0102", "次郎")),
        person("A0103", "高橋", "はる", "女", "明治33年"),
        person("A0104", "佐藤", "清", "男", "昭和2年3月1日",
               {{Column::SurnameReading, q("さとう")}, {Column::GivenNameReading, q("きよし")}}),
        person("A0105", "佐藤", "清", "男", "1927/3/1",
               {{Column::SurnameReading, q("さとう")}, {Column::GivenNameReading, q("きよじ")}}),
        person("A0106", "左藤", "次郎", "男", "M15",
               {{Column::SurnameReading, q("サトウ")}, {Column::GivenNameReading, q("ジロウ")}}),
        person("A0107", "髙橋", "ハル", "男", "1900"),
        person("A010101", "佐藤", "一郎", "男", ""),
        person("A010102", "佐藤", "春子", "女", "1912/4/1"),
        person("A010103", "佐藤", "夏子", "女", "大正元年4月1日"),
        person("A010104", "佐藤", "太郎", "男", "1915"),
        person("A010201", "佐藤", "太郎", "男", "1915"),
        person("A010202", "佐藤", "ハナ", "女", "1920"),
        person("A010203", "佐藤", "花", "女", "1921"),
    };
}

struct PairCase {
    const char* what;
    const char* first;
    const char* second;
    bool proposed;
    const char* reasons; // the reasons of a proposed pair, or why it is not proposed
};

// Reasons are compared as the whole reasonText, joined by "・"; the cousins' pair shows that
// matching names and birth year can still score below the threshold when the parents' names
// differ.
const PairCase kPairs[] = {
    {"旧姓 vs the maiden name, 頃 against 和暦", "A0103", "BA0101_010101", true,
     "名一致・旧姓一致・生年が近い"},
    {"readings agree where the kanji do not, brothers by one father", "A0102", "A0106", true,
     "読み一致・生年一致・父の名一致・母の名一致"},
    {"a reading slip, one day in both calendars", "A0104", "A0105", true,
     "氏名一致・生年月日一致・父の名一致・母の名一致"},
    {"one wife linked twice", "BA0102_010101", "CA0102_010101", true, "氏名一致・配偶者の名一致"},
    {"variant kanji but the other sex", "A0103", "A0107", false, "性別が違う"},
    {"father and son of one name", "A0101", "A010101", false, "一方が他方の先祖"},
    {"twins", "A010102", "A010103", false, "名前が違う"},
    {"cousins named after one grandfather, born the same year", "A010104", "A010201", false,
     "氏名一致・生年一致・親の名が違う"},
    {"grandfather and grandson of one name", "A01", "A010104", false, "生年月日が合わない"},
    {"同姓同名 a lifetime apart", "A010202", "BA01_010101", false, "生年月日が合わない"},
    {"同じ読みの別の名前 without readings", "A010202", "A010203", false, "名前が違う"},
};

class DuplicateCandidatesTest : public ::testing::Test {
protected:
    // Members are initialized in declaration order, folder_ before file_ before records_ before
    // graph_, and each initializer uses the one before, so reordering the fields would build from
    // members not yet constructed.
    DuplicateCandidatesTest()
        : file_(FamilyFile::open(writeDuplicateFamily(folder_, q("dup.mdb"), family()))),
          records_(file_), graph_(FamilyGraph::build(records_)) {}

    FamilyGraph::PersonId id(const char* code) const { return graph_.byCode(q(code)).value(); }

    TempFamily folder_;
    FamilyFile file_;
    Records records_;
    FamilyGraph graph_;
};

TEST_F(DuplicateCandidatesTest, EachPairIsJudgedWithItsReasons) {
    for (const PairCase& pair : kPairs) {
        SCOPED_TRACE(pair.what);
        const duplicates::Candidate judged =
            duplicates::judge(graph_, id(pair.first), id(pair.second));
        EXPECT_EQ(judged.reasonText(), q(pair.reasons));
        // Whether a pair is proposed is read from its score against the default threshold, so this
        // test decides it by judge alone.
        EXPECT_EQ(judged.score >= duplicates::kDefaultThreshold, pair.proposed) << judged.score;
        // The order of asking does not matter.
        const duplicates::Candidate reversed =
            duplicates::judge(graph_, id(pair.second), id(pair.first));
        EXPECT_EQ(reversed.score, judged.score);
        // Asked in reverse order, judge still puts the table's first code first, so it orders the
        // pair itself rather than by its arguments.
        EXPECT_EQ(reversed.first, id(pair.first));
    }
}

// The scan proposes exactly the pairs the table proposes: none of the near misses, nothing
// the blocks would add on their own.
TEST_F(DuplicateCandidatesTest, TheScanProposesExactlyTheDuplicates) {
    std::set<std::pair<QString, QString>> expected;
    for (const PairCase& pair : kPairs) {
        if (pair.proposed) {
            expected.emplace(q(pair.first), q(pair.second));
        }
    }
    std::set<std::pair<QString, QString>> found;
    // Starting at 101 lets the first candidate pass as long as its score is at most 101; each
    // later score must not exceed the one before.
    int lastScore = 101;
    for (const duplicates::Candidate& candidate : duplicates::find(graph_)) {
        found.emplace(graph_.code(candidate.first).toString(),
                      graph_.code(candidate.second).toString());
        EXPECT_LE(candidate.score, lastScore) << "by score, highest first";
        lastScore = candidate.score;
    }
    // The set comparison ignores the scan's order but needs each pair with its two codes in the
    // table's order.
    EXPECT_EQ(found, expected);
}

TEST_F(DuplicateCandidatesTest, APairMarkedDistinctIsNotProposed) {
    const auto uid = [this](const char* code) {
        return graph_.row(id(code)).text(Column::PersonUid).toString();
    };
    // The mark names A0105 before A0104, the other order from the one judge is asked in below, and
    // the pair is still recognized.
    const QSet<distinct_persons::Pair> distinct = {
        distinct_persons::pairOf(uid("A0105"), uid("A0104"))};
    for (const duplicates::Candidate& candidate : duplicates::find(graph_, distinct)) {
        // Among the proposed pairs, only the marked one starts with A0104, so any candidate
        // starting with it would be that pair.
        EXPECT_NE(graph_.code(candidate.first), q("A0104"));
    }
    // judge still answers for a marked pair, with the single reason 別人と記録済み in place of the name
    // and date reasons.
    EXPECT_EQ(duplicates::judge(graph_, id("A0104"), id("A0105"), distinct).reasonText(),
              q("別人と記録済み"));
}

} // namespace

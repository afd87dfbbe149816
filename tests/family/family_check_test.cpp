/*
 * Checks the findings of family_check against small families written to temporary files. Each case
 * writes rows, may then rewrite the death column of some rows with SQL, reopens the file, reads it
 * through Records into a FamilyGraph and runs check on the graph. Findings are compared as a
 * multiset of kind and surname of the person they are about. Each expected entry also needs a
 * finding of its kind whose description holds a given piece. Further tests cover the split between
 * warnings and problems, single-line descriptions, and the marriages the civil code bars, told
 * once for each couple.
 */
#include "family/family_check.h"

#include "store/family_file.h"
#include "store/records.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

using family_check::Finding;
using family_check::FindingKind;
using family_check::Severity;

// Reads the literal as UTF-8, so the Japanese texts of the cases reach QString unchanged.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The kind, the surname of the person the finding is about, and a piece of its description.
using Expected = std::tuple<FindingKind, QString, QString>;

// An empty expected list means the family must draw no finding at all, since the multiset of
// findings is compared whole.
struct CheckCase {
    const char* name;
    std::vector<TempFamily::Row> rows;
    // Applied with an UPDATE after the rows are written, each matched to its row by the row's
    // code.
    std::vector<std::pair<const char*, const char*>> deaths; // code, death text
    std::vector<Expected> expected;
};

// A main person married once, her family complete and linked both ways, with believable
// dates.
std::vector<TempFamily::Row> soundFamily() {
    // The dates come in three notations, era with kanji, slashes, and an era letter with dots.
    // 1948/2/29 is a real leap day, so a sound family also shows a leap day is accepted. The
    // child, born S50 (1975), is thirty years younger than the father born in 1945.
    return {{q("A01"), q("top"), q("一郎"), {{q("BA01_010101"), q("花子")}}, q("昭和20年5月1日")},
            {q("BA01_01"), q("先々代")},
            {q("BA01_0101"), q("先代")},
            {q("BA01_010101"), q("wife"), q("花子"), {{q("A01"), q("一郎")}}, q("1948/2/29")},
            {q("A0101"), q("child"), q("太郎"), {}, q("S50.3.12")}};
}

// The rows are taken by value, so each case extends its own copy. The added rows go after the
// sound family's, so they come later in file order. For a duplicate code, that makes the later
// row, "second", the one told.
std::vector<TempFamily::Row> with(std::vector<TempFamily::Row> rows,
                                  const std::vector<TempFamily::Row>& more) {
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

// Opens, reads and checks in one go, for tests that need only the findings and not the graph to
// look persons up.
std::vector<Finding> checkFile(const QString& path) {
    FamilyFile file = FamilyFile::open(path);
    const Records records(file);
    return family_check::check(FamilyGraph::build(records));
}

TEST(FamilyCheck, FindsEachKindOnThePersonItIsAbout) {
    // Worked cases. "A01" followed by 127 times "01" is 3 + 254 = 257 characters, told as
    // CodeTooLong. Its parent code of 255 characters has no row, which gives MissingParent too.
    // "S55.3.31" is 31 March 1980, surely before a birth on 1980/4/1, so it is told. Against a
    // birth given only as 1980, a death on 1980/3/4 is not told. The "range" row draws two
    // ImpossibleDate findings on the same surname, one for its birth and one for its death.
    const std::vector<CheckCase> cases = {
        {"sound family", soundFamily(), {{"A01", "平成10年"}}, {}},
        {"duplicate code",
         with(soundFamily(), {{q("A0102"), q("first")}, {q("A0102"), q("second")}}),
         {},
         {{FindingKind::DuplicateCode, q("second"), q("[A0102]")}}},
        {"parent row missing",
         with(soundFamily(), {{q("A010203"), q("orphan")}}),
         {},
         {{FindingKind::MissingParent, q("orphan"), q("[A0102]")}}},
        {"family without its principal",
         with(soundFamily(), {{q("BA0102_01"), q("先々代")}, {q("BA0102_0101"), q("先代")}}),
         {},
         {{FindingKind::MissingPrincipal, q("先々代"), q("[A0102]")}}},
        {"link to no row",
         {{q("A01"), q("top"), q("-"), {{QString(), QString()}, {q("CA01_010101"), q("?")}}}},
         {},
         {{FindingKind::DanglingLink, q("top"), q("連帯者(2)")}}},
        {"link one way",
         {{q("A01"), q("top"), q("-"), {{q("BA01_010101"), q("花子")}}},
          {q("BA01_01"), q("先々代")},
          {q("BA01_0101"), q("先代")},
          {q("BA01_010101"), q("wife"), q("花子")}},
         {},
         {{FindingKind::OneWayLink, q("top"), q("[BA01_010101]（wife 花子）")}}},
        // The member's missing parent is the placeholder itself: told once, as the placeholder.
        {"family without placeholders",
         {{q("A01"), q("top"), q("-"), {{q("BA01_010101"), q("花子")}}},
          {q("BA01_010101"), q("wife"), q("花子"), {{q("A01"), q("-")}}}},
         {},
         {{FindingKind::MissingPlaceholder, q("wife"), q("「先々代」")},
          {FindingKind::MissingPlaceholder, q("wife"), q("「先代」")}}},
        {"reorder marker",
         with(soundFamily(), {{q("chekA0102"), q("marked")}, {q("chekA0101"), q("clash")}}),
         {},
         {{FindingKind::ReorderMarker, q("marked"), q("[A0102]")},
          {FindingKind::ReorderMarker, q("clash"), q("ほかの人が使っています")}}},
        {"codes outside the grammar",
         with(soundFamily(), {{q("A010"), q("odd")}, {QString(), q("none")}}),
         {},
         {{FindingKind::MalformedCode, q("odd"), q("[A010]")},
          {FindingKind::MalformedCode, q("none"), q("整理番号がありません")}}},
        // Words that say the person lives, and a dash for nothing given, are understood; a
        // text that says neither is told, for the outputs take that person for living.
        {"death column words",
         with(soundFamily(), {{q("A0102"), q("living")},
                              {q("A0103"), q("dash")},
                              {q("A0104"), q("unclear")},
                              {q("A0105"), q("doubted")},
                              {q("A0106"), q("died")}}),
         {{"A0102", "健在"},
          {"A0103", "-"},
          {"A0104", "不明"},
          {"A0105", "1990?"},
          {"A0106", "故"}},
         {{FindingKind::UnclearDeath, q("unclear"), q("没年月日「不明」")},
          {FindingKind::UnclearDeath, q("doubted"), q("「1990?」")},
          {FindingKind::UnreadableDate, q("died"), q("「故」は日付として読めません")}}},
        {"code longer than codes may be",
         with(soundFamily(), {{q("A01") + QString(q("01")).repeated(127), q("deep")}}),
         {},
         {{FindingKind::MissingParent, q("deep"), q("[A010101")},
          {FindingKind::CodeTooLong, q("deep"), q("257 文字")}}},
        {"dates that are no dates",
         with(soundFamily(), {{q("A0102"), q("words"), {}, {}, q("不明")},
                              {q("A0103"), q("no year"), {}, {}, q("3/12")},
                              {q("A0104"), q("short year"), {}, {}, q("70/3/12")}}),
         {},
         {{FindingKind::UnreadableDate, q("words"), q("「不明」")},
          {FindingKind::UnreadableDate, q("no year"), q("年がありません")},
          {FindingKind::UnreadableDate, q("short year"), q("2桁")}}},
        {"days no calendar has",
         with(soundFamily(), {{q("A0102"), q("era ended"), {}, {}, q("昭和64年2月1日")},
                              {q("A0103"), q("no such day"), {}, {}, q("2月30日")},
                              {q("A0104"), q("full width"), {}, {}, q("１９７０／２／３０")},
                              {q("A0105"), q("range"), {}, {}, q("1975年～1970年")}}),
         {{"A0105", "S50/13/1"}},
         {{FindingKind::ImpossibleDate, q("era ended"), q("生年月日「昭和64年2月1日」")},
          {FindingKind::ImpossibleDate, q("no such day"), q("「2月30日」")},
          {FindingKind::ImpossibleDate, q("full width"), q("「１９７０／２／３０」")},
          {FindingKind::ImpossibleDate, q("range"), q("生年月日「1975年～1970年」")},
          {FindingKind::ImpossibleDate, q("range"), q("没年月日「S50/13/1」")}}},
        {"death before birth",
         with(soundFamily(), {{q("A0102"), q("early"), {}, {}, q("1980/4/1")},
                              {q("A0103"), q("same year"), {}, {}, q("1980年")}}),
         // A birth in 1980 may be before a death on 4 March 1980: only a death surely before
         // counts.
         {{"A0102", "S55.3.31"}, {"A0103", "1980/3/4"}},
         {{FindingKind::DeathBeforeBirth, q("early"), q("「S55.3.31」")}}},
        {"child and parent",
         with(soundFamily(), {{q("A0102"), q("before"), {}, {}, q("1944/12")},
                              {q("A0103"), q("long after"), {}, {}, q("2016/1/1")},
                              {q("A0104"), q("seventy"), {}, {}, q("2015/5/1")},
                              {q("A0105"), q("about"), {}, {}, q("1940年頃")},
                              {q("BA01_010102"), q("sister"), {}, {}, q("1940/1/1")}}),
         {},
         // The wife's parents are placeholders without dates: nothing to compare her sister to.
         {{FindingKind::BornBeforeParent, q("before"),
           q("親の top 一郎（生年月日「昭和20年5月1日」）")},
          {FindingKind::BornLongAfterParent, q("long after"), q("70年より後")}}},
    };
    // One TempFamily serves every case. Each case writes its own file named after the case, so no
    // case reads another's rows.
    TempFamily family;
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = family.writeRows(QString::fromUtf8(c.name) + q(".mdb"), c.rows);
        {
            // The death texts go through a handle that ends with this block, before the file is
            // opened again for reading. The graph below is built from the updated column.
            FamilyFile file = FamilyFile::open(path);
            for (const auto& [code, death] : c.deaths) {
                // The values bind in order, the death text first and then the code. A code that no
                // row holds updates nothing.
                file.execute(q("UPDATE \"登録\" SET \"没年月日\" = ? WHERE \"当事者\" = ?"),
                             {q(death), q(code)});
            }
        }
        FamilyFile file = FamilyFile::open(path);
        const Records records(file);
        const FamilyGraph graph = FamilyGraph::build(records);
        const std::vector<Finding> findings = family_check::check(graph);
        // Keyed by kind and surname only. A multiset, so two findings of one kind on one person
        // both count.
        std::multiset<std::pair<FindingKind, QString>> found;
        for (const Finding& finding : findings) {
            found.insert(
                {finding.kind, graph.row(finding.person).text(Column::Surname).toString()});
            // A finding's code must be the code of the very person it is about.
            EXPECT_EQ(finding.code, graph.code(finding.person).toString());
            EXPECT_FALSE(finding.description.contains(u'\n'));
        }
        std::multiset<std::pair<FindingKind, QString>> expected;
        for (const Expected& line : c.expected) {
            const auto& [kind, surname, piece] = line;
            expected.insert({kind, surname});
            // The piece may come from any finding of the expected kind, not only from the one on
            // that surname.
            const bool described =
                std::any_of(findings.begin(), findings.end(), [&line](const Finding& finding) {
                    return finding.kind == std::get<0>(line) &&
                           finding.description.contains(std::get<2>(line));
                });
            EXPECT_TRUE(described) << surname.toStdString() << " / " << piece.toStdString();
        }
        // Equality of the multisets fails on any finding too many or any one missing.
        EXPECT_EQ(found, expected);
    }
}

// An unreadable birth text, and a child born 2020/1/1 to a father born in 1945 (75 years, more
// than 70), give only warnings. A missing parent row is a problem.
TEST(FamilyCheck, OnlyCertainFaultsAreProblems) {
    TempFamily family;
    const QString path = family.writeRows(
        q("WARN.mdb"), with(soundFamily(), {{q("A0102"), q("words"), {}, {}, q("不明")},
                                            {q("A0103"), q("late"), {}, {}, q("2020/1/1")}}));
    std::vector<Finding> findings = checkFile(path);
    // Asserting the count first keeps all_of from passing on an empty list.
    ASSERT_EQ(findings.size(), 2U);
    EXPECT_TRUE(std::all_of(findings.begin(), findings.end(), [](const Finding& finding) {
        return finding.severity == Severity::Warning;
    }));
    EXPECT_FALSE(family_check::hasProblems(findings));

    const QString broken =
        family.writeRows(q("BROKEN.mdb"), with(soundFamily(), {{q("A010203"), q("orphan")}}));
    EXPECT_TRUE(family_check::hasProblems(checkFile(broken)));
}

// A text quoted from a row never breaks the description's line.
TEST(FamilyCheck, DescriptionsStayOnOneLine) {
    // A birth text with CR, LF and a tab, and a code holding a newline, must each yield a finding
    // whose description has no line break or tab.
    TempFamily family;
    const QString path = family.writeRows(
        q("LINES.mdb"),
        with(soundFamily(), {{q("A0102"), q("lines"), {}, {}, q("生まれ\r\nは\t不明")},
                             {q("A01\n02"), q("code")}}));
    const std::vector<Finding> findings = checkFile(path);
    ASSERT_EQ(findings.size(), 2U);
    for (const Finding& finding : findings) {
        EXPECT_FALSE(finding.description.contains(u'\n')) << finding.description.toStdString();
        EXPECT_FALSE(finding.description.contains(u'\t')) << finding.description.toStdString();
    }
}

} // namespace

// Two brothers under A01 and an adopted son; the elder's son, the younger's daughter.
std::vector<TempFamily::Row>
barFamily(const std::vector<std::pair<const char*, const char*>>& couples) {
    // The BA0101 family's wife links to nobody until a couple names her. A0103 is marked adopted
    // later by the test, not here.
    std::vector<TempFamily::Row> rows = {
        {q("A01"), q("祖父"), q("一郎"), {{q("BA01_010101"), q("梅")}}},
        {q("BA01_01"), q("先々代")},
        {q("BA01_0101"), q("先代")},
        {q("BA01_010101"), q("祖母"), q("梅"), {{q("A01"), q("一郎")}}},
        {q("A0101"), q("叔父"), q("健")},
        {q("A010101"), q("いとこ"), q("明")},
        {q("A0102"), q("父"), q("進")},
        {q("A010201"), q("姪"), q("咲")},
        {q("A0103"), q("養子"), q("守")},
        {q("BA0101_01"), q("先々代")},
        {q("BA0101_0101"), q("先代")},
        {q("BA0101_010101"), q("嫁"), q("雪")},
    };
    // Each couple is linked both ways, the link appended to each row's slots with "-" as the name,
    // so no one-way link is told. Every code in the couples must be one of the rows above. In the
    // last case, A01 gains a second slot this way.
    for (const auto& [first, second] : couples) {
        for (const auto& [from, to] : {std::pair(first, second), std::pair(second, first)}) {
            const auto row =
                std::find_if(rows.begin(), rows.end(),
                             [from = q(from)](const auto& r) { return r.code == from; });
            row->links.push_back({q(to), q("-")});
        }
    }
    return rows;
}

// The couples are uncle and niece (barred), first cousins, the adopted son with his adoptive
// brother's daughter, and the adopted son with that brother (allowed). They continue with adoptive
// father and adopted son (lineal, barred), and a wife married to A0101 and then to his father A01
// (barred).
TEST(FamilyCheck, MarriagesTheCivilCodeBarsAreProblemsNamingBoth) {
    struct BarCase {
        const char* name;
        std::vector<std::pair<const char*, const char*>> couples;
        std::vector<const char*> toldOn; // surnames of the persons told, none when allowed
        std::vector<const char*> pieces; // in the first finding
    };
    const std::vector<BarCase> cases = {
        {"uncle and niece",
         {{"A0101", "A010201"}},
         {"叔父"},
         {"姪 咲 [A010201]", "姪（三親等内の傍系血族、3親等）", "734条"}},
        {"first cousins", {{"A010101", "A010201"}}, {}, {}},
        {"adopted son and his adoptive brother's daughter", {{"A0103", "A010201"}}, {}, {}},
        {"adopted son and his adoptive brother", {{"A0103", "A0101"}}, {}, {}},
        {"adoptive father and adopted son", {{"A01", "A0103"}}, {"祖父"}, {"直系血族、1親等"}},
        // Without dates either marriage may be the later one: both are told.
        {"a spouse's parent, after her husband",
         {{"A0101", "BA0101_010101"}, {"A01", "BA0101_010101"}},
         {"祖父", "叔父"},
         {"嫁 雪 [BA0101_010101]", "直系姻族、1親等", "735条"}},
    };
    TempFamily family;
    // Numbers the files bar1.mdb, bar2.mdb and so on, so each case gets its own file.
    int index = 0;
    for (const BarCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path =
            family.writeRows(QStringLiteral("bar%1.mdb").arg(++index), barFamily(c.couples));
        {
            FamilyFile file = FamilyFile::open(path);
            // Marks A0103 as adopted before the graph is read. The handle ends with the block, as
            // for the death texts above.
            file.execute(q("UPDATE \"登録\" SET \"養子\" = '1' WHERE \"当事者\" = 'A0103'"), {});
        }
        FamilyFile file = FamilyFile::open(path);
        const Records records(file);
        const FamilyGraph graph = FamilyGraph::build(records);
        std::vector<Finding> bars;
        // Only BarredMarriage findings are kept; any other finding on these families is ignored
        // here.
        for (const Finding& finding : family_check::check(graph)) {
            if (finding.kind == FindingKind::BarredMarriage) {
                bars.push_back(finding);
            }
        }
        std::vector<QString> toldOn;
        for (const Finding& bar : bars) {
            toldOn.push_back(graph.row(bar.person).text(Column::Surname).toString());
            EXPECT_EQ(bar.severity, Severity::Problem);
        }
        // Compared in order, so the order of the findings is tested too. An allowed marriage must
        // draw no bar at all.
        ASSERT_EQ(toldOn, std::vector<QString>(c.toldOn.begin(), c.toldOn.end()))
            << "once for each couple";
        // An allowed case has no finding whose description could be read.
        if (bars.empty()) {
            continue;
        }
        // The pieces are looked for only in the first finding: the other person's surname, given
        // name and code, the relation and its degree, and the article.
        for (const char* piece : c.pieces) {
            EXPECT_TRUE(bars[0].description.contains(q(piece)))
                << piece << " in " << bars[0].description.toStdString();
        }
    }
}

/*
 * Checks the entry check, which lists the existing persons that a typed entry may already be. The
 * first test builds the check two ways: from the whole graph at once, and by reading one person at
 * a time in reverse order with one unknown id. It expects both ways to give the same answer in
 * every case. A second test checks best-first order and the result limit. A third changes the
 * family's rows behind a built check and expects follow to bring its lookups up to date, given the
 * changed, removed and added persons, without a fresh build.
 */
#include "duplicate_family.h"

#include "duplicates/entry_check.h"
#include "family/family_graph.h"
#include "store/family_file.h"
#include "store/records.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <span>
#include <utility>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// A0101's readings and A0103's former surname let the cases below match by reading and by 旧姓; A01
// has no birth or sex.
std::vector<DuplicateRow> family() {
    return {
        {q("A01"), {{Column::Surname, q("佐藤")}, {Column::GivenName, q("太郎")}}},
        {q("A0101"),
         {{Column::Surname, q("佐藤")},
          {Column::GivenName, q("清")},
          {Column::SurnameReading, q("さとう")},
          {Column::GivenNameReading, q("きよし")},
          {Column::Birth, q("1927/3/1")},
          {Column::Sex, q("男")}}},
        {q("A0102"),
         {{Column::Surname, q("高橋")},
          {Column::GivenName, q("ハル")},
          {Column::Birth, q("1900")},
          {Column::Sex, q("女")}}},
        {q("A0103"),
         {{Column::Surname, q("山田")},
          {Column::FormerName, q("鈴木")},
          {Column::GivenName, q("花子")},
          {Column::Birth, q("1905/4/2")}}},
    };
}

// The persons a typed entry may already be, as the line at entry names them, by code, with
// the reasons of the first.
TEST(EntryCheck, NamesTheLikelyExistingPersonsOfWhatIsTyped) {
    struct Case {
        const char* name;
        duplicates::Entry entry;
        QStringList codes;
        const char* reasons; // of the first
    };
    // Entry is filled by position: surname, former name, given name, both readings, birth, an
    // empty field, then sex, so the helper's argument order differs from the struct's.
    const auto entry = [](const char* surname, const char* given, const char* birth,
                          const char* sex = "", const char* surnameReading = "",
                          const char* givenReading = "", const char* former = "") {
        return duplicates::Entry{q(surname),      q(former), q(given), q(surnameReading),
                                 q(givenReading), q(birth),  {},       q(sex)};
    };
    // Cases expecting no person carry an empty reasons string, which is never compared because
    // reasons are checked only when something is found.
    const Case cases[] = {
        {"variant kanji, 和暦",
         entry("髙橋", "はる", "明治33年"),
         {q("A0102")},
         "氏名一致（異体字）・生年一致"},
        {"her 旧姓 as the surname",
         entry("鈴木", "花子", "1905"),
         {q("A0103")},
         "名一致・旧姓一致・生年一致"},
        {"the readings only",
         entry("佐東", "潔", "昭和2年", "", "サトウ", "キヨシ"),
         {q("A0101")},
         "読み一致・生年一致"},
        {"同姓同名 without a date", entry("佐藤", "清", ""), {q("A0101")}, "氏名一致"},
        {"a birth that cannot be his", entry("佐藤", "清", "1950"), {}, ""},
        {"another sex", entry("高橋", "ハル", "", "男"), {}, ""},
        {"no surname yet", entry("", "清", "1927"), {}, ""},
        {"the surname alone", entry("佐藤", "", ""), {}, ""},
        {"another given name", entry("佐藤", "次郎", "1927"), {}, ""},
    };
    TempFamily folder;
    FamilyFile file = FamilyFile::open(writeDuplicateFamily(folder, q("entry.mdb"), family()));
    const Records records(file);
    const FamilyGraph graph = FamilyGraph::build(records);
    const duplicates::EntryCheck whole(graph);
    // Read a person at a time, last first, as an idle window reads a big family; a person the
    // family no longer has is passed over.
    duplicates::EntryCheck inParts;
    std::vector<FamilyGraph::PersonId> persons = graph.personsInCodeOrder();
    // The extra id lies 1000 past the largest real one, so the family has no such person and read
    // must pass over it.
    persons.push_back(*std::max_element(persons.begin(), persons.end()) + 1000);
    for (auto person = persons.rbegin(); person != persons.rend(); ++person) {
        // A span of one person per call; walking from rbegin reads the last code first and the
        // unknown id before any real person.
        inParts.read(graph, std::span(&*person, 1));
    }
    // as_const gives both elements the type pointer to const EntryCheck, which the braced list
    // needs.
    for (const duplicates::EntryCheck* check : {&whole, &std::as_const(inParts)}) {
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name);
            const std::vector<duplicates::LikelyPerson> found = check->likely(graph, test.entry);
            QStringList codes;
            for (const duplicates::LikelyPerson& likely : found) {
                codes.append(graph.code(likely.person).toString());
            }
            EXPECT_EQ(codes, test.codes);
            if (!found.empty()) {
                EXPECT_EQ(found.front().reasonText(), q(test.reasons));
            }
        }
    }
}

// Many of one name: the best first, no more than asked for.
TEST(EntryCheck, ListsTheBestFirstUpToTheLimit) {
    std::vector<DuplicateRow> rows = {
        {q("A01"), {{Column::Surname, q("佐藤")}, {Column::GivenName, q("太郎")}}}};
    for (int child = 1; child <= 5; ++child) {
        // The code is padded to two digits, so child 4 gives A0104, the only child with a birth
        // date.
        rows.push_back({q("A01%1").arg(child, 2, 10, QLatin1Char('0')),
                        {{Column::Surname, q("佐藤")},
                         {Column::GivenName, q("清")},
                         {Column::Birth, child == 4 ? q("1927/3/1") : QString()}}});
    }
    TempFamily folder;
    FamilyFile file = FamilyFile::open(writeDuplicateFamily(folder, q("many.mdb"), rows));
    const Records records(file);
    const FamilyGraph graph = FamilyGraph::build(records);
    duplicates::Entry entry;
    entry.surname = q("佐藤");
    entry.givenName = q("清");
    entry.birth = q("昭和2年3月1日");
    const std::vector<duplicates::LikelyPerson> found =
        duplicates::EntryCheck(graph).likely(graph, entry, 2);
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(graph.code(found[0].person), q("A0104"));
    EXPECT_EQ(found[0].reasonText(), q("氏名一致・生年月日一致"));
    EXPECT_EQ(graph.code(found[1].person), q("A0101"));
}

// The blocks follow commits: a person renamed is found by his new name only, one added is
// found, one removed is passed over, without reading the family again.
TEST(EntryCheck, FollowsWhatACommitChanged) {
    TempFamily folder;
    FamilyFile file = FamilyFile::open(writeDuplicateFamily(folder, q("follow.mdb"), family()));
    Records records(file);
    FamilyGraph graph = FamilyGraph::build(records);
    duplicates::EntryCheck check(graph);
    const FamilyGraph::PersonId haru = *graph.byCode(q("A0102"));
    const FamilyGraph::PersonId hanako = *graph.byCode(q("A0103"));

    // The rows change straight in the table; check keeps the blocks it read from the old graph
    // until follow runs.
    file.execute(q("UPDATE \"登録\" SET \"氏名(姓)\" = '田中' WHERE \"当事者\" = 'A0102'"));
    file.execute(q("DELETE FROM \"登録\" WHERE \"当事者\" = 'A0103'"));
    file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"名\", \"識別子\") "
                   "VALUES ('A0104', '佐藤', '次郎', '5f0c2b9e-5d3a-4c1e-9a7b-2e8f0d4c6a12')"));
    Records after(file);
    graph = FamilyGraph::build(after);
    FamilyChanges changes;
    // Only the Surname column is marked as changed for haru, which is enough for follow to move
    // him to his new name.
    changes.changed.insert(haru,
                           FamilyChanges::Columns().set(static_cast<size_t>(Column::Surname)));
    changes.removed.push_back(hanako);
    changes.added.push_back(*graph.byCode(q("A0104")));
    check.follow(graph, changes);

    const auto codes = [&](const char* surname, const char* given) {
        duplicates::Entry entry;
        entry.surname = q(surname);
        entry.givenName = q(given);
        QStringList found;
        for (const duplicates::LikelyPerson& likely : check.likely(graph, entry)) {
            found.append(graph.code(likely.person).toString());
        }
        return found;
    };
    EXPECT_EQ(codes("田中", "ハル"), QStringList{q("A0102")});
    // The old name 高橋 no longer finds A0102, so follow dropped his old entry as well as adding the
    // new one.
    EXPECT_EQ(codes("高橋", "ハル"), QStringList());
    EXPECT_EQ(codes("鈴木", "花子"), QStringList());
    EXPECT_EQ(codes("佐藤", "次郎"), QStringList{q("A0104")});
}

} // namespace

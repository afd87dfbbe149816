/*
 * Tests FamilyGraph on families the support code generates, against a plain derivation. PlainRow
 * holds the rows read with SQL in rowid order, and Derived answers parent, children, couples and
 * family members by scanning every row and comparing codes as strings. Every row is then compared
 * with the graph, and the rowids next to each row must be found only where a row holds them.
 * Table-driven cases check the problem reported for each fault and the row it is reported on.
 * Further tests cover codes outside ASCII and their code point order, a spouse found by the
 * principal's link after a reorder, and a graph going stale once a row is written.
 */
#include "family/family_graph.h"

#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "support/generated_family.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"

#include <gtest/gtest.h>

#include <QHash>
#include <algorithm>
#include <map>
#include <set>
#include <tuple>

namespace {

using PersonId = FamilyGraph::PersonId;
using Kind = FamilyGraph::Kind;
using ProblemKind = FamilyGraph::ProblemKind;

// Reads the literal as UTF-8, so the codes outside ASCII reach QString unchanged.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The rows as the file holds them, read with plain SQL.
struct PlainRow {
    // The row's rowid, the same number the graph uses as the person.
    PersonId id;
    QString code;
    // Index slot - 1 holds the link of slot, for lineage::kSpouseSlots slots.
    QStringList links; // slots 1..9, empty when not set
};

// Column 0 is the rowid and column 1 the code, so slot's link is column 1 + slot. Ordering by
// rowid gives file order, which Derived relies on to pick the first holder of a code.
std::vector<PlainRow> plainRows(const QString& path) {
    FamilyFile file = FamilyFile::open(path);
    QString columns = QStringLiteral("rowid, \"当事者\"");
    for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
        columns += QStringLiteral(", \"%1\"").arg(columnName(spouseCodeColumn(slot)));
    }
    FamilyFile::Statement select(
        file, QStringLiteral("SELECT %1 FROM \"登録\" ORDER BY rowid").arg(columns));
    std::vector<PlainRow> rows;
    while (select.step()) {
        PlainRow row{select.columnInt(0), select.column(1).toString(), {}};
        for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
            row.links.append(select.column(1 + slot).toString());
        }
        rows.push_back(row);
    }
    return rows;
}

// Only B through J, inclusive, start a spouse's family code. A code starting with K, such as
// "KBA01_010101", is given no parent by Derived.
bool isFamilyLetter(QChar c) {
    return c >= QLatin1Char('B') && c <= QLatin1Char('J');
}

// What the graph should say, worked out the plain way: codes compared as strings, every
// question answered by a scan over all rows.
struct Derived {
    // Only the first row in rowid order takes a code, so a later duplicate never replaces it.
    explicit Derived(std::vector<PlainRow> all) : rows(std::move(all)) {
        for (const PlainRow& row : rows) {
            if (!holder.contains(row.code)) {
                holder.insert(row.code, row.id);
            }
        }
    }

    std::optional<PersonId> byCode(const QString& code) const {
        return holder.contains(code) ? std::optional<PersonId>(holder.value(code)) : std::nullopt;
    }

    // Main lineage: drop the last generation unless that leaves the top person's three
    // characters or fewer; a family member: drop it unless only "_01" would be left.
    std::optional<QString> parentCode(const QString& code) const {
        // "A0102" gives "A01", and "A01" has none. For a family, '_' sits at index 4 in
        // "BA01_010101" (11 characters, 7 > 3), so it gives "BA01_0101". That gives "BA01_01" (9 -
        // 4 = 5), and "BA01_01" has none (7 - 4 = 3).
        if (code.front() == QLatin1Char('A')) {
            return code.size() > 3 ? std::optional<QString>(code.chopped(2)) : std::nullopt;
        }
        if (isFamilyLetter(code.front()) && code.size() - code.indexOf(QLatin1Char('_')) > 3) {
            return code.chopped(2);
        }
        return std::nullopt;
    }

    // A child is two characters longer, starts with the code, holds its code first (duplicates are
    // left out) and names this code as its parent. The children share the prefix, so sorting by
    // the last two characters sorts them by code.
    std::vector<PersonId> childrenOf(const QString& code) const {
        std::vector<std::pair<QString, PersonId>> found;
        for (const PlainRow& row : rows) {
            if (row.code.size() == code.size() + 2 && row.code.startsWith(code) &&
                holder.value(row.code) == row.id && parentCode(row.code) == code) {
                found.push_back({row.code.right(2), row.id});
            }
        }
        std::sort(found.begin(), found.end());
        std::vector<PersonId> ids;
        for (const auto& [number, id] : found) {
            ids.push_back(id);
        }
        return ids;
    }

    // The slots are numbered from 1. A link that names no row gives no couple, and its slot number
    // is skipped, not reused.
    std::vector<std::pair<int, PersonId>> couplesOf(const PlainRow& row) const {
        std::vector<std::pair<int, PersonId>> found;
        for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
            if (const auto spouse = byCode(row.links[slot - 1])) {
                found.push_back({slot, *spouse});
            }
        }
        return found;
    }

    // The members include the placeholders, for they start with key + "_" too. Sorting the codes
    // as strings puts "BA01_01" before "BA01_0101" before "BA01_010101".
    std::vector<PersonId> membersOf(const QString& key) const {
        std::vector<std::pair<QString, PersonId>> found;
        for (const PlainRow& row : rows) {
            if (row.code.startsWith(key + QLatin1Char('_')) && holder.value(row.code) == row.id) {
                found.push_back({row.code, row.id});
            }
        }
        std::sort(found.begin(), found.end());
        std::vector<PersonId> ids;
        for (const auto& [code, id] : found) {
            ids.push_back(id);
        }
        return ids;
    }

    std::vector<PlainRow> rows;
    QHash<QString, PersonId> holder; // code -> first row holding it
};

// Rows, seed, and whether the rowids are spread far apart and below zero, as no family
// written by the editor has them but a file may: the graph then finds persons another way.
class FamilyGraphOnGeneratedFamilies : public ::testing::TestWithParam<std::tuple<int, int, bool>> {
};

TEST_P(FamilyGraphOnGeneratedFamilies, AgreesWithAPlainDerivation) {
    // rowCount, seed and spread, as the instantiation below lists them.
    const auto [rowCount, seed, spread] = GetParam();
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/GEN.mdb");
    writeGeneratedFamily(path, rowCount, static_cast<quint64>(seed), spread);
    const Derived derived(plainRows(path));

    FamilyFile file = FamilyFile::open(path);
    const Records records(file);
    const FamilyGraph graph = FamilyGraph::build(records);
    // Every row is a person, duplicates of a code included.
    ASSERT_EQ(graph.personCount(), static_cast<qsizetype>(derived.rows.size()));

    int families = 0;
    int reachedChildren = 0;
    for (const PlainRow& row : derived.rows) {
        SCOPED_TRACE(row.code.toStdString());
        ASSERT_TRUE(graph.contains(row.id));
        EXPECT_EQ(graph.code(row.id).toString(), row.code);
        // For a duplicated code, both must answer with the first row in file order.
        EXPECT_EQ(graph.byCode(row.code), derived.byCode(row.code));

        const auto parentCode = derived.parentCode(row.code);
        // A parent code that no row holds must give no parent, not an error.
        EXPECT_EQ(graph.parent(row.id),
                  parentCode ? derived.byCode(*parentCode) : std::optional<PersonId>());
        const std::vector<PersonId> children = derived.childrenOf(row.code);
        EXPECT_EQ(graph.children(row.id), children);
        reachedChildren += static_cast<int>(children.size());

        std::vector<std::pair<int, PersonId>> couples;
        for (const FamilyGraph::Couple& couple : graph.couples(row.id)) {
            couples.push_back({couple.slot, couple.spouse});
        }
        EXPECT_EQ(couples, derived.couplesOf(row));

        // Families are checked only from main-lineage rows, through their links. Other rows are
        // checked above only for code, parent, children and couples.
        if (row.code.front() != QLatin1Char('A')) {
            continue;
        }
        EXPECT_EQ(graph.kind(row.id), Kind::MainLineage);
        // Each spouse's own family, as her principal's link finds it.
        for (const auto& [slot, spouse] : derived.couplesOf(row)) {
            const QString spouseCode = graph.code(spouse).toString();
            // A link to a code outside B–J, such as another main-lineage row, has no family to
            // check.
            if (!isFamilyLetter(spouseCode.front())) {
                continue;
            }
            // The key is the code before '_': "BA01_010101" gives "BA01".
            const QString key = spouseCode.left(spouseCode.indexOf(QLatin1Char('_')));
            const auto family = graph.familyOf(spouse);
            ASSERT_TRUE(family.has_value());
            EXPECT_EQ(family->key, key);
            EXPECT_EQ(family->principal, row.id);
            EXPECT_EQ(family->spouse, spouse);
            EXPECT_EQ(family->members, derived.membersOf(key));
            EXPECT_EQ(graph.familyByKey(key)->members, family->members);
            EXPECT_EQ(graph.kind(spouse), Kind::Spouse);
            // A placeholder is checked only when the generated family has a row for it.
            for (const QString& placeholder : {key + q("_01"), key + q("_0101")}) {
                if (const auto id = derived.byCode(placeholder)) {
                    EXPECT_EQ(graph.kind(*id), Kind::Placeholder);
                }
            }
            ++families;
        }
    }
    // Nobody is found under a rowid no row has.
    std::set<PersonId> ids;
    for (const PlainRow& row : derived.rows) {
        ids.insert(row.id);
    }
    for (const PersonId id : ids) {
        // With spread rowids, most neighbours hold no row and must not be found. With dense
        // rowids, the neighbours inside the range hold rows and must be found.
        for (const PersonId near : {id - 1, id + 1}) {
            EXPECT_EQ(graph.contains(near), ids.count(near) == 1) << near;
        }
    }
    // The families were big enough to say something.
    EXPECT_GT(families, 10);
    // For 1500 rows, at least 376 children must have been reached (more than 1500 / 4 = 375).
    EXPECT_GT(reachedChildren, rowCount / 4);
}

// The last tuple repeats the second's row count and seed with spread rowids.
INSTANTIATE_TEST_SUITE_P(Seeds, FamilyGraphOnGeneratedFamilies,
                         ::testing::Values(std::make_tuple(1500, 1, false),
                                           std::make_tuple(2500, 7, false),
                                           std::make_tuple(4000, 23, false),
                                           std::make_tuple(2500, 7, true)));

// One problem as the test writes it: the kind, the surname of the row it was met on, the
// code in question and the slot.
using ProblemLine = std::tuple<ProblemKind, QString, QString, int>;

// One table case: the rows written, and the problems expected as kind, surname, code and slot.
struct ProblemCase {
    const char* name;
    std::vector<TempFamily::Row> rows;
    std::vector<ProblemLine> expected;
};

// A main person married once, her family complete and linked both ways.
std::vector<TempFamily::Row> soundFamily() {
    // Without the child and the dates the check tests use, for here only the structure of the rows
    // matters.
    return {{q("A01"), q("top"), q("-"), {{q("BA01_010101"), q("花子")}}},
            {q("BA01_01"), q("grand"), q("-")},
            {q("BA01_0101"), q("parents"), q("-")},
            {q("BA01_010101"), q("wife"), q("花子"), {{q("A01"), q("-")}}}};
}

// Takes the rows by value and appends at the end, so the added rows come after the sound family's
// in file order.
std::vector<TempFamily::Row> with(std::vector<TempFamily::Row> rows,
                                  const std::vector<TempFamily::Row>& more) {
    rows.insert(rows.end(), more.begin(), more.end());
    return rows;
}

TEST(FamilyGraphProblems, EachKindIsReportedOnTheRowItWasMetOn) {
    // Slot 0 marks a problem about no link. The first link is empty, so the dangling one is
    // reported at slot 2. The wife without placeholders draws a MissingParent for "BA01_0101"
    // besides both MissingPlaceholder problems. A family whose principal A0102 has no row is
    // reported once, on its "_01" placeholder.
    const std::vector<ProblemCase> cases = {
        {"sound family", soundFamily(), {}},
        {"duplicate code",
         with(soundFamily(), {{q("A0101"), q("first")}, {q("A0101"), q("second")}}),
         {{ProblemKind::DuplicateCode, q("second"), q("A0101"), 0}}},
        {"parent row missing",
         with(soundFamily(), {{q("A010203"), q("orphan")}}),
         {{ProblemKind::MissingParent, q("orphan"), q("A0102"), 0}}},
        {"link to no row",
         {{q("A01"), q("top"), q("-"), {{QString(), QString()}, {q("CA01_010101"), q("?")}}}},
         {{ProblemKind::DanglingLink, q("top"), q("CA01_010101"), 2}}},
        {"link one way",
         {{q("A01"), q("top"), q("-"), {{q("BA01_010101"), q("花子")}}},
          {q("BA01_01"), q("grand")},
          {q("BA01_0101"), q("parents")},
          {q("BA01_010101"), q("wife")}},
         {{ProblemKind::OneWayLink, q("top"), q("BA01_010101"), 1}}},
        {"family without placeholders",
         {{q("A01"), q("top"), q("-"), {{q("BA01_010101"), q("花子")}}},
          {q("BA01_010101"), q("wife"), q("花子"), {{q("A01"), q("-")}}}},
         {{ProblemKind::MissingParent, q("wife"), q("BA01_0101"), 0},
          {ProblemKind::MissingPlaceholder, q("wife"), q("BA01_01"), 0},
          {ProblemKind::MissingPlaceholder, q("wife"), q("BA01_0101"), 0}}},
        {"family without its principal",
         with(soundFamily(), {{q("BA0102_01"), q("lost grand")}, {q("BA0102_0101"), q("lost")}}),
         {{ProblemKind::MissingParent, q("lost grand"), q("A0102"), 0}}},
        {"reorder marker left",
         with(soundFamily(), {{q("chekA0101"), q("marked")}}),
         {{ProblemKind::ReorderMarker, q("marked"), q("chekA0101"), 0}}},
        {"codes outside the grammar",
         with(soundFamily(),
              {{q("A010"), q("odd")}, {q("XA01"), q("letter")}, {QString(), q("none")}}),
         {{ProblemKind::MalformedCode, q("odd"), q("A010"), 0},
          {ProblemKind::MalformedCode, q("letter"), q("XA01"), 0},
          {ProblemKind::MalformedCode, q("none"), QString(), 0}}},
    };
    TempFamily family;
    for (const ProblemCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = family.writeRows(QString::fromUtf8(c.name) + q(".mdb"), c.rows);
        FamilyFile file = FamilyFile::open(path);
        const Records records(file);
        const FamilyGraph graph = FamilyGraph::build(records);
        std::multiset<ProblemLine> found;
        for (const FamilyGraph::Problem& problem : graph.problems()) {
            // A problem's code is kept as its text, so a malformed or empty code can be compared
            // as written.
            found.insert({problem.kind, graph.row(problem.person).text(Column::Surname).toString(),
                          problem.code, problem.slot});
        }
        EXPECT_EQ(found, std::multiset<ProblemLine>(c.expected.begin(), c.expected.end()));
    }
}

// Any row's code may hold any text. The graph searches codes in code point order, the order
// the rows come in, which UTF-16 does not keep: "𠮷" (a surrogate pair) comes after "Ａ" (U+FF21).
TEST(FamilyGraph, CodesOutsideAsciiAreFoundSortedAndReportedAsTheyAre) {
    // Two rows share "Ａ01". A01's second link, "Ｂ", names no row.
    const std::vector<TempFamily::Row> rows = {
        {q("A01"), q("top"), q("-"), {{q("𠮷01"), q("-")}, {q("Ｂ"), q("-")}}},
        {q("Ａ01"), q("wide first")},
        {q("𠮷01"), q("surrogate"), q("-"), {{q("A01"), q("-")}}},
        {q("Ａ01"), q("wide second")},
        {q("A01あ"), q("kana after")},
        {q("Ãa"), q("two bytes")},
        {q("ｱ"), q("half-width kana")},
        {q("a01"), q("lower case")},
        {q("A010"), q("odd")},
    };
    TempFamily family;
    const QString path = family.writeRows(q("WIDE.mdb"), rows);
    FamilyFile file = FamilyFile::open(path);
    const Records records(file);
    const FamilyGraph graph = FamilyGraph::build(records);

    const auto surnameOf = [&graph](std::optional<PersonId> person) {
        return person ? graph.row(*person).text(Column::Surname).toString() : q("(none)");
    };
    // find_if takes the first row in list order, which holds each of these codes alone.
    for (const char* code : {"A01", "𠮷01", "A01あ", "Ãa", "ｱ", "a01", "A010"}) {
        SCOPED_TRACE(code);
        const auto row = std::find_if(rows.begin(), rows.end(), [code](const TempFamily::Row& r) {
            return r.code == q(code);
        });
        EXPECT_EQ(surnameOf(graph.byCode(q(code))), row->surname);
    }
    // The first holder in file order answers for a shared code.
    EXPECT_EQ(surnameOf(graph.byCode(q("Ａ01"))), q("wide first"));
    // Prefixes and longer forms of existing codes find nothing: lookups match the whole code.
    for (const char* absent : {"Ａ0", "Ａ011", "𠮷", "ｲ", "A01い"}) {
        EXPECT_FALSE(graph.byCode(q(absent)).has_value()) << absent;
    }

    // Code point order, equal codes in file order: sorted here by the code points themselves.
    std::vector<std::pair<QList<uint>, int>> expected;
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        expected.push_back({rows[static_cast<size_t>(r)].code.toUcs4(), r});
    }
    std::sort(expected.begin(), expected.end());
    QStringList expectedOrder;
    for (const auto& entry : expected) {
        expectedOrder.append(rows[static_cast<size_t>(entry.second)].surname);
    }
    QStringList order;
    // The persons come back in code order, duplicates included, so the list must match the
    // expected surnames one for one.
    for (const PersonId person : graph.personsInCodeOrder()) {
        order.append(surnameOf(person));
    }
    EXPECT_EQ(order, expectedOrder);

    // A link names a row by any code, and a dangling one is reported with its text.
    const PersonId top = *graph.byCode(q("A01"));
    // The dangling slot-2 link gives no couple, only the problem below.
    ASSERT_EQ(graph.couples(top).size(), 1U);
    EXPECT_EQ(graph.couples(top)[0].spouse, *graph.byCode(q("𠮷01")));
    std::multiset<ProblemLine> found;
    for (const FamilyGraph::Problem& problem : graph.problems()) {
        found.insert({problem.kind, surnameOf(problem.person), problem.code, problem.slot});
    }
    const std::vector<ProblemLine> problems = {
        {ProblemKind::DanglingLink, q("top"), q("Ｂ"), 2},
        {ProblemKind::MalformedCode, q("wide first"), q("Ａ01"), 0},
        {ProblemKind::MalformedCode, q("surrogate"), q("𠮷01"), 0},
        {ProblemKind::MalformedCode, q("wide second"), q("Ａ01"), 0},
        {ProblemKind::MalformedCode, q("kana after"), q("A01あ"), 0},
        {ProblemKind::MalformedCode, q("two bytes"), q("Ãa"), 0},
        {ProblemKind::MalformedCode, q("half-width kana"), q("ｱ"), 0},
        {ProblemKind::MalformedCode, q("lower case"), q("a01"), 0},
        {ProblemKind::MalformedCode, q("odd"), q("A010"), 0},
    };
    EXPECT_EQ(found, std::multiset<ProblemLine>(problems.begin(), problems.end()));
    // A code that starts with a full-width letter is no family key.
    EXPECT_FALSE(graph.familyByKey(q("Ａ01")).has_value());
}

// The principal links "BA01_010102", so she is the spouse, and "BA01_010101" is only a member
// although it ends in "010101". The row starting with K links to the brother. It is a spouse of
// family BA01 yet has no parent. The children of "BA01_0101" come in code order, brother before
// wife. A01, a main-lineage person, has no family of his own.
TEST(FamilyGraph, TheSpouseIsWhomThePrincipalsLinkNamesWhereverAReorderPutHer) {
    TempFamily family;
    const QString path = family.writeRows(
        q("MOVED.mdb"), {{q("A01"), q("top"), q("-"), {{q("BA01_010102"), q("花子")}}},
                         {q("BA01_01"), q("grand")},
                         {q("BA01_0101"), q("parents")},
                         {q("BA01_010101"), q("brother")},
                         {q("BA01_010102"), q("wife"), q("花子"), {{q("A01"), q("-")}}},
                         {q("KBA01_010101"), q("brother's wife"), {}, {{q("BA01_010101"), {}}}}});
    FamilyFile file = FamilyFile::open(path);
    const Records records(file);
    const FamilyGraph graph = FamilyGraph::build(records);
    const PersonId wife = *graph.byCode(q("BA01_010102"));
    const PersonId brother = *graph.byCode(q("BA01_010101"));
    const PersonId sisterInLaw = *graph.byCode(q("KBA01_010101"));
    EXPECT_EQ(graph.kind(wife), Kind::Spouse);
    EXPECT_EQ(graph.kind(brother), Kind::SpouseFamilyMember);
    EXPECT_EQ(graph.kind(sisterInLaw), Kind::Spouse);
    EXPECT_EQ(graph.familyOf(wife)->spouse, wife);
    EXPECT_EQ(graph.familyOf(sisterInLaw)->key, q("BA01"));
    EXPECT_FALSE(graph.parent(sisterInLaw).has_value());
    EXPECT_EQ(graph.children(*graph.byCode(q("BA01_0101"))),
              (std::vector<PersonId>{brother, wife}));
    EXPECT_FALSE(graph.familyOf(*graph.byCode(q("A01"))).has_value());
}

// The graph must be current for the records it was built from, stale once a row is written through
// them, and current again once it is rebuilt.
TEST(FamilyGraph, IsStaleOnceARowIsWritten) {
    TempFamily family;
    const QString path = family.writeRows(q("STALE.mdb"), soundFamily());
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    const FamilyGraph graph = FamilyGraph::build(records);
    EXPECT_TRUE(graph.isCurrentFor(records));
    // A row is written by opening the table, locating the row by its code, setting the field and
    // calling update, in that order.
    records.openRecords(Records::kTableSource);
    ASSERT_TRUE(records.locateCode(q("BA01_01")));
    records.setField(Column::GivenName, q("太郎"));
    records.update();
    EXPECT_FALSE(graph.isCurrentFor(records));
    EXPECT_TRUE(FamilyGraph::build(records).isCurrentFor(records));
}

} // namespace

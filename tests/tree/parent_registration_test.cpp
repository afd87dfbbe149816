// Registering a parent above the top person, and the codes of new siblings. The codes a grown
// family should hold are worked out here from the parts of each code, not with the grammar
// functions the command uses, and the family's shape is compared person by person (by rowid)
// through the family graph.
#include "family/family_graph.h"
#include "family_generator.h"
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "tree/new_codes.h"
#include "tree/parent_registration.h"
#include "tree/registration.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}
using R = TempFamily::Row;

// A row as the registration table gives it: an empty cell is null.
RowValues personRow(const QString& code, const QString& surname, const QString& given) {
    RowValues row;
    const auto cell = [](const QString& text) { return text.isEmpty() ? QVariant() : text; };
    row[static_cast<size_t>(Column::Code)] = cell(code);
    row[static_cast<size_t>(Column::Surname)] = cell(surname);
    row[static_cast<size_t>(Column::GivenName)] = cell(given);
    return row;
}

// Every row of the file in rowid order, every column with its type.
QStringList fileRows(FamilyFile& file) {
    FamilyFile::Statement select(
        file,
        QStringLiteral("SELECT rowid, %1 FROM \"登録\" ORDER BY rowid").arg(quotedColumnList()));
    QStringList rows;
    while (select.step()) {
        QStringList values{select.column(0).toString()};
        for (int c = 1; c <= kColumnCount; ++c) {
            const QVariant value = select.column(c);
            values.append(value.isNull() ? q("<null>")
                                         : value.typeName() + q(":") + value.toString());
        }
        rows.append(values.join(q("|")));
    }
    return rows;
}

QStringList fileRows(const QString& path) {
    FamilyFile file = FamilyFile::open(path);
    return fileRows(file);
}

// The code one generation further down, from its parts: an optional reorder marker, spouse
// letters, the top code "A01", and whatever follows it.
QString oneGenerationDown(const QString& value) {
    const QString marker = value.startsWith(q("chek")) ? q("chek") : QString();
    const QString code = value.mid(marker.size());
    qsizetype letters = 0;
    while (letters < code.size() && code[letters] >= QLatin1Char('B') &&
           code[letters] <= QLatin1Char('T')) {
        ++letters;
    }
    if (code.mid(letters, 3) != q("A01")) {
        return value;
    }
    return marker + code.left(letters + 3) + q("01") + code.mid(letters + 3);
}

// A person as the family graph places it, by rowids: its parent, its spouses by slot, the
// principal of its spouse's family, and the problems met on it.
struct Place {
    qint64 parent = 0;
    std::vector<std::pair<int, qint64>> couples;
    qint64 principal = 0;
    QStringList problems;
    bool operator==(const Place&) const = default;
};

std::map<qint64, Place> places(const Records& records) {
    const FamilyGraph graph = FamilyGraph::build(records);
    std::map<qint64, Place> all;
    for (const FamilyGraph::PersonId person : graph.personsInCodeOrder()) {
        Place& place = all[person];
        place.parent = graph.parent(person).value_or(0);
        for (const FamilyGraph::Couple& couple : graph.couples(person)) {
            place.couples.emplace_back(couple.slot, couple.spouse);
        }
        if (const auto family = graph.familyOf(person)) {
            place.principal = family->principal.value_or(0);
        }
    }
    for (const FamilyGraph::Problem& problem : graph.problems()) {
        all[problem.person].problems.append(QString::number(static_cast<int>(problem.kind)));
    }
    return all;
}

struct StoredRow {
    QString code;
    QStringList links;
    QStringList otherColumns;
    QString uid;
};

std::map<qint64, StoredRow> storedRows(const Records& records) {
    std::map<qint64, StoredRow> rows;
    records.forEachRow([&rows](const Records::RowView& row) {
        StoredRow& stored = rows[row.rowId()];
        stored.code = row.text(Column::Code).toString();
        stored.uid = row.text(Column::PersonUid).toString();
        for (int c = 0; c < kColumnCount; ++c) {
            const auto column = static_cast<Column>(c);
            const QString text = row.isNull(column) ? q("<null>") : row.text(column).toString();
            if (c >= static_cast<int>(spouseCodeColumn(1)) &&
                c <= static_cast<int>(spouseCodeColumn(lineage::kSpouseSlots))) {
                stored.links.append(text);
            } else if (column != Column::Code) {
                stored.otherColumns.append(text);
            }
        }
    });
    return rows;
}

class GrowingGeneratedFamily : public ::testing::TestWithParam<quint64> {};

TEST_P(GrowingGeneratedFamily, EveryCodeAndLinkMovesDownAndEveryPersonKeepsItsPlace) {
    QTemporaryDir dir;
    const QString path = dir.path() + q("/佐藤.mdb");
    writeRealisticFamily(path, 2500, GetParam());
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    const auto before = storedRows(records);
    const auto placesBefore = places(records);

    RowValues parent = personRow({}, q("佐藤"), q("源左衛門"));
    parent[static_cast<size_t>(Column::Birth)] = q("天保3年");
    parent[static_cast<size_t>(spouseCodeColumn(1))] = q("BA01_010101");
    RowValues wife = personRow(q("BA01_010101"), q("鈴木"), q("とめ"));
    wife[static_cast<size_t>(spouseCodeColumn(1))] = q("A01");
    const CodeChanges changes =
        parent_registration::registerParentAbove(records, q("A01"), parent, {wife});

    const auto after = storedRows(records);
    auto placesAfter = places(records);
    ASSERT_EQ(after.size(), before.size() + 4); // the parent, the spouse and her placeholders
    qint64 oldTop = 0;
    for (const auto& [rowId, row] : before) {
        SCOPED_TRACE(row.code.toStdString());
        const auto found = after.find(rowId);
        ASSERT_NE(found, after.end());
        EXPECT_EQ(found->second.code, oneGenerationDown(row.code));
        EXPECT_EQ(changes.current(row.code), found->second.code);
        QStringList links;
        for (const QString& link : row.links) {
            links.append(link == q("<null>") ? link : oneGenerationDown(link));
        }
        EXPECT_EQ(found->second.links, links);
        // Names, dates, the identifier and the rest are not touched.
        EXPECT_EQ(found->second.otherColumns, row.otherColumns);
        if (row.code == q("A01")) {
            oldTop = rowId;
        }
    }

    // The new rows: the top person and a spouse's family with its two placeholders.
    std::map<QString, qint64> added;
    for (const auto& [rowId, row] : after) {
        if (!before.count(rowId)) {
            added[row.code] = rowId;
        }
    }
    ASSERT_EQ(added.size(), 4U);
    const qint64 newTop = added.at(q("A01"));
    const qint64 spouse = added.at(q("BA01_010101"));
    EXPECT_TRUE(added.count(q("BA01_01")) && added.count(q("BA01_0101")));
    EXPECT_EQ(after.at(newTop).otherColumns.at(1), q("源左衛門"));
    EXPECT_FALSE(after.at(newTop).uid.isEmpty()); // an identifier of its own

    // Every person keeps parent, spouses, family and problems; the old top has a parent now.
    ASSERT_NE(oldTop, 0);
    EXPECT_EQ(placesAfter.at(oldTop).parent, newTop);
    placesAfter.at(oldTop).parent = 0;
    for (const auto& [rowId, place] : placesBefore) {
        EXPECT_EQ(placesAfter.at(rowId), place) << before.at(rowId).code.toStdString();
    }
    EXPECT_EQ(placesAfter.at(spouse).principal, newTop);
    EXPECT_EQ(placesAfter.at(newTop).couples, (std::vector<std::pair<int, qint64>>{{1, spouse}}));
}

INSTANTIATE_TEST_SUITE_P(Seeds, GrowingGeneratedFamily, ::testing::Values(1U, 5U, 23U));

TEST(ParentAbove, CodesStillMarkedByAnInterruptedReorderMoveWithTheirMarker) {
    TempFamily family;
    const QString path = family.writeRows(
        q("marked.mdb"), {R{q("A01"), q("上")}, R{q("chekA0102"), q("二"), q("二")},
                          R{q("A0101"), q("一"), q("一"), {{q("BA0101_010101"), q("花")}}},
                          R{q("chekBA0101_010101"), q("花"), q("花"), {{q("A0101"), q("一")}}}});
    {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        parent_registration::registerParentAbove(records, q("A01"), personRow({}, q("祖"), {}), {});
    }
    const auto rows = TempFamily::rows(path);
    QStringList codes;
    for (const auto& [code, row] : rows) {
        codes.append(code);
    }
    EXPECT_EQ(codes,
              QStringList({"A01", "A0101", "A010101", "chekA010102", "chekBA010101_010101"}));
    EXPECT_EQ(rows.at(q("A010101")).links.front(), q("BA010101_010101:花"));
    EXPECT_EQ(rows.at(q("chekBA010101_010101")).links.front(), q("A010101:一"));
    EXPECT_EQ(rows.at(q("A01")).givenName, q("-")); // a main-lineage name is never empty
}

// A code of `length` characters below the top person.
QString deepCode(int length) {
    QString code = q("A01");
    while (code.size() < length) {
        code += q("01");
    }
    return code;
}

struct Refusal {
    const char* name;
    std::vector<R> rows;
    const char* top;
    std::vector<const char*> spouses;
    const char* says;
};

class RefusedParent : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedParent, NothingIsWrittenAndTheUserIsTold) {
    const Refusal& refusal = GetParam();
    TempFamily family;
    const QString path = family.writeRows(q("refused.mdb"), refusal.rows);
    const QStringList before = fileRows(path);
    {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        std::vector<RowValues> spouses;
        for (const char* code : refusal.spouses) {
            spouses.push_back(personRow(q(code), q("妻"), q("妻")));
        }
        try {
            parent_registration::registerParentAbove(records, q(refusal.top),
                                                     personRow({}, q("祖"), q("父")), spouses);
            ADD_FAILURE() << "not refused";
        } catch (const StoreError& error) {
            EXPECT_TRUE(error.message().contains(q(refusal.says))) << error.message().toStdString();
            EXPECT_TRUE(error.message().endsWith(q("上に親を登録できません。")));
            EXPECT_EQ(error.effect(), StoreError::Effect::NotApplied);
        }
    }
    EXPECT_EQ(fileRows(path), before);
}

const R kTop{q("A01"), q("上")};

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedParent,
    ::testing::Values(
        Refusal{"not_the_top", {kTop, R{q("A0101"), q("一")}}, "A0101", {}, "番号ではありません"},
        Refusal{"a_spouse",
                {kTop, R{q("BA01_010101"), q("花")}},
                "BA01_010101",
                {},
                "番号ではありません"},
        Refusal{"no_such_top", {R{q("A02"), q("上")}}, "A01", {}, "最上位の人ではありません"},
        Refusal{"two_tops", {kTop, R{q("A02"), q("別")}}, "A01", {}, "最上位の人が 2 人"},
        Refusal{"one_digit_top", {R{q("A1"), q("上")}}, "A1", {}, "番号ではありません"},
        Refusal{"code_too_long", {kTop, R{deepCode(255), q("深")}}, "A01", {}, "255 文字を超える"},
        Refusal{"link_too_long",
                {kTop,
                 R{q("A0101"), q("一"), q("一"), {{q("B") + deepCode(249) + q("_0101"), q("花")}}}},
                "A01",
                {},
                "255 文字を超える"},
        Refusal{"spouse_of_someone_else",
                {kTop},
                "A01",
                {"BA0101_010101"},
                "配偶者の番号ではありません"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParentAbove, ACodeThatReachesTheLongestLengthIsAllowed) {
    TempFamily family;
    const QString path = family.writeRows(q("deep.mdb"), {kTop, R{deepCode(253), q("深")}});
    {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        parent_registration::registerParentAbove(records, q("A01"), personRow({}, q("祖"), {}), {});
    }
    EXPECT_TRUE(TempFamily::rows(path).count(deepCode(lineage::kMaxCodeLength)));
}

// New siblings: a new last child of the person's parent, whoever the person is among them.
struct SiblingCase {
    const char* person;
    const char* expected; // empty: none
};

class SiblingCode : public ::testing::TestWithParam<SiblingCase> {
protected:
    static std::vector<R> rows() {
        std::vector<R> all = {
            kTop,
            R{q("A0101"),
              q("一"),
              q("一"),
              {{q("BA0101_010101"), q("花")}, {q("CA0101_010101"), q("桜")}}},
            R{q("BA0101_01"), q("先々代")},
            R{q("BA0101_0101"), q("先代")},
            R{q("BA0101_010101"), q("花"), q("花"), {{q("A0101"), q("一")}}},
            R{q("BA0101_010102"), q("花の兄")},
            R{q("CA0101_010101"), q("桜"), q("桜"), {{q("A0101"), q("一")}}},
            R{q("A0102"), q("二")},
            R{q("A0103"), q("三")},
            // Numbers with a gap: the newcomer still comes last.
            R{q("A010201"), q("二の一")},
            R{q("A010202"), q("二の二")},
            R{q("A010205"), q("二の五")},
        };
        for (int n = 1; n <= lineage::kMaxChildren; ++n) {
            all.push_back(R{*lineage::childCode(q("A0103"), n), q("三の子")});
        }
        return all;
    }
};

TEST_P(SiblingCode, IsANewLastChildOfTheParent) {
    const SiblingCase& c = GetParam();
    TempFamily family;
    const QString path = family.writeRows(q("siblings.mdb"), rows());
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    const auto code = newSiblingCode(q(c.person), records);
    if (*c.expected == '\0') {
        EXPECT_EQ(code, std::nullopt);
        return;
    }
    ASSERT_EQ(code, q(c.expected));
    const QStringList before = fileRows(file);
    registration::registerPersons(records, personRow(*code, q("佐藤"), q("末")), {});

    // The newcomer hangs under the person's parent, after every child there was.
    const FamilyGraph graph = FamilyGraph::build(records);
    const auto person = graph.byCode(q(c.person));
    const auto sibling = graph.byCode(*code);
    ASSERT_TRUE(person && sibling);
    EXPECT_EQ(graph.parent(*sibling), graph.parent(*person));
    EXPECT_EQ(graph.children(*graph.parent(*person)).back(), *sibling);
    // Nothing else was written: the person's spouses and their families are as they were.
    QStringList after = fileRows(file);
    after.removeLast();
    EXPECT_EQ(after, before);
}

TEST_F(SiblingCode, ANewChildOfAnyoneComesLast) {
    TempFamily family;
    const QString path = family.writeRows(q("children.mdb"), rows());
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    EXPECT_EQ(newChildCode(q("A0102"), records), q("A010206")); // not 03 or 04 in the gap
    EXPECT_EQ(newChildCode(q("A010201"), records), q("A01020101"));
    EXPECT_EQ(newChildCode(q("BA0101_0101"), records), q("BA0101_010103"));
    EXPECT_EQ(newChildCode(q("A0103"), records), std::nullopt); // 99 children
}

// The deepest person has no room for a child or a spouse: nothing longer than the longest
// code is offered nor written, and the file stays as it was.
TEST(Registration, NoCodeLongerThanTheLimitIsWritten) {
    TempFamily family;
    const QString deepest = deepCode(lineage::kMaxCodeLength);
    const QString path =
        family.writeRows(q("deepest.mdb"), {kTop, R{deepCode(247), q("浅")}, R{deepest, q("深")}});
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    const QStringList before = fileRows(file);
    EXPECT_EQ(newChildCode(deepest, records), std::nullopt);
    try {
        registration::registerPersons(records, personRow(deepest + q("01"), q("佐藤"), q("子")),
                                      {});
        ADD_FAILURE() << "a code past the limit was registered";
    } catch (const StoreError& error) {
        EXPECT_TRUE(error.message().contains(q("255 文字を超えて")))
            << error.message().toStdString();
    }
    try {
        registration::registerSpouse(records, deepest, 1, personRow({}, q("佐藤"), q("妻")));
        ADD_FAILURE() << "a spouse code past the limit was registered";
    } catch (const StoreError& error) {
        EXPECT_TRUE(error.message().contains(q("255 文字を超えて")))
            << error.message().toStdString();
    }
    // A spouse of a person whose own code leaves room is registered.
    EXPECT_EQ(
        registration::registerSpouse(records, deepCode(247), 1, personRow({}, q("佐藤"), q("妻"))),
        q("B") + deepCode(247) + q("_010101"));
    QStringList after = fileRows(file);
    EXPECT_EQ(after.size(), before.size() + 3); // the spouse and her family's two placeholders
}

INSTANTIATE_TEST_SUITE_P(Cases, SiblingCode,
                         ::testing::Values(SiblingCase{"A0101", "A0104"}, // with two spouses
                                           SiblingCase{"A0102", "A0104"}, // a middle child
                                           SiblingCase{"A0103", "A0104"}, // the last child
                                           SiblingCase{"A010201", "A010206"},
                                           SiblingCase{"A010205", "A010206"},
                                           SiblingCase{"A010301", ""}, // 99 children already
                                           SiblingCase{"A01", ""},     // the top person
                                           SiblingCase{"BA0101_010101", ""},
                                           SiblingCase{"BA0101_010102", ""}));

} // namespace

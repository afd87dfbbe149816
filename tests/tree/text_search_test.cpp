#include "family/family_graph.h"
#include "family/person_search.h"
#include "family/reading_fold.h"
#include "family/romaji.h"
#include "store/change_history.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/text_fold.h"
#include "support/generated_family.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "tree/command_step.h"
#include "tree/open_family.h"
#include "tree/text_search.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

TEST(TextSearch, FindsWhateverWidthKanaOrCaseIsTyped) {
    TempFamily family;
    using P = TempFamily::Person;
    const QString path = family.write(
        q("s.mdb"), {P{q("A0101"), q("ながの"), q("がく")}, P{q("A0102"), q("SMITH"), q("John")},
                     P{q("A0103"), q("佐藤"), q("花子")}, P{{}, q("番号なし"), q("ながの")},
                     P{q("A0104"), q("$田"), q("$a")}});
    {
        FamilyFile file = FamilyFile::open(path);
        file.execute(q("UPDATE \"登録\" SET \"ID\" = rowid"));
        file.execute(q("UPDATE \"登録\" SET \"備考\" = 'ナガノ出身' WHERE \"当事者\" = 'A0103'"));
    }
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    const PersonSearch index = PersonSearch::build(records);
    using Hits = std::vector<std::pair<const char*, const char*>>; // line, code
    const std::vector<std::pair<const char*, Hits>> cases = {
        {"ｶﾞ",
         {{"ながの　がく", "A0101"},
          {"佐藤　花子", "A0103"},
          {"番号なし　ながの", ""}}}, // row 2 matches in two columns: listed once
        {"smi", {{"SMITH　John", "A0102"}}},
        {"花子", {{"佐藤　花子", "A0103"}}}, // the given name
        {"ﾅｶﾞﾉ", {{"ながの　がく", "A0101"}, {"佐藤　花子", "A0103"}, {"番号なし　ながの", ""}}},
        // A "$" of the name stays in the line and has no say in the code.
        {"$A", {{"$田　$a", "A0104"}}},
        {"", {}},
        {"いない人", {}},
    };
    for (const auto& [query, expected] : cases) {
        SCOPED_TRACE(query);
        const text_search::Hits hits = text_search::search(index, records, q(query), 10);
        ASSERT_EQ(hits.total, static_cast<qsizetype>(expected.size()));
        ASSERT_EQ(hits.listed.size(), static_cast<qsizetype>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            const auto at = static_cast<qsizetype>(i);
            EXPECT_EQ(hits.listed[at].line, q(expected[i].first));
            EXPECT_EQ(hits.listed[at].code, q(expected[i].second));
        }
    }
    // Only the first hits are made into lines; the total counts them all.
    const text_search::Hits first = text_search::search(index, records, q("ｶﾞ"), 2);
    EXPECT_EQ(first.total, 3);
    ASSERT_EQ(first.listed.size(), 2);
    EXPECT_EQ(first.listed[1].code, q("A0103"));
}

// A0102 has two wives. In the family of the second the sister was put first, so the wife
// stands at CA0102_010102, named by A0102's 連帯者(2). A0103's only wife sits in slot 1 under
// the letter "C" (her family was opened for slot 2 and moved up). A0104's family DA0104 is
// named by no link of his.
class TextSearchTarget : public ::testing::Test {
protected:
    void SetUp() override {
        path = family.write(q("t.mdb"), {});
        {
            FamilyFile file = FamilyFile::open(path);
            const auto insert = [&](const char* code, const QVariant& link1 = {},
                                    const QVariant& link2 = {}) {
                file.execute(q("INSERT INTO \"登録\" (\"当事者\", \"氏名(姓)\", \"連帯者(1)\", "
                               "\"連帯者(2)\") VALUES (?,?,?,?)"),
                             {q(code), q("姓"), link1, link2});
            };
            insert("A0102", q("BA0102_010101"), q("CA0102_010102"));
            insert("A0103", q("CA0103_010101"));
            insert("A0104");
            for (const char* member : {"BA0102_01", "BA0102_0101", "BA0102_010101", "CA0102_01",
                                       "CA0102_0101", "CA0102_010101", "CA0102_010102",
                                       "KCA0102_010101", "CA0103_010101", "DA0104_010101"}) {
                insert(member);
            }
        }
        file = std::make_unique<FamilyFile>(FamilyFile::open(path));
        records = std::make_unique<Records>(*file);
        records->openRecords(Records::kTableSource);
    }

    const FamilyGraph& graph() {
        if (!graph_ || !graph_->isCurrentFor(*records)) {
            graph_.emplace(FamilyGraph::build(*records));
        }
        return *graph_;
    }

    TempFamily family;
    QString path;
    std::unique_ptr<FamilyFile> file;
    std::unique_ptr<Records> records;
    std::optional<FamilyGraph> graph_;
};

TEST_F(TextSearchTarget, LeavesTheCursorWhereItStood) {
    records->openRecords(Records::kCodeOrderSource);
    records->moveFirst();
    records->moveNext();
    records->moveNext();
    const QString standing = records->text(Column::Code);
    ASSERT_NE(standing, q("A0102")); // the principal the look-up needs
    ASSERT_TRUE(text_search::targetOf(graph(), q("CA0102_010101")).has_value());
    EXPECT_EQ(records->sourceName(), Records::kCodeOrderSource);
    EXPECT_EQ(records->text(Column::Code), standing);
}

TEST_F(TextSearchTarget, TheFamilysSpouseIsTheOneThePrincipalLinks) {
    struct Case {
        const char* found;
        const char* mainPerson;
        const char* familySpouse; // empty: no sub tree
        const char* person;
        int column;
    };
    const Case cases[] = {
        {"A0102", "A0102", "", "", 0},
        {"BA0102_010101", "A0102", "BA0102_010101", "BA0102_010101", 2},
        {"BA0102_01", "A0102", "BA0102_010101", "BA0102_01", 2},
        // the reordered family: the wife at 02, her sister at 01
        {"CA0102_010102", "A0102", "CA0102_010102", "CA0102_010102", 3},
        {"CA0102_010101", "A0102", "CA0102_010102", "CA0102_010101", 3},
        {"CA0102_0101", "A0102", "CA0102_010102", "CA0102_0101", 3},
        // the sister's husband leads to the sister
        {"KCA0102_010101", "A0102", "CA0102_010102", "CA0102_010101", 3},
        // the column is the link's, whatever the letter
        {"CA0103_010101", "A0103", "CA0103_010101", "CA0103_010101", 2},
        // no link names the family, or the principal has no row: the main person alone
        {"DA0104_010101", "A0104", "", "", 0},
        {"EA0199_010101", "A0199", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.found);
        const auto target = text_search::targetOf(graph(), q(c.found));
        ASSERT_TRUE(target.has_value());
        EXPECT_EQ(target->mainPerson, q(c.mainPerson));
        EXPECT_EQ(target->familySpouse, q(c.familySpouse));
        EXPECT_EQ(target->person, q(c.person));
        EXPECT_EQ(target->spouseColumn, c.column);
    }
}

TEST_F(TextSearchTarget, CodesOutsideTheGrammarLeadNowhere) {
    for (const char* code : {"", "X01_0101", "A01_01", "ZA0102_010101", "K", "0102"}) {
        EXPECT_FALSE(text_search::targetOf(graph(), q(code)).has_value()) << code;
    }
}

// The search folds values once, ahead of the queries; it must find exactly what folding every
// value would, and besides, for a query that reads as romaji, the values holding its kana.
// Values and queries mix widths, kana, voiced marks typed apart, combining marks, case,
// compatibility ideographs and characters outside the BMP.
TEST(TextSearch, FindsExactlyWhatFoldingEveryValueFinds) {
    const QStringList values = {
        q("ｶﾞｸ"),  q("カ\u3099ク"), q("か゛く"),       q("ガク"),   q("がく"),     q("ﾊﾟﾊﾟ"),
        q("ﾊﾞｰﾝ"), q("ｳﾞｨ"),        q("ヴィ"),         q("Straße"), q("STRASSE"),  q("e\u0301"),
        q("É"),    q("ǅ"),          q("ﬁle"),          q("ｱｲｳ ｴｵ"), q("𠮷田"),     q("\uF900"),
        q("豈"),   q("한글"),       q("\u1112\u1161"), q("ﾝﾞ"),     q("ｰ"),        q("ー"),
        q("・"),   q("abc１２３"),  q("ＡＢＣ123"),    q("ヵヶ"),   q("ゝゞヽヾ"), q("ヷヸ")};
    TempFamily family;
    std::vector<TempFamily::Row> rows;
    for (qsizetype i = 0; i < values.size(); ++i) {
        rows.push_back({QStringLiteral("A01%1").arg(i + 1, 2, 10, QLatin1Char('0')), values[i]});
    }
    const QString path = family.writeRows(q("fold.mdb"), rows);
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    records.openRecords(Records::kTableSource);
    const PersonSearch index = PersonSearch::build(records);
    QStringList queries = values;
    queries << q("が") << q("ｶ") << q("ﾞ") << q("゛") << q("く") << q("ぱ") << q("ss") << q("Ｅ")
            << q("\u0301") << q("ｲｳ") << q("𠮷") << q("豈") << q("ｈ") << q("1") << q("ゔ");
    // Kana are compared loosely, as readings are (family/reading_fold.h).
    const auto fold = [](const QString& text) {
        return reading_fold::loose(text_fold::fold(text));
    };
    for (const QString& query : queries) {
        SCOPED_TRACE(query.toStdString());
        QStringList expected;
        const QString reading = fold(romaji::toHiragana(query));
        for (const QString& value : values) {
            const QString folded = fold(value);
            // A query of marks only ("ー") folds to nothing and finds nothing.
            if ((!fold(query).isEmpty() && folded.contains(fold(query))) ||
                (!reading.isEmpty() && QString(folded).remove(u'\u3000').contains(reading))) {
                expected.append(value);
            }
        }
        QStringList found;
        for (const text_search::Hit& hit :
             text_search::search(index, records, query, values.size()).listed) {
            ASSERT_TRUE(records.locateCode(hit.code));
            found.append(records.text(Column::Surname));
        }
        EXPECT_EQ(found, expected);
    }
}

// The index reads the searched facts from the file in one query: whatever was written,
// undone or redone after opening, and whichever facts the rows had read by then, the first
// search finds what the file holds and its lines show the readings and births of now.
TEST(TextSearch, FirstSearchAfterEditsFindsWhatTheFileHolds) {
    TempFamily family;
    struct Case {
        const char* name;
        bool readEveryFact; // a walk over the rows read every fact before the edits
        bool undoTheReading;
    };
    const Case cases[] = {{"facts never read", false, false},
                          {"facts read before", true, false},
                          {"the reading undone", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = family.folder() + QString::fromUtf8(c.name) + q(".mdb");
        writeGeneratedFamily(path, 300, 11, false);
        OpenFamily open(path);
        Records& records = open.records();
        QStringList codes;
        records.forEachRow([&](const Records::RowView& row) {
            codes.append(row.text(Column::Code).toString());
            if (c.readEveryFact) {
                (void)row.text(Column::Remarks);
            }
        });
        const auto edit = [&](const QString& code, Column column, const QString& value) {
            runAsStep(records, {q("編集"), code, code}, [&] {
                Records::Transaction transaction(records);
                ASSERT_TRUE(records.locateCode(code));
                records.setField(column, value);
                records.update();
                transaction.commit();
            });
        };
        edit(codes[40], Column::Remarks, q("探し物の備考"));
        edit(codes[41], Column::SurnameReading, q("ぬえまる"));
        edit(codes[41], Column::Birth, q("S45/3/12"));
        if (c.undoTheReading) {
            ASSERT_EQ(open.history().undo().outcome, ChangeHistory::Outcome::Done);
            ASSERT_EQ(open.history().undo().outcome, ChangeHistory::Outcome::Done);
        }
        const PersonSearch index = PersonSearch::build(records);
        const text_search::Hits remark = text_search::search(index, records, q("探し物"), 10);
        ASSERT_EQ(remark.listed.size(), 1);
        EXPECT_EQ(remark.listed[0].code, codes[40]);
        const text_search::Hits reading = text_search::search(index, records, q("nuemaru"), 10);
        if (c.undoTheReading) {
            EXPECT_EQ(reading.total, 0);
            continue;
        }
        ASSERT_EQ(reading.listed.size(), 1);
        EXPECT_EQ(reading.listed[0].code, codes[41]);
        EXPECT_TRUE(reading.listed[0].line.contains(q("（ぬえまる")));
        EXPECT_TRUE(reading.listed[0].line.contains(q("（1970年）")));
        bool bornThen = false;
        for (const PersonSearch::Found& found : index.find(q("S45/3/12"))) {
            bornThen = bornThen || records.row(found.row).text(Column::Code) == codes[41];
        }
        EXPECT_TRUE(bornThen);
    }
}

} // namespace

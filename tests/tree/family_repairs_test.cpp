#include "tree/family_repairs.h"

#include "family/family_graph.h"
#include "store/change_history.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "tree/command_step.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using ProblemKind = FamilyGraph::ProblemKind;

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Every row as the file holds it: rowid and each column's type and value.
QStringList fileRows(Records& records) {
    FamilyFile::Statement select(records.file(), q("SELECT rowid, * FROM \"登録\" ORDER BY rowid"));
    QStringList rows;
    while (select.step()) {
        QStringList values;
        for (int c = 0; c <= kColumnCount; ++c) {
            values.append(QString::number(static_cast<int>(select.columnType(c))) +
                          QLatin1Char(':') + select.column(c).toString());
        }
        rows.append(values.join(QLatin1Char('|')));
    }
    return rows;
}

std::multiset<ProblemKind> problemKinds(const Records& records) {
    std::multiset<ProblemKind> kinds;
    const FamilyGraph graph = FamilyGraph::build(records);
    for (const FamilyGraph::Problem& problem : graph.problems()) {
        kinds.insert(problem.kind);
    }
    return kinds;
}

QString link(Records& records, const char* code, int slot) {
    records.openRecords(Records::kTableSource);
    EXPECT_TRUE(records.locateCode(q(code))) << code;
    return records.text(spouseCodeColumn(slot)) + QLatin1Char('/') +
           records.text(spouseNameColumn(slot));
}

// A family file opened as the window has it, with its history, but without the repair that
// opening makes: the faults stay for the repairs to meet.
class Repairs : public ::testing::Test {
protected:
    void open(const std::vector<TempFamily::Row>& rows) {
        path_ = family_.writeRows(q("REPAIR.mdb"), rows);
        file_ = std::make_unique<FamilyFile>(FamilyFile::open(path_));
        records_ = std::make_unique<Records>(*file_);
        history_ = std::make_unique<ChangeHistory>(*records_);
        before_ = fileRows(*records_);
    }
    void TearDown() override {
        history_.reset();
        records_.reset();
        file_.reset();
    }

    family_repairs::Outcome
    run(const std::function<void(Records&, family_repairs::Outcome&)>& repair) {
        family_repairs::Outcome outcome;
        runAsStep(*records_, {q("修復"), QString(), QString()},
                  [&] { repair(*records_, outcome); });
        return outcome;
    }
    // One undo gives back every row as it was, and nothing is left to undo.
    void expectOneUndoStep() {
        ASSERT_TRUE(history_->canUndo());
        EXPECT_EQ(history_->undo().outcome, ChangeHistory::Outcome::Done);
        EXPECT_EQ(fileRows(*records_), before_);
        EXPECT_FALSE(history_->canUndo());
    }

    Records& records() { return *records_; }

    TempFamily family_;
    QString path_;
    std::unique_ptr<FamilyFile> file_;
    std::unique_ptr<Records> records_;
    std::unique_ptr<ChangeHistory> history_;
    QStringList before_;
};

TEST_F(Repairs, MarkersAreStrippedFromEveryCodeAndLink) {
    // A reorder of A01's children stopped after marking both; the wife of the second links
    // to his marked code.
    open({{q("A01"), q("top")},
          {q("chekA0101"), q("first")},
          {q("chekA0102"), q("second"), q("次郎"), {{q("chekBA0102_010101"), q("花")}}},
          {q("chekBA0102_01"), q("先々代")},
          {q("chekBA0102_0101"), q("先代")},
          {q("chekBA0102_010101"), q("wife"), q("花"), {{q("chekA0102"), q("次郎")}}}});
    const family_repairs::Outcome outcome = run(family_repairs::stripReorderMarkers);
    EXPECT_EQ(outcome.mended, 5);
    EXPECT_TRUE(outcome.refused.isEmpty());
    EXPECT_EQ(problemKinds(records()), std::multiset<ProblemKind>{});
    EXPECT_EQ(link(records(), "BA0102_010101", 1), q("A0102/次郎"));
    expectOneUndoStep();
}

TEST_F(Repairs, MarkersThatWouldCollideAreLeftEverywhere) {
    // Stripping chekA0101 would give two persons A0101; stripping only chekA0102 could put
    // a person into another's place. Nothing changes.
    open({{q("A01"), q("top")},
          {q("A0101"), q("renumbered")},
          {q("chekA0101"), q("first")},
          {q("chekA0102"), q("second")}});
    const family_repairs::Outcome outcome = run(family_repairs::stripReorderMarkers);
    EXPECT_EQ(outcome.mended, 0);
    ASSERT_EQ(outcome.refused.size(), 1);
    EXPECT_TRUE(outcome.refused.first().contains(q("[chekA0101]")));
    EXPECT_EQ(fileRows(records()), before_);
    EXPECT_FALSE(history_->canUndo());
}

TEST_F(Repairs, MissingPlaceholdersAreAddedUnlessAMarkWouldTakeTheirCode) {
    open({{q("A01"), q("top"), q("一"), {{q("BA01_010101"), q("花")}, {q("CA01_010101"), q("月")}}},
          {q("BA01_0101"), q("先代")},
          {q("BA01_010101"), q("wife"), q("花"), {{q("A01"), q("一")}}},
          {q("CA01_010101"), q("second"), q("月"), {{q("A01"), q("一")}}},
          {q("chekCA01_01"), q("marked")}});
    const family_repairs::Outcome outcome = run(family_repairs::restorePlaceholders);
    EXPECT_EQ(outcome.mended, 1);
    ASSERT_EQ(outcome.refused.size(), 1);
    EXPECT_TRUE(outcome.refused.first().contains(q("[CA01_01]")));
    records().openRecords(Records::kTableSource);
    ASSERT_TRUE(records().locateCode(q("BA01_01")));
    EXPECT_EQ(records().text(Column::Surname), q("先々代"));
    EXPECT_FALSE(records().locateCode(q("CA01_01")));
    EXPECT_FALSE(records().locateCode(q("CA01_0101")));
    const std::multiset<ProblemKind> left = problemKinds(records());
    EXPECT_EQ(left.count(ProblemKind::MissingPlaceholder), 2U); // CA01's, both
    expectOneUndoStep();
}

TEST_F(Repairs, OneWayLinksGetTheirReturnInTheSlotTheCodeCallsFor) {
    open({{q("A01"),
           q("top"),
           q("一"),
           {{q("BA01_010101"), q("花")}, {}, {q("ZZ"), q("?")}, {}, {q("A0101"), q("息子")}}},
          {q("BA01_01"), q("先々代")},
          {q("BA01_0101"), q("先代")},
          // His link has no return here: her first slot gets it.
          {q("BA01_010101"), q("wife"), q("花")},
          {q("CA01_01"), q("先々代")},
          {q("CA01_0101"), q("先代")},
          // Hers has none in his second slot, the slot of "C".
          {q("CA01_010101"), q("second"), q("月"), {{q("A01"), q("一")}}},
          {q("DA01_01"), q("先々代")},
          {q("DA01_0101"), q("先代")},
          // His third slot, the slot of "D", names somebody else.
          {q("DA01_010101"), q("third"), q("星"), {{q("A01"), q("一")}}},
          // A sister's husband, "K" + her code, whom she does not name.
          {q("KBA01_010102"), q("brother-in-law"), q("義"), {{q("BA01_010102"), q("妹")}}},
          {q("BA01_010102"), q("sister"), q("妹")},
          // Father and son say nothing of a marriage.
          {q("A0101"), q("son"), q("息子")}});
    const family_repairs::Outcome outcome = run(family_repairs::completeSpouseLinks);
    EXPECT_EQ(outcome.mended, 3);
    EXPECT_EQ(link(records(), "BA01_010101", 1), q("A01/一"));
    EXPECT_EQ(link(records(), "A01", 2), q("CA01_010101/月"));
    EXPECT_EQ(link(records(), "BA01_010102", 1), q("KBA01_010102/義"));
    EXPECT_EQ(link(records(), "A01", 3), q("ZZ/?"));
    ASSERT_EQ(outcome.refused.size(), 2) << outcome.refused.join(u'\n').toStdString();
    EXPECT_TRUE(outcome.refused.filter(q("[ZZ]")).size() == 1);
    EXPECT_TRUE(outcome.refused.filter(q("[A0101]")).size() == 1);
    expectOneUndoStep();
}

TEST_F(Repairs, TwoLinksClaimingOneSlotGiveItToTheFirst) {
    // Two rows of one spouse's family both link to her husband; his first slot can name only
    // one of them.
    open({{q("A01"), q("top"), q("一")},
          {q("BA01_01"), q("先々代")},
          {q("BA01_0101"), q("先代")},
          {q("BA01_010101"), q("wife"), q("花"), {{q("A01"), q("一")}}},
          {q("BA01_010102"), q("sister"), q("妹"), {{q("A01"), q("一")}}}});
    const family_repairs::Outcome outcome = run(family_repairs::completeSpouseLinks);
    EXPECT_EQ(outcome.mended, 1);
    EXPECT_EQ(link(records(), "A01", 1), q("BA01_010101/花"));
    ASSERT_EQ(outcome.refused.size(), 1);
    EXPECT_TRUE(outcome.refused.first().contains(q("[BA01_010101]")));
    expectOneUndoStep();
}

} // namespace

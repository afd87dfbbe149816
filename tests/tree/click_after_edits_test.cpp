// A click reads the facts and the 戸籍 listings of everyone it shows at once and keeps what it
// read; whatever was written, undone or redone since, the next click shows what the file
// holds, and tells the views only about the cells that now show something else.
#include "records/koseki.h"
#include "store/change_history.h"
#include "store/records.h"
#include "support/temp_family.h"
#include "tree/app_state.h"
#include "tree/command_step.h"
#include "tree/family_trees.h"
#include "tree/grid_rows.h"
#include "tree/open_family.h"
#include "tree/selection.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Turns a UTF-8 literal into a QString, so the Japanese names, remarks and codes written in the
// source reach Qt unchanged.
QString q(const char* text) {
    return QString::fromUtf8(text);
}
using R = TempFamily::Row;
using Cell = QPair<int, int>;

// The principal's row lists both wives, first wife then second. Each wife's row links back only to
// him, so the click on him shows him and both wives' columns.
const QString kPrincipal = q("A0101");
const QString kFirstWife = q("BA0101_010101");
const QString kSecondWife = q("CA0101_010101");

// What the click on the principal must show in his column and his second wife's.
struct Shown {
    // Each of the four fields is the value a click must leave in that cell. The document counts
    // are read from the given-name tooltip through documents().
    QString principalRemarks;
    QString wifeRemarks;
    int principalDocuments = 0;
    int wifeDocuments = 0;
};

// One change to the file, what the following click must show, and the exact set of (row, column)
// detail cells it must report as changed.
struct Step {
    const char* name;
    std::function<void()> act;
    Shown shown;
    QSet<Cell> told; // the cells a click right before and right after tells about
};

// The parameter says whether the principal is clicked before each change, so that the change
// commits after a click has already read and kept its data. Only then is there a baseline against
// which the told cells can be checked.
class ClickAfterEdits : public ::testing::TestWithParam<bool> {
protected:
    // Writes five rows, opens the file, then points the trees and the selection at the same
    // Records before any click. The principal holds two spouse links.
    void SetUp() override {
        path = family.writeRows(q("佐藤.mdb"),
                                {R{q("A01"), q("佐藤"), q("太郎")},
                                 R{kPrincipal,
                                   q("佐藤"),
                                   q("一郎"),
                                   {{kFirstWife, q("花子")}, {kSecondWife, q("秋子")}}},
                                 R{kFirstWife, q("佐藤"), q("花子"), {{kPrincipal, q("一郎")}}},
                                 R{kSecondWife, q("佐藤"), q("秋子"), {{kPrincipal, q("一郎")}}},
                                 R{q("A0102"), q("佐藤"), q("二郎")}});
        open = std::make_unique<OpenFamily>(path);
        trees.setRecords(&records());
        trees.setUpDetailsTables();
        trees.buildMainTree();
        selection.setRecords(&records());
        state.lastTreeButton = 1;
        // Each cell in a dataChanged range is logged separately as a 1-based (row, column) pair,
        // the form the test uses for table.text and toolTip. A wide range therefore shows up as
        // many cells and fails the size check.
        QObject::connect(&trees.details(0), &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             for (int row = from.row(); row <= to.row(); ++row) {
                                 for (int column = from.column(); column <= to.column(); ++column) {
                                     told.append({row + 1, column + 1});
                                 }
                             }
                         });
    }
    Records& records() { return open->records(); }
    // Dereferences the found row without a check, so the code must exist in the file.
    QString uidOf(const QString& code) {
        return records().rowWithCode(code)->text(Column::PersonUid).toString();
    }
    // Runs the edit as one history step so that a later undo takes back exactly this remark. If
    // the code is not found, the assertion leaves the lambda before the commit.
    void editRemarks(const QString& code, const QString& remarks) {
        runAsStep(records(), {q("編集"), code, code}, [&] {
            Records::Transaction transaction(records());
            ASSERT_TRUE(records().locateCode(code));
            records().setField(Column::Remarks, remarks);
            records().update();
            transaction.commit();
        });
    }
    // The document lists only the principal and the second wife, by uid. That is why each of them
    // shows one document after the save while the first wife's column stays empty.
    void saveRegister() {
        koseki::Document document;
        document.domicile = q("東京都千代田区一番町一番地");
        document.head = q("佐藤一郎");
        document.entries = {{{}, uidOf(kPrincipal), q("一郎"), q("昭和20年1月2日出生")},
                            {{}, uidOf(kSecondWife), q("秋子"), q("昭和50年婚姻")}};
        runAsStep(records(), {q("戸籍の入力"), {}, {}},
                  [&] { return koseki::save(records(), document); });
    }
    // Requires the history to report Done, so an undo or redo with nothing left to take fails the
    // test at this step.
    void undo() { ASSERT_EQ(open->history().undo().outcome, ChangeHistory::Outcome::Done); }
    void redo() { ASSERT_EQ(open->history().redo().outcome, ChangeHistory::Outcome::Done); }
    // The click must end in Selected, otherwise the expectations after it would check a stale
    // table.
    void click(const QString& code) {
        ASSERT_EQ(selection.nodeClicked(kMainTree, code), Selection::ClickOutcome::Selected);
    }
    // Takes the text before the first 通, then the part after ": ", and parses it as a number. For
    // a tooltip starting "x: 2通" this gives "x: 2", then "2", then 2. An empty tooltip counts as
    // 0, and text that is not a number also yields 0 through toInt.
    static int documents(const QString& tip) {
        return tip.isEmpty() ? 0 : tip.section(q("通"), 0, 0).section(q(": "), 1).trimmed().toInt();
    }

    TempFamily family;
    QString path;
    std::unique_ptr<OpenFamily> open;
    AppState state;
    KinshipCache kinship;
    // Members are constructed in declaration order, so state and kinship exist before trees and
    // selection take references to them.
    FamilyTrees trees{state, kinship};
    Selection selection{state, trees};
    // A list rather than a set, so a cell reported twice is caught by the size comparison after
    // the set comparison.
    QList<Cell> told;
};

// The steps share one file and build on each other. The three edits are undone in reverse (remark,
// register, remark), then the first two are redone in their original order, so each expected value
// depends on the steps before it.
TEST_P(ClickAfterEdits, ShowsWhatTheFileHoldsAndTellsOnlyTheCellsThatChanged) {
    const bool clickedBefore = GetParam();
    const PersonGridModel& table = trees.details(0);
    const int wife = grid_row::spouseColumn(2);
    const Cell principalName{grid_row::kGivenName, 1};
    const Cell wifeName{grid_row::kGivenName, wife};
    const Cell wifeRemarks{grid_row::kRemarks, wife};
    // Each told set holds only cells whose shown content differs between the click before and the
    // click after. A remark touches only its own remarks cell, while the register changes both
    // given-name tooltips.
    const Step steps[] = {
        {"a remark written for the second wife",
         [&] { editRemarks(kSecondWife, q("再婚")); },
         {{}, q("再婚"), 0, 0},
         {wifeRemarks}},
        {"a 戸籍 listing him and her",
         [&] { saveRegister(); },
         {{}, q("再婚"), 1, 1},
         {principalName, wifeName}},
        {"a remark of his own",
         [&] { editRemarks(kPrincipal, q("長男")); },
         {q("長男"), q("再婚"), 1, 1},
         {{grid_row::kRemarks, 1}}},
        {"his remark undone", [&] { undo(); }, {{}, q("再婚"), 1, 1}, {{grid_row::kRemarks, 1}}},
        {"the 戸籍 undone", [&] { undo(); }, {{}, q("再婚"), 0, 0}, {principalName, wifeName}},
        {"her remark undone", [&] { undo(); }, {{}, {}, 0, 0}, {wifeRemarks}},
        {"her remark redone", [&] { redo(); }, {{}, q("再婚"), 0, 0}, {wifeRemarks}},
        {"the 戸籍 redone", [&] { redo(); }, {{}, q("再婚"), 1, 1}, {principalName, wifeName}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (clickedBefore) {
            // Each change then commits after a click's reads: none of them may hold the file.
            click(kPrincipal);
        }
        step.act();
        // Cleared after the change so that only what the click itself reports is counted, not
        // anything the change may have emitted.
        told.clear();
        click(kPrincipal);
        EXPECT_EQ(table.text(grid_row::kRemarks, 1), step.shown.principalRemarks);
        EXPECT_EQ(table.text(grid_row::kRemarks, wife), step.shown.wifeRemarks);
        EXPECT_EQ(documents(table.toolTip(grid_row::kGivenName, 1)), step.shown.principalDocuments);
        EXPECT_EQ(documents(table.toolTip(grid_row::kGivenName, wife)), step.shown.wifeDocuments);
        // The first wife's column never gets a document, because the register lists only the
        // principal and the second wife.
        EXPECT_TRUE(table.toolTip(grid_row::kGivenName, grid_row::spouseColumn(1)).isEmpty());
        if (step.shown.wifeDocuments > 0) {
            // The wife's entry text must appear in her tooltip and not in his, so entries are not
            // mixed between columns.
            EXPECT_TRUE(table.toolTip(grid_row::kGivenName, wife).contains(q("昭和50年婚姻")));
            EXPECT_FALSE(table.toolTip(grid_row::kGivenName, 1).contains(q("昭和50年婚姻")));
        }
        // Without an earlier click there is no baseline, and the first click fills every cell, so
        // the told cells are compared only in the clicked-before case.
        if (clickedBefore) {
            EXPECT_EQ(QSet<Cell>(told.begin(), told.end()), step.told);
            EXPECT_EQ(told.size(), step.told.size());
        }
    }
}

// Names each instance after its parameter, so a failure shows which order of click and change
// broke.
INSTANTIATE_TEST_SUITE_P(ClickedOrNot, ClickAfterEdits, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ClickedBeforeEachChange" : "FirstClickAfterIt";
                         });

} // namespace

// Deciding a conflict the merge kept: one undoable step, logged as a batch the other copy can
// take; a decision that cannot be written here is refused with the family unchanged.
#include "store/change_history.h"
#include "store/change_log_tables.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/temp_family.h"
#include "sync/change_file.h"
#include "sync/change_log.h"
#include "sync/conflict_resolution.h"
#include "sync/merge.h"
#include "tree/command_step.h"
#include "tree/deletion.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Each call to conflictOn builds a fresh pair of files, so one test can loop over several cases;
// copyB is the copy that receives A's changes and so holds the conflict.
class Decisions : public ::testing::Test {
protected:
    // Two copies of 太郎 with his sons 一郎 and 次郎; A writes `onA`, B `onB`, and A's
    // changes are carried to B.
    void conflictOn(const std::function<void(Records&)>& onA,
                    const std::function<void(Records&)>& onB) {
        // The previous pair is closed before its replacement is opened.
        copyA.reset();
        copyB.reset();
        // made numbers the files: the first call writes a1.mdb and b1.mdb, the second a2.mdb and
        // b2.mdb, so no earlier file is overwritten.
        ++made;
        const QString a = family.writeRows(QStringLiteral("a%1.mdb").arg(made),
                                           {{q("A01"), q("佐藤"), q("太郎")},
                                            {q("A0101"), q("佐藤"), q("一郎")},
                                            {q("A0102"), q("佐藤"), q("次郎")}});
        const QString b = family.folder() + QStringLiteral("b%1.mdb").arg(made);
        // Opened once before the copy, so that both files carry the same 識別子 for every person.
        OpenFamily(a).records();
        ASSERT_TRUE(QFile::copy(a, b));
        copyA = std::make_unique<OpenFamily>(a);
        copyB = std::make_unique<OpenFamily>(b);
        // B is a byte copy of A, so this id is B's family id too; it is passed both when the text
        // is written and when it is read back.
        const QString id = change_log_tables::familyId(copyA->records().file());
        // Both copies are edited before anything is carried, so each diverges from the same base.
        run(*copyA, onA);
        run(*copyB, onB);
        // Asking for batches after 0 with no filter takes A's whole log, which then goes through
        // the file text and is read back, as a real change file would.
        const QByteArray text =
            change_file::text(id, change_file::batchesAfter(copyA->records().file(), 0, nullptr));
        merge::apply(copyB->records(), *copyB->changeLog(), change_file::read(text, id));
    }
    static void run(OpenFamily& copy, const std::function<void(Records&)>& command) {
        runAsStep(copy.records(), StepName{q("編集"), {}, {}}, [&] { command(copy.records()); });
    }
    // Three outcomes are kept apart: "<absent>" when B has no row with the code, "<null>" for a
    // null column, otherwise the stored text, which may be empty.
    QString storedB(const char* code, Column column) {
        const std::optional<Records::RowView> row = copyB->records().rowWithCode(q(code));
        if (!row) {
            return q("<absent>");
        }
        return row->isNull(column) ? q("<null>") : row->text(column).toString();
    }
    // B's batches, each "command: column before→after" for its changes.
    QStringList logB() {
        // One line is added per change, not per batch, so the size of this list grows by one for a
        // batch with a single change and not at all for a batch with none.
        QStringList lines;
        for (const family_sync::Batch& batch :
             change_file::batchesAfter(copyB->records().file(), 0, nullptr)) {
            for (const family_sync::Change& change : batch.changes) {
                // For example, a batch of command 食い違いの解決 setting 備考 from 農家 to 大工 gives "食い違いの解決:
                // 備考 農家→大工"; a missing before or after value prints as null.
                lines.append(QStringLiteral("%1: %2 %3→%4")
                                 .arg(batch.command, change.column,
                                      change.before.value_or(q("null")),
                                      change.after.value_or(q("null"))));
            }
        }
        return lines;
    }

    TempFamily family;
    int made = 0;
    std::unique_ptr<OpenFamily> copyA;
    std::unique_ptr<OpenFamily> copyB;
};

void remark(Records& records, const char* code, const char* text) {
    saveEdits(records, {PersonEdit{q(code), {{Column::Remarks, q(text)}}}});
}

TEST_F(Decisions, EachChoiceIsOneUndoableStepAndOneBatch) {
    struct Case {
        const char* name;
        std::optional<QString> value;
        QString stored;       // 次郎's 備考 after the decision
        QString loggedChange; // the last batch of B's log
    };
    // Keeping 農家 leaves B's value as it was, yet a batch is still logged: its change goes 大工→農家,
    // and its command text also names the person and the column.
    const std::vector<Case> cases = {
        {"keep this copy's value", q("農家"), q("農家"),
         q("食い違いの解決 佐藤 次郎 [A0102] 備考: 備考 大工→農家")},
        {"take the other copy's value", q("大工"), q("大工"), q("食い違いの解決: 備考 農家→大工")},
        {"a value of one's own", q("大工と農家"), q("大工と農家"),
         q("食い違いの解決: 備考 農家→大工と農家")},
        {"no value at all", std::nullopt, q("<null>"), q("食い違いの解決: 備考 農家→null")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A writes 大工 and B writes 農家 on the same person's 備考, which gives exactly one open
        // conflict on B.
        conflictOn([](Records& r) { remark(r, "A0102", "大工"); },
                   [](Records& r) { remark(r, "A0102", "農家"); });
        Records& records = copyB->records();
        std::vector<conflict_resolution::OpenConflict> open =
            conflict_resolution::openConflicts(records);
        ASSERT_EQ(open.size(), 1U);
        // present is true because 次郎 still has a row on B, so his value can be taken or typed.
        EXPECT_TRUE(open[0].present);
        EXPECT_EQ(open[0].current, q("農家"));
        EXPECT_EQ(conflict_resolution::codesWithOpenConflicts(records), QSet<QString>{q("A0102")});
        EXPECT_TRUE(conflict_resolution::canTake(records, open[0], open[0].conflict.theirs));
        EXPECT_TRUE(conflict_resolution::canType(open[0]));
        const int batchesBefore = logB().size();

        // The decision runs inside its own step, so a single undo takes all of it back.
        runAsStep(records, StepName{q("食い違いの解決"), q("A0102"), q("A0102")},
                  [&] { conflict_resolution::resolve(records, open[0].number, c.value); });
        EXPECT_EQ(storedB("A0102", Column::Remarks), c.stored);
        EXPECT_TRUE(conflict_resolution::openConflicts(records).empty());
        EXPECT_TRUE(conflict_resolution::codesWithOpenConflicts(records).isEmpty());
        const QStringList log = logB();
        // Exactly one more change line, the decision's own change.
        ASSERT_EQ(log.size(), batchesBefore + 1);
        EXPECT_EQ(log.last(), c.loggedChange);

        // Undone, the value is back and the conflict open again.
        ASSERT_EQ(copyB->history().undo().outcome, ChangeHistory::Outcome::Done);
        EXPECT_EQ(storedB("A0102", Column::Remarks), q("農家"));
        ASSERT_EQ(conflict_resolution::openConflicts(records).size(), 1U);
        // Deciding it twice is refused, the family unchanged.
        ASSERT_EQ(copyB->history().redo().outcome, ChangeHistory::Outcome::Done);
        EXPECT_EQ(storedB("A0102", Column::Remarks), c.stored);
        // After the redo the conflict number is no longer open, so deciding it again throws
        // StoreError and leaves the value untouched.
        EXPECT_THROW(conflict_resolution::resolve(records, open[0].number, c.value), StoreError);
        EXPECT_EQ(storedB("A0102", Column::Remarks), c.stored);
    }
}

TEST_F(Decisions, APersonDeletedHereCanOnlyStayDeleted) {
    conflictOn([](Records& r) { remark(r, "A0102", "大工"); },
               [](Records& r) { deletion::deleteSubtree(r, q("A0102")); });
    Records& records = copyB->records();
    std::vector<conflict_resolution::OpenConflict> open =
        conflict_resolution::openConflicts(records);
    ASSERT_EQ(open.size(), 1U);
    EXPECT_FALSE(open[0].present);
    // The person text still names 次郎 although B has no row for him any more.
    EXPECT_TRUE(conflict_resolution::personText(records, open[0].conflict.person)
                    .startsWith(q("佐藤 次郎（")));
    // No code is listed, since B has no row with 次郎's code to mark.
    EXPECT_TRUE(conflict_resolution::codesWithOpenConflicts(records).isEmpty());
    EXPECT_FALSE(conflict_resolution::canTake(records, open[0], open[0].conflict.theirs));
    EXPECT_FALSE(conflict_resolution::canType(open[0]));
    const int batchesBefore = logB().size();
    // Taking A's value would write a person that is deleted here, so it is refused and the
    // conflict stays open.
    EXPECT_THROW(conflict_resolution::resolve(records, open[0].number, open[0].conflict.theirs),
                 StoreError);
    EXPECT_EQ(conflict_resolution::openConflicts(records).size(), 1U);

    // Staying deleted writes no person and sends nothing.
    runAsStep(records, StepName{q("食い違いの解決"), {}, {}},
              [&] { conflict_resolution::resolve(records, open[0].number, open[0].current); });
    EXPECT_TRUE(conflict_resolution::openConflicts(records).empty());
    // Resolving with the current value, the deleted state, closes the conflict without bringing
    // back a row.
    EXPECT_EQ(storedB("A0102", Column::GivenName), q("<absent>"));
    // Nothing is logged, so nothing is sent to the other copy.
    EXPECT_EQ(logB().size(), batchesBefore);
}

} // namespace

// Two copies of one family, edited apart and brought together by a change file: what both
// did is kept, conflicts exactly where both changed one thing differently.
#include "store/change_log_tables.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "sync/change_file.h"
#include "sync/change_log.h"
#include "sync/merge.h"
#include "tree/command_step.h"
#include "tree/deletion.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"
#include "tree/registration.h"
#include "tree/sibling_reorder.h"

#include <QFile>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// 太郎 and his sons 一郎 (married to 花子, with a son 孫) and 次郎.
QString writeFamily(TempFamily& family, const QString& name) {
    // The spouse link is written on both sides: 一郎's row names BA0101_010101 and 花子's row names
    // A0101; the two BA0101_ rows named "-" belong to 花子's side.
    return family.writeRows(
        name, {{q("A01"), q("佐藤"), q("太郎")},
               {q("A0101"), q("佐藤"), q("一郎"), {{q("BA0101_010101"), q("花子")}}},
               {q("A0102"), q("佐藤"), q("次郎")},
               {q("A010101"), q("佐藤"), q("孫")},
               {q("BA0101_01"), q("-"), q("-")},
               {q("BA0101_0101"), q("-"), q("-")},
               {q("BA0101_010101"), q("鈴木"), q("花子"), {{q("A0101"), q("一郎")}}}});
}

// Every person of the family by given name (then code), each with his code and links.
QStringList persons(Records& records) {
    QStringList out;
    // Rows come in the order forEachRowInCodeOrder gives, as the expected lists show: A01, A0101,
    // A010101, A0102, then the B-prefixed rows.
    records.forEachRowInCodeOrder([&](const Records::RowView& row) {
        // Each line reads given|code|remarks|address|spouse1|spouse2, for example
        // "一郎|A0101|||BA0101_010101|".
        QStringList line{row.text(Column::GivenName).toString(), row.text(Column::Code).toString(),
                         row.text(Column::Remarks).toString(),
                         row.text(Column::Address).toString()};
        // Only spouse slots 1 and 2 are shown.
        for (int slot = 1; slot <= 2; ++slot) {
            line.append(row.text(spouseCodeColumn(slot)).toString());
        }
        out.append(line.join(u'|'));
    });
    return out;
}

// Only code, surname 佐藤 and given name are set; the spouse cases pass an empty code, and the code
// is then assigned by registration, as BA0102_010101 in the expected rows.
RowValues person(const QString& code, const char* given) {
    RowValues row;
    row[static_cast<size_t>(Column::Code)] = code;
    row[static_cast<size_t>(Column::Surname)] = q("佐藤");
    row[static_cast<size_t>(Column::GivenName)] = q(given);
    return row;
}

class Copies : public ::testing::Test {
protected:
    // Tests that do not loop over cases use the pair made here; the looping test calls makeCopies
    // again for each case.
    void SetUp() override { makeCopies(); }
    // Two copies of the family, new ones for each call.
    void makeCopies() {
        copyA.reset();
        copyB.reset();
        ++made;
        const QString a = writeFamily(family, QStringLiteral("a%1.mdb").arg(made));
        const QString b = family.folder() + QStringLiteral("b%1.mdb").arg(made);
        // Opened once, so that both copies have every person's 識別子 from the same opening.
        OpenFamily(a).records();
        ASSERT_TRUE(QFile::copy(a, b));
        copyA = std::make_unique<OpenFamily>(a);
        copyB = std::make_unique<OpenFamily>(b);
        // The family id is kept here because carry needs it both to write the text and to read it
        // back.
        familyId = change_log_tables::familyId(copyA->records().file());
    }
    static void run(OpenFamily& copy, const std::function<void(Records&)>& command) {
        runAsStep(copy.records(), StepName{q("編集"), {}, {}}, [&] { command(copy.records()); });
    }
    // Writes A's whole log as a change file and applies it to B.
    merge::Outcome carry() {
        // Reading from batch 0 resends every batch A has ever logged, so a second carry hands B
        // batches it has already received; batchesApplied then shows whether B recognised them.
        const std::vector<family_sync::Batch> batches =
            change_file::batchesAfter(copyA->records().file(), 0, nullptr);
        const QByteArray text = change_file::text(familyId, batches);
        return merge::apply(copyB->records(), *copyB->changeLog(),
                            change_file::read(text, familyId));
    }
    // A conflict names a person by 識別子 (PersonUid); A is searched first, then B, since a person
    // deleted on one copy may survive only on the other.
    QString nameOf(const QString& uid) {
        for (OpenFamily* copy : {copyA.get(), copyB.get()}) {
            QString name;
            copy->records().forEachRow([&](const Records::RowView& row) {
                if (row.text(Column::PersonUid) == uid) {
                    name = row.text(Column::GivenName).toString();
                }
            });
            if (!name.isEmpty()) {
                return name;
            }
        }
        // Falls back to the id itself when neither copy has a row with a non-empty given name for
        // it.
        return uid;
    }

    TempFamily family;
    int made = 0;
    QString familyId;
    std::unique_ptr<OpenFamily> copyA;
    std::unique_ptr<OpenFamily> copyB;
};

void remark(Records& records, const char* code, const char* text) {
    saveEdits(records, {PersonEdit{q(code), {{Column::Remarks, q(text)}}}});
}

struct PairedEdit {
    const char* name;
    std::function<void(Records&)> onA;
    std::function<void(Records&)> onB;
    // The column is shown as conflict.column gives it: "次郎 備考" for a field, "孫 人" when the whole
    // person is in question.
    QStringList conflicts; // "person column", sorted
    QStringList expected;  // B's persons after the merge, as persons() shows them
};

TEST_F(Copies, PairedEditsKeepEveryEditAndConflictOnlyWhereBothChangedOneThing) {
    const std::vector<PairedEdit> cases = {
        {"same column, different values",
         [](Records& r) { remark(r, "A0102", "大工"); },
         [](Records& r) { remark(r, "A0102", "農家"); },
         {q("次郎 備考")},
         {q("太郎|A01||||"), q("一郎|A0101|||BA0101_010101|"), q("孫|A010101||||"),
          q("次郎|A0102|農家|||"), q("-|BA0101_01||||"), q("-|BA0101_0101||||"),
          q("花子|BA0101_010101|||A0101|")}},
        {"different columns",
         [](Records& r) { remark(r, "A0102", "大工"); },
         [](Records& r) {
             saveEdits(r, {PersonEdit{q("A0102"), {{Column::Address, q("東京")}}}});
         },
         {},
         {q("太郎|A01||||"), q("一郎|A0101|||BA0101_010101|"), q("孫|A010101||||"),
          q("次郎|A0102|大工|東京||"), q("-|BA0101_01||||"), q("-|BA0101_0101||||"),
          q("花子|BA0101_010101|||A0101|")}},
        {"same change on both",
         [](Records& r) { remark(r, "A0102", "大工"); },
         [](Records& r) { remark(r, "A0102", "大工"); },
         {},
         {q("太郎|A01||||"), q("一郎|A0101|||BA0101_010101|"), q("孫|A010101||||"),
          q("次郎|A0102|大工|||"), q("-|BA0101_01||||"), q("-|BA0101_0101||||"),
          q("花子|BA0101_010101|||A0101|")}},
        {"edit there, deleted here",
         [](Records& r) { remark(r, "A010101", "学生"); },
         [](Records& r) { deletion::deleteSubtree(r, q("A010101")); },
         {q("孫 備考")},
         {q("太郎|A01||||"), q("一郎|A0101|||BA0101_010101|"), q("次郎|A0102||||"),
          q("-|BA0101_01||||"), q("-|BA0101_0101||||"), q("花子|BA0101_010101|||A0101|")}},
        {"deleted there, edit here",
         [](Records& r) { deletion::deleteSubtree(r, q("A010101")); },
         [](Records& r) { remark(r, "A010101", "学生"); },
         {q("孫 人")},
         {q("太郎|A01||||"), q("一郎|A0101|||BA0101_010101|"), q("孫|A010101|学生|||"),
          q("次郎|A0102||||"), q("-|BA0101_01||||"), q("-|BA0101_0101||||"),
          q("花子|BA0101_010101|||A0101|")}},
        {"a child under one parent on both",
         [](Records& r) { registration::registerPersons(r, person(q("A010201"), "三郎"), {}); },
         [](Records& r) { registration::registerPersons(r, person(q("A010201"), "四郎"), {}); },
         {},
         {q("太郎|A01||||"), q("一郎|A0101|||BA0101_010101|"), q("孫|A010101||||"),
          q("次郎|A0102||||"), q("四郎|A010201||||"), q("三郎|A010202||||"), q("-|BA0101_01||||"),
          q("-|BA0101_0101||||"), q("花子|BA0101_010101|||A0101|")}},
        {"a reorder there, a child here",
         [](Records& r) {
             // Swapping the sons renumbers them and everything beneath them: 次郎 becomes A0101, 一郎
             // and his line move to A0102, and 花子's side from BA0101_ to BA0102_; B's new child
             // A0103 is kept beside them.
             sibling_reorder::reorder(r, q("A01"), {q("A0102"), q("A0101")});
         },
         [](Records& r) { registration::registerPersons(r, person(q("A0103"), "三郎"), {}); },
         {},
         {q("太郎|A01||||"), q("次郎|A0101||||"), q("一郎|A0102|||BA0102_010101|"),
          q("孫|A010201||||"), q("三郎|A0103||||"), q("-|BA0102_01||||"), q("-|BA0102_0101||||"),
          q("花子|BA0102_010101|||A0102|")}},
        // Two persons landing on one place: both kept, the one that came takes the next free
        // place, and nobody has to choose.
        {"spouse added on both",
         [](Records& r) { registration::registerSpouse(r, q("A0102"), 1, person({}, "春子")); },
         [](Records& r) { registration::registerSpouse(r, q("A0102"), 1, person({}, "夏子")); },
         {},
         {q("太郎|A01||||"), q("一郎|A0101|||BA0101_010101|"), q("孫|A010101||||"),
          q("次郎|A0102|||BA0102_010101|CA0102_010101"), q("-|BA0101_01||||"),
          q("-|BA0101_0101||||"), q("花子|BA0101_010101|||A0101|"), q("|BA0102_01||||"),
          q("|BA0102_0101||||"), q("夏子|BA0102_010101|||A0102|"), q("|CA0102_01||||"),
          q("|CA0102_0101||||"), q("春子|CA0102_010101|||A0102|")}},
        {"spouse of a spouse's family member added on both",
         [](Records& r) {
             // The spouse is added to one of 花子's side rows named "-"; the two arrivals end up as
             // KBA0101_0101 and LBA0101_0101, in that row's two spouse columns.
             registration::registerSpouse(r, q("BA0101_0101"), 1, person({}, "春男"));
         },
         [](Records& r) {
             registration::registerSpouse(r, q("BA0101_0101"), 1, person({}, "夏男"));
         },
         {},
         {q("太郎|A01||||"), q("一郎|A0101|||BA0101_010101|"), q("孫|A010101||||"),
          q("次郎|A0102||||"), q("-|BA0101_01||||"), q("-|BA0101_0101|||KBA0101_0101|LBA0101_0101"),
          q("花子|BA0101_010101|||A0101|"), q("夏男|KBA0101_0101|||BA0101_0101|"),
          q("春男|LBA0101_0101|||BA0101_0101|")}},
        {"top person added on both",
         [](Records& r) { registration::registerPersons(r, person(q("A02"), "二男"), {}); },
         [](Records& r) { registration::registerPersons(r, person(q("A02"), "三男"), {}); },
         {},
         {q("太郎|A01||||"), q("一郎|A0101|||BA0101_010101|"), q("孫|A010101||||"),
          q("次郎|A0102||||"), q("三男|A02||||"), q("二男|A03||||"), q("-|BA0101_01||||"),
          q("-|BA0101_0101||||"), q("花子|BA0101_010101|||A0101|")}},
    };
    for (const PairedEdit& edit : cases) {
        SCOPED_TRACE(edit.name);
        // Each case needs unedited copies, because the edits of one case would otherwise carry
        // into the next.
        makeCopies();
        run(*copyA, edit.onA);
        run(*copyB, edit.onB);
        const merge::Outcome outcome = carry();
        QStringList conflicts;
        for (const merge::Conflict& conflict : outcome.conflicts) {
            // conflict.person is a 識別子, so it is turned into a given name to match the expected
            // strings.
            conflicts.append(nameOf(conflict.person) + q(" ") + conflict.column);
        }
        // Sorted so that the comparison does not depend on the order in which merge reports
        // conflicts.
        conflicts.sort();
        EXPECT_EQ(conflicts, edit.conflicts);
        EXPECT_EQ(persons(copyB->records()), edit.expected);
        // The conflicts wait in the file, with both values.
        EXPECT_EQ(merge::openConflicts(copyB->records()).size(), outcome.conflicts.size());
        // Applying the same file again changes nothing.
        const QStringList before = persons(copyB->records());
        // The same batches again; B already holds them, so nothing may apply and no conflict may
        // be reported twice.
        const merge::Outcome again = carry();
        EXPECT_EQ(again.batchesApplied, 0);
        EXPECT_TRUE(again.conflicts.empty());
        EXPECT_EQ(persons(copyB->records()), before);
        EXPECT_EQ(merge::openConflicts(copyB->records()).size(), outcome.conflicts.size());
    }
}

TEST_F(Copies, AConflictKeepsBothValuesTheBaseAndWhoMadeTheOtherOne) {
    // The current author is switched before each copy's edit, so that A's edit is recorded as
    // 従姉妹's and B's as 叔父's.
    family_sync::Author::setCurrent({q("従姉妹"), q("installation-a")});
    run(*copyA, [](Records& r) { remark(r, "A0102", "大工"); });
    family_sync::Author::setCurrent({q("叔父"), q("installation-b")});
    run(*copyB, [](Records& r) { remark(r, "A0102", "農家"); });
    carry();
    const std::vector<merge::Conflict> kept = merge::openConflicts(copyB->records());
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(kept[0].column, q("備考"));
    // The base is empty because 次郎 had no 備考 before either copy wrote one.
    EXPECT_EQ(kept[0].base, std::nullopt);
    EXPECT_EQ(kept[0].ours, q("農家"));
    EXPECT_EQ(kept[0].theirs, q("大工"));
    // The author is the one who wrote the incoming value on A, not the one current on B when
    // merging.
    EXPECT_EQ(kept[0].author, q("従姉妹"));
    EXPECT_FALSE(kept[0].time.isEmpty());
}

TEST_F(Copies, AMergeIsOneStepThatCanBeTakenBack) {
    run(*copyA, [](Records& r) { remark(r, "A0102", "大工"); });
    const QStringList before = persons(copyB->records());
    carry();
    // The whole merge sits under one undo label, so one undo restores B's rows.
    EXPECT_EQ(copyB->history().undoLabel(), q("変更の取り込み"));
    ASSERT_EQ(copyB->history().undo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(persons(copyB->records()), before);
}

// Taking a merge back puts this copy's rows back, but its conflicts stay open: they hold the
// other copy's values, which the same file would not bring again (its batches are received).
TEST_F(Copies, AMergeTakenBackTakesItsConflictsBackAndARedoBringsThem) {
    // Two edits in one step on A; only the 備考 meets B's edit, and the address on A01 merges
    // without conflict.
    run(*copyA, [](Records& r) {
        remark(r, "A0102", "大工");
        saveEdits(r, {PersonEdit{q("A01"), {{Column::Address, q("東京")}}}});
    });
    run(*copyB, [](Records& r) { remark(r, "A0102", "農家"); });
    const QStringList before = persons(copyB->records());
    ASSERT_EQ(carry().conflicts.size(), 1U);
    ASSERT_EQ(copyB->history().undo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(persons(copyB->records()), before);
    // Undoing the merge also removes the conflict it recorded.
    EXPECT_TRUE(merge::openConflicts(copyB->records()).empty());
    // The same file again neither repeats the merge nor brings its conflict back: its batches
    // are known, and the redo is what takes the merge up again.
    const merge::Outcome again = carry();
    // A's batches are still known to B after the undo, so carrying them again applies nothing.
    EXPECT_EQ(again.batchesApplied, 0);
    EXPECT_EQ(persons(copyB->records()), before);
    EXPECT_TRUE(merge::openConflicts(copyB->records()).empty());
    // The redo is what brings back both the merged address and the conflict.
    ASSERT_EQ(copyB->history().redo().outcome, ChangeHistory::Outcome::Done);
    const std::vector<merge::Conflict> kept = merge::openConflicts(copyB->records());
    ASSERT_EQ(kept.size(), 1U);
    EXPECT_EQ(nameOf(kept[0].person), q("次郎"));
    EXPECT_EQ(kept[0].ours, q("農家"));
    EXPECT_EQ(kept[0].theirs, q("大工"));
    // After the redo, B's rows differ from before, at least through A01's address 東京.
    EXPECT_NE(persons(copyB->records()), before);
}

// A child that came takes the number after every child this copy has, however many this copy
// added since: one renumbering, not one step a round.
TEST_F(Copies, AChildThatCameFollowsEveryChildAddedHere) {
    // A adds one child of 次郎 at A010201.
    run(*copyA,
        [](Records& r) { registration::registerPersons(r, person(q("A010201"), "末子"), {}); });
    run(*copyB, [](Records& r) {
        // With the two-digit zero-padded number, n=1 gives A010201 and n=20 gives A010220, so B
        // fills 20 places, including the one A used.
        for (int n = 1; n <= 20; ++n) {
            const QString code = QStringLiteral("A0102%1").arg(n, 2, 10, QLatin1Char('0'));
            registration::registerPersons(r, person(code, "子"), {});
        }
    });
    EXPECT_TRUE(carry().conflicts.empty());
    QStringList codes;
    QString last;
    copyB->records().forEachRow([&](const Records::RowView& row) {
        codes.append(row.text(Column::Code).toString());
        if (row.text(Column::GivenName) == q("末子")) {
            last = row.text(Column::Code).toString();
        }
    });
    // The child from A lands after all 20 of B's, at A010221, in a single renumbering.
    EXPECT_EQ(last, q("A010221"));
    // No two rows share a code after the renumbering.
    EXPECT_EQ(QSet<QString>(codes.begin(), codes.end()).size(), codes.size());
}

} // namespace

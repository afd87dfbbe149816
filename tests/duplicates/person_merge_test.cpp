/*
 * Tests person_merge::merge on a small family in which 一郎 is entered twice and 次郎's wife is linked
 * twice. A merge run as an undoable step must keep every value of both rows, move children and
 * spouse families to the kept person, and leave no problem findings. Undoing it must restore the
 * same rows and the same vacuumed bytes. Merges that would join a person with an ancestor or a
 * spouse must throw without writing anything. A last test carries a merge through a change file to
 * a copy of the family and compares the two copies person by person.
 */
#include "duplicate_family.h"

#include "duplicates/person_merge.h"
#include "family/family_check.h"
#include "family/family_graph.h"
#include "store/change_history.h"
#include "store/change_log_tables.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/qt_printers.h"
#include "sync/change_file.h"
#include "sync/change_log.h"
#include "sync/merge.h"
#include "tree/command_step.h"
#include "tree/open_family.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The two names are set last, so they always override any Surname or GivenName entries passed in
// more.
DuplicateRow row(const char* code, const char* surname, const char* given,
                 std::map<Column, QString> more = {}) {
    more[Column::Surname] = q(surname);
    more[Column::GivenName] = q(given);
    return {q(code), more};
}

// Builds a spouse's side of the family: two placeholder rows key_01 and key_0101 named "-", then
// the spouse row whose link in slot backSlot points back to principal. For example, key BA0101
// gives BA0101_01, BA0101_0101 and the spouse BA0101_010101.
std::vector<DuplicateRow> spouseFamily(const char* key, const char* spouse, const char* surname,
                                       const char* given, int backSlot, const char* principal,
                                       const char* principalName) {
    const QString k = q(key);
    return {row((k + q("_01")).toUtf8().constData(), "-", "-"),
            row((k + q("_0101")).toUtf8().constData(), "-", "-"),
            {q(spouse),
             {{Column::Surname, q(surname)},
              {Column::GivenName, q(given)},
              {spouseCodeColumn(backSlot), q(principal)},
              {spouseNameColumn(backSlot), q(principalName)}}}};
}

// 一郎 entered twice (A0101 and A0102), each with a wife and children; 次郎's wife linked twice.
std::vector<DuplicateRow> family() {
    // A child's code extends its parent's code by two digits, and OtherParentSlot names the spouse
    // slot of the other parent; for example, 三郎 (A010301) has slot 2, the wife CA0103_010101.
    std::vector<DuplicateRow> rows = {
        row("A01", "佐藤", "太郎",
            {{Column::Sex, q("男")},
             {spouseCodeColumn(1), q("BA01_010101")},
             {spouseNameColumn(1), q("ハナ")}}),
        row("A0101", "佐藤", "一郎",
            {{Column::Birth, q("1880/5/1")},
             {Column::Address, q("東京")},
             {Column::Remarks, q("長男")},
             {spouseCodeColumn(1), q("BA0101_010101")},
             {spouseNameColumn(1), q("ハル")}}),
        row("A010101", "佐藤", "正", {{Column::OtherParentSlot, q("1")}}),
        row("A0102", "佐藤", "一郎",
            {{Column::Birth, q("明治13年5月1日")},
             {Column::Address, q("大阪")},
             {Column::Phone, q("06-1234")},
             {Column::Remarks, q("養子に出た")},
             {spouseCodeColumn(1), q("BA0102_010101")},
             {spouseNameColumn(1), q("春")}}),
        row("A010201", "佐藤", "茂", {{Column::OtherParentSlot, q("1")}}),
        row("A01020101", "佐藤", "実"),
        row("A0103", "佐藤", "次郎",
            {{spouseCodeColumn(1), q("BA0103_010101")},
             {spouseNameColumn(1), q("キク")},
             {spouseCodeColumn(2), q("CA0103_010101")},
             {spouseNameColumn(2), q("きく")}}),
        row("A010301", "佐藤", "三郎", {{Column::OtherParentSlot, q("2")}}),
    };
    // Spouse families are appended after the main line; here the B rows fill spouse slot 1 and the
    // C rows fill slot 2.
    for (const auto& more :
         {spouseFamily("BA01", "BA01_010101", "佐藤", "ハナ", 1, "A01", "太郎"),
          spouseFamily("BA0101", "BA0101_010101", "佐藤", "ハル", 1, "A0101", "一郎"),
          spouseFamily("BA0102", "BA0102_010101", "佐藤", "春", 1, "A0102", "一郎"),
          spouseFamily("BA0103", "BA0103_010101", "鈴木", "キク", 1, "A0103", "次郎"),
          spouseFamily("CA0103", "CA0103_010101", "鈴木", "きく", 2, "A0103", "次郎")}) {
        rows.insert(rows.end(), more.begin(), more.end());
    }
    return rows;
}

// Every row of every table with its rowid, each value with its type, in rowid order.
QStringList contentOf(FamilyFile& file) {
    QStringList content;
    FamilyFile::Statement tables(
        file, q("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"));
    while (tables.step()) {
        const QString table = tables.column(0).toString();
        FamilyFile::Statement select(file,
                                     q("SELECT rowid, * FROM \"%1\" ORDER BY rowid").arg(table));
        while (select.step()) {
            QString line = table;
            // Column 0 is the rowid and is always written; a later invalid value is taken as being
            // past the last column and ends the row.
            for (int c = 0;; ++c) {
                const QVariant value = select.column(c);
                if (c > 0 && !value.isValid()) {
                    break;
                }
                // The storage type is written beside each value, so a value stored as a different
                // type shows as a difference even when toString gives the same text.
                line += QLatin1Char('|') + QString::number(static_cast<int>(select.columnType(c))) +
                        QLatin1Char(':') + value.toString();
                // Stops after column 61 in any case, so the loop ends even if column() keeps
                // returning valid values.
                if (c > 60) {
                    break;
                }
            }
            content.append(line);
        }
    }
    return content;
}

// The family as SQLite writes it out afresh (VACUUM INTO), byte for byte: the pages of every
// table and index, without the counters its own header keeps of the writes it saw.
QByteArray imageOf(FamilyFile& file) {
    // The temporary folder is removed when the function returns, so only the bytes outlive the
    // call.
    QTemporaryDir dir;
    const QString path = dir.filePath(q("image.mdb"));
    FamilyFile::Statement vacuum(file, q("VACUUM INTO ?"));
    vacuum.bind(1, path);
    vacuum.step();
    QFile image(path);
    EXPECT_TRUE(image.open(QIODevice::ReadOnly));
    return image.readAll();
}

// Members are initialised in declaration order, and that order is needed: folder_ must exist
// before file_ is written into it, and records_ before history_ is built on it.
class PersonMergeTest : public ::testing::Test {
protected:
    PersonMergeTest()
        : file_(FamilyFile::open(writeDuplicateFamily(folder_, q("merge.mdb"), family()))),
          records_(std::make_unique<Records>(file_)), history_(*records_) {}

    // Builds the graph afresh on each call, so the id reflects the rows as they stand after any
    // earlier merge.
    FamilyGraph::PersonId id(const QString& code) const {
        return FamilyGraph::build(*records_).byCode(code).value();
    }
    QString text(const char* code, Column column) const {
        const auto found = records_->rowWithCode(q(code));
        return found ? found->text(column).toString() : q("<none>");
    }
    // Both ids are looked up before the step, because the merge renames codes; runAsStep records
    // the change so that history_ can undo it.
    CodeChanges mergeAsStep(const char* kept, const char* merged) {
        const FamilyGraph::PersonId keptId = id(q(kept));
        const FamilyGraph::PersonId mergedId = id(q(merged));
        return runAsStep(*records_, StepName{q("まとめる"), q(kept), q(kept)},
                         [&] { return person_merge::merge(*records_, keptId, mergedId); });
    }
    // Fails only on findings of Problem severity; lesser findings are allowed.
    void expectSoundFamily() {
        const FamilyGraph graph = FamilyGraph::build(*records_);
        for (const family_check::Finding& finding : family_check::check(graph)) {
            EXPECT_NE(finding.severity, family_check::Severity::Problem)
                << finding.code.toStdString() << " " << finding.description.toStdString();
        }
    }

    TempFamily folder_;
    FamilyFile file_;
    std::unique_ptr<Records> records_;
    ChangeHistory history_;
};

TEST_F(PersonMergeTest, KeepsEveryValueMovesChildrenAndSpousesAndUndoesToTheSameFile) {
    expectSoundFamily();
    // The rows and the vacuumed image are captured before the merge, so the undo can be compared
    // against both.
    const QStringList before = contentOf(file_);
    const QByteArray image = imageOf(file_);
    // Read before the merge, because the merged row is removed while its uid appears in the note
    // added to Remarks.
    const QString mergedUid = text("A0102", Column::PersonUid);
    const CodeChanges changes = mergeAsStep("A0101", "A0102");

    EXPECT_EQ(text("A0102", Column::Code), q("<none>"));
    EXPECT_EQ(text("A0101", Column::Address), q("東京")) << "the kept value stays";
    EXPECT_EQ(text("A0101", Column::Phone), q("06-1234")) << "an empty one is filled";
    // Values of the merged row that the kept row already holds differently are appended to Remarks
    // after a CR LF; this covers birth even though both texts name the same day. Phone, which the
    // kept row lacked, is filled instead.
    EXPECT_EQ(text("A0101", Column::Remarks),
              q("長男\r\n【まとめた記録 A0102 識別子 ") + mergedUid +
                  q("】生年月日: 明治13年5月1日 / 現住所: 大阪 / 備考: 養子に出た"));
    // His second wife with her family, in his next free slot.
    EXPECT_EQ(text("A0101", spouseCodeColumn(2)), q("CA0101_010101"));
    EXPECT_EQ(text("A0101", spouseNameColumn(2)), q("春"));
    EXPECT_EQ(text("CA0101_010101", spouseCodeColumn(1)), q("A0101"));
    EXPECT_EQ(text("CA0101_0101", Column::Surname), q("-"));
    EXPECT_EQ(text("BA0102_010101", Column::Code), q("<none>"));
    // The children after his own, with their mother by her new slot; grandchildren follow.
    EXPECT_EQ(text("A010102", Column::GivenName), q("茂"));
    // 茂 pointed at slot 1 of A0102; his mother now sits in slot 2 of A0101, so his slot becomes 2.
    EXPECT_EQ(text("A010102", Column::OtherParentSlot), q("2"));
    EXPECT_EQ(text("A01010201", Column::GivenName), q("実"));
    // changes maps each old code to its new one, and a code merged away maps to nullopt.
    EXPECT_EQ(changes.current(q("A010201")), q("A010102"));
    EXPECT_EQ(changes.current(q("A0102")), std::nullopt);
    expectSoundFamily();

    // Undo must restore the same values, storage types and rowids, and the same file bytes.
    ASSERT_EQ(history_.undo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(contentOf(file_), before);
    EXPECT_TRUE(imageOf(file_) == image) << "the same bytes";
}

TEST_F(PersonMergeTest, AWifeLinkedTwiceBecomesOneLink) {
    const QStringList before = contentOf(file_);
    // Both rows are 次郎's wife; the slot-2 link is merged into the slot-1 link, so slot 2 is
    // emptied and 三郎 moves from slot 2 to slot 1.
    mergeAsStep("BA0103_010101", "CA0103_010101");
    EXPECT_EQ(text("A0103", spouseCodeColumn(1)), q("BA0103_010101"));
    EXPECT_EQ(text("A0103", spouseCodeColumn(2)), QString());
    EXPECT_EQ(text("A0103", spouseNameColumn(2)), QString());
    EXPECT_EQ(text("A010301", Column::OtherParentSlot), q("1")) << "her child stays hers";
    // All three rows of the merged spouse's family are removed.
    for (const char* gone : {"CA0103_01", "CA0103_0101", "CA0103_010101"}) {
        EXPECT_EQ(text(gone, Column::Code), q("<none>")) << gone;
    }
    expectSoundFamily();
    ASSERT_EQ(history_.undo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(contentOf(file_), before);
}

TEST_F(PersonMergeTest, RefusesWithoutWritingWhatCannotBeOnePerson) {
    struct Case {
        const char* kept;
        const char* merged;
        const char* why;
    };
    // An ancestor with a descendant, or a husband with his wife, is refused; why holds a word the
    // error message must contain.
    const Case cases[] = {
        {"A01", "A0101", "先祖"},
        {"A0101", "A010101", "先祖"},
        {"A0103", "BA0103_010101", "夫婦"},
    };
    const QStringList before = contentOf(file_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.merged);
        try {
            mergeAsStep(c.kept, c.merged);
            ADD_FAILURE() << "merged";
        } catch (const StoreError& error) {
            EXPECT_TRUE(error.message().contains(q(c.why))) << error.message().toStdString();
            // NotApplied reports that nothing was written; the unchanged content confirms it, and
            // canUndo stays false because no step was recorded.
            EXPECT_EQ(error.effect(), StoreError::Effect::NotApplied);
        }
        EXPECT_EQ(contentOf(file_), before);
    }
    EXPECT_FALSE(history_.canUndo());
}

// Every person by 識別子: every column but the row number, codes and links as the file holds them.
std::map<QString, QStringList> byPerson(Records& records) {
    std::map<QString, QStringList> persons;
    records.forEachRow([&](const Records::RowView& row) {
        QStringList values;
        for (int c = 0; c < kColumnCount; ++c) {
            // Id is left out, so two copies compare equal even when their row numbers differ.
            if (static_cast<Column>(c) != Column::Id) {
                values.append(row.isNull(static_cast<Column>(c))
                                  ? q("<null>")
                                  : row.text(static_cast<Column>(c)).toString());
            }
        }
        // Keyed by PersonUid rather than code, so the same person is matched in both copies by
        // identity.
        persons[row.text(Column::PersonUid).toString()] = values;
    });
    return persons;
}

// A merge is a command like the others: its changes, logged by person, carried by a change
// file to another copy of the family make the same family there, person by person.
TEST(PersonMergeCarried, AMergeCarriedByAChangeFileGivesTheSameFamilyOnTheOtherCopy) {
    struct Case {
        const char* name;
        const char* kept;
        const char* merged;
    };
    const Case cases[] = {
        {"一郎 twice, with wives and children", "A0101", "A0102"},
        {"a wife linked twice", "BA0103_010101", "CA0103_010101"},
        {"the kept one entered later", "A0102", "A0101"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TempFamily folder;
        const QString a = writeDuplicateFamily(folder, q("a.mdb"), family());
        const QString b = folder.folder() + q("b.mdb");
        // b is a byte copy of a, made before either file is opened, so both copies start out
        // identical.
        ASSERT_TRUE(QFile::copy(a, b));
        OpenFamily copyA(a);
        OpenFamily copyB(b);
        Records& records = copyA.records();
        const FamilyGraph graph = FamilyGraph::build(records);
        const FamilyGraph::PersonId kept = graph.byCode(q(test.kept)).value();
        const FamilyGraph::PersonId merged = graph.byCode(q(test.merged)).value();
        runAsStep(records, StepName{q("まとめる"), q(test.kept), q(test.kept)},
                  [&] { return person_merge::merge(records, kept, merged); });

        const QString familyId = change_log_tables::familyId(records.file());
        const QByteArray text =
            change_file::text(familyId, change_file::batchesAfter(records.file(), 0, nullptr));
        const merge::Outcome outcome =
            merge::apply(copyB.records(), *copyB.changeLog(), change_file::read(text, familyId));
        EXPECT_EQ(outcome.batchesApplied, 1);
        EXPECT_TRUE(outcome.conflicts.empty());
        // The other copy must end with the same persons, values and codes, compared person by
        // person by uid.
        EXPECT_EQ(byPerson(copyB.records()), byPerson(records));
    }
}

} // namespace

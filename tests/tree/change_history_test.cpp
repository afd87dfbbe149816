// Every writing command on a generated family, taken back and repeated: after an undo the file
// and the cursor hold exactly the rows from before (rowids and value types included), after
// a redo exactly those from after.
#include "family_generator.h"
#include "store/change_history.h"
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/faulty_vfs.h"
#include "support/qt_printers.h"
#include "tree/code_rewriting.h"
#include "tree/deletion.h"
#include "tree/overwrite_save.h"
#include "tree/parent_registration.h"
#include "tree/registration.h"
#include "tree/row_writing.h"
#include "tree/sibling_reorder.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sqlite3.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Prefixes each value with its type name and shows null as "<null>", so a row whose value keeps
// its text but changes type, or turns from null to empty, still differs between two snapshots.
QString shown(const QVariant& value) {
    return value.isNull() ? q("<null>") : value.typeName() + q(":") + value.toString();
}

// Every row of the file in rowid order: rowid, then each column with its type.
QStringList fileRows(FamilyFile& file) {
    // Orders by rowid so that two snapshots taken around a command line up row for row, and a row
    // that comes back under a different rowid shows as a difference.
    FamilyFile::Statement select(
        file,
        QStringLiteral("SELECT rowid, %1 FROM \"登録\" ORDER BY rowid").arg(quotedColumnList()));
    QStringList rows;
    while (select.step()) {
        // The rowid goes first as plain text, not through shown, so that changesBetween can read
        // it back with toLongLong and withoutRowids can cut it off at the first '|'.
        QStringList values{select.column(0).toString()};
        // Statement columns start at 1 because column 0 is the rowid; column c here is Column c -
        // 1 in cursorRows.
        for (int c = 1; c <= kColumnCount; ++c) {
            values.append(shown(select.column(c)));
        }
        // Each row becomes one string, so comparing two lists compares every value of every row,
        // in order.
        rows.append(values.join(q("|")));
    }
    return rows;
}

// The rows as the cursor shows them, in table order, without rowids.
QStringList cursorRows(Records& records) {
    // The source is opened again before the walk, so the rows come from the cursor as it now
    // stands after an undo or redo; the tests expect this table order to equal the file's rowid
    // order.
    records.openRecords(Records::kTableSource);
    QStringList rows;
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        QStringList values;
        // Cursor columns run from 0 to kColumnCount - 1 and match fileRows' columns 1 to
        // kColumnCount, so the two kinds of snapshot compare once the rowid is stripped.
        for (int c = 0; c < kColumnCount; ++c) {
            values.append(shown(records.field(static_cast<Column>(c))));
        }
        rows.append(values.join(q("|")));
    }
    return rows;
}

// section(…, 1) keeps everything after the first '|', so "12|A01|…" becomes "A01|…", the shape
// cursorRows produces.
QStringList withoutRowids(const QStringList& rows) {
    QStringList stripped;
    for (const QString& row : rows) {
        stripped.append(row.section(QLatin1Char('|'), 1));
    }
    return stripped;
}

// What lies between two lists of fileRows, by rowid: the account every commit must give.
FamilyChanges changesBetween(const QStringList& before, const QStringList& after) {
    // std::map keeps rowids ascending, so added and removed come out in rowid order, which
    // expectSameChanges compares exactly.
    const auto byRowid = [](const QStringList& rows) {
        std::map<qint64, QStringList> values;
        for (const QString& row : rows) {
            QStringList fields = row.split(QLatin1Char('|'));
            // takeFirst removes the rowid, so fields[c] is the value of Column c.
            const qint64 rowid = fields.takeFirst().toLongLong();
            values[rowid] = fields;
        }
        return values;
    };
    const auto from = byRowid(before);
    const auto to = byRowid(after);
    FamilyChanges changes;
    for (const auto& [rowid, fields] : from) {
        const auto now = to.find(rowid);
        // A rowid missing from the later snapshot was deleted; its columns are not compared.
        if (now == to.end()) {
            changes.removed.push_back(rowid);
            continue;
        }
        FamilyChanges::Columns columns;
        for (int c = 0; c < kColumnCount; ++c) {
            // One flag per column, set where the shown strings differ, so a change of type alone
            // also counts.
            columns.set(static_cast<size_t>(c), fields[c] != now->second[c]);
        }
        // A row that kept every value is left out of changed, so the expected map only holds rows
        // with at least one flag.
        if (columns.any()) {
            changes.changed.insert(rowid, columns);
        }
    }
    for (const auto& [rowid, fields] : to) {
        // A rowid found only in the later snapshot is a new row, whether or not its code was used
        // before.
        if (!from.contains(rowid)) {
            changes.added.push_back(rowid);
        }
    }
    return changes;
}

void expectSameChanges(const FamilyChanges& told, const FamilyChanges& expected) {
    // The history must account for the step row by row, never by marking the whole family as
    // changed.
    EXPECT_FALSE(told.wholeFamily);
    EXPECT_EQ(told.added, expected.added);
    EXPECT_EQ(told.removed, expected.removed);
    // Comparing the key counts, then the flags of each expected rowid, catches both extra and
    // missing rows; value() of a rowid the history did not report gives a default-constructed set.
    EXPECT_EQ(told.changed.keys().size(), expected.changed.keys().size());
    for (auto it = expected.changed.begin(); it != expected.changed.end(); ++it) {
        EXPECT_EQ(told.changed.value(it.key()).to_string(), it.value().to_string())
            << "rowid " << it.key();
    }
}

// Each test gets a fresh generated family in its own temporary directory; members are destroyed in
// reverse order, so history, records and file go before the directory.
class ChangeHistoryTest : public ::testing::Test {
public:
    void SetUp() override {
        path = dir.path() + q("/佐藤.mdb");
        writeRealisticFamily(path, 1500, 7);
    }

    // Opens the file, after `prepare` has written to it outside any history.
    void open(const std::function<void(FamilyFile&)>& prepare = {}) {
        // The file is opened and prepare runs before Records and ChangeHistory exist, so whatever
        // prepare writes is part of the starting state and never an undoable step.
        file = std::make_unique<FamilyFile>(FamilyFile::open(path));
        if (prepare) {
            prepare(*file);
        }
        records = std::make_unique<Records>(*file);
        records->openRecords(Records::kTableSource);
        history = std::make_unique<ChangeHistory>(*records);
        // Counts each notice from the history; only the step-order test checks it.
        history->setListener([this] { ++notifications; });
        // codes is a snapshot taken at opening; childrenOf and parentWith keep describing the
        // family as opened, even after commands add, remove or renumber rows.
        codes.clear();
        for (records->moveFirst(); !records->atEnd(); records->moveNext()) {
            codes.append(records->text(Column::Code));
        }
    }

    QStringList childrenOf(const QString& parent) const {
        QStringList children;
        for (const QString& code : codes) {
            // A child's code is its parent's plus exactly two characters: for parent A01, A0101
            // counts, A010101 does not, and codes that fail isMainLineage are skipped.
            if (code.size() == parent.size() + 2 && code.startsWith(parent) &&
                lineage::isMainLineage(code)) {
                children.append(code);
            }
        }
        // Sorting makes front() the lowest-numbered child and gives reorder a well-defined order
        // to reverse.
        children.sort();
        return children;
    }

    // A main-lineage person with at least `count` children.
    QString parentWith(int count) const {
        for (const QString& code : codes) {
            // Returns the first match in cursor order; on no match it records a failure and
            // returns an empty code, and the caller goes on with it.
            if (lineage::isMainLineage(code) && childrenOf(code).size() >= count) {
                return code;
            }
        }
        ADD_FAILURE() << "no person with " << count << " children";
        return {};
    }

    QString fieldOf(const QString& code, Column column) {
        // Reopened because a command may have moved the cursor; a code that is not found reads as
        // an empty field.
        records->openRecords(Records::kTableSource);
        return records->locateCode(code) ? records->text(column) : QString();
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<FamilyFile> file;
    std::unique_ptr<Records> records;
    std::unique_ptr<ChangeHistory> history;
    QStringList codes;
    int notifications = 0;
};

// Only code and names are set; an empty code is passed where the called command chooses the code
// itself, as for registerSpouse and registerParentAbove.
RowValues personRow(const QString& code, const char* surname, const char* given) {
    RowValues row;
    row[static_cast<size_t>(Column::Code)] = code;
    row[static_cast<size_t>(Column::Surname)] = q(surname);
    row[static_cast<size_t>(Column::GivenName)] = q(given);
    return row;
}

struct Command {
    const char* name;
    std::function<void(FamilyFile&)> prepare; // writes before the file is opened for editing
    // Runs the command; returns the code it is about.
    std::function<QString(ChangeHistoryTest&, Records&)> run;
};

class EveryCommand : public ChangeHistoryTest, public ::testing::WithParamInterface<Command> {};

const std::vector<Command> kCommands = {
    {"registration_with_spouse",
     {},
     [](ChangeHistoryTest& t, Records& records) {
         // The new child is numbered one past the parent's present child count, taken from the
         // snapshot.
         const QString parent = t.parentWith(2);
         const QString child = *lineage::childCode(parent, t.childrenOf(parent).size() + 1);
         const QString spouse = *lineage::spouseCode(child, 1, false);
         RowValues person = personRow(child, "佐藤", "次郎");
         // Both rows link to each other through slot 1: the child names the wife's code and name,
         // the wife names the child's code.
         person[static_cast<size_t>(spouseCodeColumn(1))] = spouse;
         person[static_cast<size_t>(spouseNameColumn(1))] = q("花子");
         RowValues wife = personRow(spouse, "鈴木", "花子");
         wife[static_cast<size_t>(spouseCodeColumn(1))] = child;
         registration::registerPersons(records, person, {wife});
         return child;
     }},
    {"spouse_registration",
     {},
     [](ChangeHistoryTest& t, Records&) {
         for (const QString& code : t.codes) {
             // Length above three skips the top person, whose code, like A01, has three
             // characters; the first main-lineage person with an empty slot 1 is used.
             if (lineage::isMainLineage(code) && code.size() > 3 &&
                 t.fieldOf(code, spouseCodeColumn(1)).isEmpty()) {
                 // The code registerSpouse returns becomes the command's focus.
                 return registration::registerSpouse(*t.records, code, 1,
                                                     personRow({}, "高橋", "桃子"));
             }
         }
         ADD_FAILURE() << "no unmarried person";
         return QString();
     }},
    {"overwrite_save",
     {},
     [](ChangeHistoryTest&, Records& records) {
         // A new given name reaches every link that names the person; a field is emptied.
         saveEdits(records, {PersonEdit{q("A0101"),
                                        {{Column::GivenName, q("新太郎")},
                                         {Column::Remarks, QString()},
                                         {Column::Birth, q("S45.3.12")}}}});
         return q("A0101");
     }},
    {"subtree_deletion_with_renumbering",
     {},
     [](ChangeHistoryTest& t, Records& records) {
         // Deleting the lowest child of a parent with three or more leaves younger siblings whose
         // codes are renumbered.
         const QString first = t.childrenOf(t.parentWith(3)).front();
         deletion::deleteSubtree(records, first);
         return first;
     }},
    {"spouse_deletion",
     {},
     [](ChangeHistoryTest&, Records& records) {
         // Removes the spouse in slot 2 of A0101; the test's ASSERT_NE needs this to change rows
         // in the generated family.
         deletion::deleteSpouse(records, q("A0101"), 2);
         return q("A0101");
     }},
    {"reorder",
     {},
     [](ChangeHistoryTest& t, Records& records) {
         const QString parent = t.parentWith(3);
         QStringList order = t.childrenOf(parent);
         // Reversing at least three children moves every one of them to another place.
         std::reverse(order.begin(), order.end());
         sibling_reorder::reorder(records, parent, order);
         return parent;
     }},
    {"parent_above",
     {},
     [](ChangeHistoryTest&, Records& records) {
         // Every row of the family is rewritten, and three rows come with the parent's wife.
         const QString wife = *lineage::spouseCode(q("A01"), 1, false);
         RowValues parent = personRow({}, "佐藤", "源蔵");
         parent[static_cast<size_t>(spouseCodeColumn(1))] = wife;
         RowValues spouse = personRow(wife, "鈴木", "とめ");
         spouse[static_cast<size_t>(spouseCodeColumn(1))] = q("A01");
         parent_registration::registerParentAbove(records, q("A01"), parent, {spouse});
         return q("A01");
     }},
    {"marker_repair",
     [](FamilyFile& file) {
         // Puts the marker prefix on two rows outside the history, so the command's only step is
         // the repair.
         file.execute(q("UPDATE \"登録\" SET \"当事者\" = 'chek' || \"当事者\" "
                        "WHERE \"当事者\" IN ('A0102', 'A010201')"));
     },
     [](ChangeHistoryTest&, Records& records) {
         // The repair runs inside an explicit transaction that is committed, so its writes are
         // what the named step records.
         Records::Transaction transaction(records);
         EXPECT_EQ(code_rewriting::repairReorderMarkers(records).rowsRepaired, 2);
         transaction.commit();
         return q("A0102");
     }},
    {"id_renumbering",
     [](FamilyFile& file) {
         // NULL IDs on every seventh rowid and an explicit ID on rowid 5, written in prepare so
         // that only the renumbering is undone.
         file.execute(q("UPDATE \"登録\" SET \"ID\" = NULL WHERE rowid % 7 = 0"));
         file.execute(q("UPDATE \"登録\" SET \"ID\" = '12' WHERE rowid = 5"));
     },
     [](ChangeHistoryTest&, Records& records) {
         renumberIds(records);
         // An empty focus: the command is not about one person.
         return QString();
     }},
};

TEST_P(EveryCommand, UndoRestoresEveryRowAndRedoRepeatsIt) {
    const Command& command = GetParam();
    open(command.prepare);
    const QStringList before = fileRows(*file);

    QString focus;
    {
        // The step is named "操作 " plus the command's name and its focus is "?"; it ends at the
        // closing brace, and only then can its changes be taken and undone.
        HistoryStep step(*records, q("操作 ") + q(command.name), q("?"));
        focus = command.run(*this, *records);
    }
    const QStringList after = fileRows(*file);
    // A command that wrote nothing would leave undo and redo with nothing to prove.
    ASSERT_NE(before, after);
    // takeChanges hands over the changes gathered so far, so each later call reports only what the
    // next undo or redo did.
    expectSameChanges(history->takeChanges(), changesBetween(before, after));
    ASSERT_TRUE(history->canUndo());
    EXPECT_FALSE(history->canRedo());
    EXPECT_EQ(history->undoLabel(), q("操作 ") + q(command.name));

    const ChangeHistory::Result undone = history->undo();
    ASSERT_EQ(undone.outcome, ChangeHistory::Outcome::Done) << undone.message.toStdString();
    // The whole file must match, rowids and value types included, not just the visible fields.
    EXPECT_EQ(fileRows(*file), before);
    expectSameChanges(history->takeChanges(), changesBetween(after, before));
    // The cursor must show exactly the restored rows, with no stale or phantom rows from before
    // the undo.
    EXPECT_EQ(cursorRows(*records), withoutRowids(before));
    EXPECT_FALSE(history->canUndo());
    EXPECT_EQ(history->redoLabel(), q("操作 ") + q(command.name));

    const ChangeHistory::Result redone = history->redo();
    ASSERT_EQ(redone.outcome, ChangeHistory::Outcome::Done) << redone.message.toStdString();
    EXPECT_EQ(fileRows(*file), after);
    // A redo must report the same rows and columns as the original command.
    expectSameChanges(history->takeChanges(), changesBetween(before, after));
    EXPECT_EQ(cursorRows(*records), withoutRowids(after));
    EXPECT_TRUE(history->canUndo());
    EXPECT_FALSE(history->canRedo());

    // And back once more, through the cursor the redo reloaded.
    ASSERT_EQ(history->undo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(fileRows(*file), before);
}

INSTANTIATE_TEST_SUITE_P(Commands, EveryCommand, ::testing::ValuesIn(kCommands),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChangeHistoryTest, StepsAreTakenBackInTurnAndANewStepDropsTheRedo) {
    open();
    const QStringList start = fileRows(*file);
    const QString parent = parentWith(3);
    const QStringList children = childrenOf(parent);
    {
        // The first of two steps: deleting the lowest child, focused on that child.
        HistoryStep step(*records, q("削除 一"), children.front());
        deletion::deleteSubtree(*records, children.front());
    }
    const QStringList afterDeletion = fileRows(*file);
    {
        HistoryStep step(*records, q("上書登録 二"), q("A0101"));
        saveEdits(*records, {PersonEdit{q("A0101"), {{Column::Remarks, q("メモ")}}}});
    }
    EXPECT_EQ(history->undoLabel(), q("上書登録 二"));
    const ChangeHistory::Result first = history->undo();
    // Undo takes steps back latest first, and each result carries that step's focus code.
    EXPECT_EQ(first.focusCode, q("A0101"));
    EXPECT_EQ(fileRows(*file), afterDeletion);
    const ChangeHistory::Result second = history->undo();
    EXPECT_EQ(second.focusCode, children.front());
    EXPECT_EQ(fileRows(*file), start);
    // With both steps undone there is nothing left, and undo reports Nothing rather than failing.
    EXPECT_EQ(history->undo().outcome, ChangeHistory::Outcome::Nothing);

    // Redoing the first step leaves the second as the next redo.
    ASSERT_EQ(history->redo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(history->redoLabel(), q("上書登録 二"));
    {
        // A new named step after a redo discards the pending redo, so the second step can no
        // longer be repeated.
        HistoryStep step(*records, q("上書登録 三"), q("A0101"));
        saveEdits(*records, {PersonEdit{q("A0101"), {{Column::Remarks, q("別")}}}});
    }
    EXPECT_FALSE(history->canRedo());
    EXPECT_GT(notifications, 0);
}

TEST_F(ChangeHistoryTest, WritesWithoutANameBelongToTheStepBefore) {
    open();
    const QStringList start = fileRows(*file);
    {
        HistoryStep step(*records, q("上書登録 一郎"), q("A01"));
        saveEdits(*records, {PersonEdit{q("A01"), {{Column::Surname, QString()}}}});
    }
    // As a tree build fills in a placeholder for the emptied name.
    {
        // A committed write outside any HistoryStep, as a tree build makes when it fills in a
        // placeholder.
        Records::Transaction transaction(*records);
        records->locateCode(q("A01"));
        records->setField(Column::Surname, q("-"));
        records->update();
        transaction.commit();
    }
    // The unnamed write joined the named step: its label is kept and one undo takes back both
    // writes.
    EXPECT_EQ(history->undoLabel(), q("上書登録 一郎"));
    ASSERT_EQ(history->undo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(fileRows(*file), start);
    EXPECT_FALSE(history->canUndo());
}

TEST_F(ChangeHistoryTest, UndoKeepsALaterChangeToAColumnTheStepDidNotTouch) {
    open();
    const QString first = childrenOf(parentWith(3)).front();
    {
        HistoryStep step(*records, q("削除 一"), first);
        deletion::deleteSubtree(*records, first);
    }
    // The second child now holds the first one's code; its remarks change behind the history.
    file->execute(q("UPDATE \"登録\" SET \"備考\" = '別の手' WHERE \"当事者\" = ?"), {first});
    ASSERT_EQ(history->undo().outcome, ChangeHistory::Outcome::Done);
    // After the undo the renumbered sibling is the parent's second child again and still has the
    // remarks written behind the history.
    EXPECT_EQ(fieldOf(*lineage::childCode(*lineage::parentCode(first), 2), Column::Remarks),
              q("別の手"));
}

TEST_F(ChangeHistoryTest, AFailedCommandLeavesNoStepAndNoName) {
    open();
    {
        HistoryStep step(*records, q("新規登録 重複"), q("A01"));
        // The code is taken: refused before anything is written.
        EXPECT_THROW(registration::registerPersons(*records, personRow(q("A0101"), "x", "y"), {}),
                     StoreError);
    }
    {
        HistoryStep step(*records, q("上書登録 失敗"), q("A01"));
        // The transaction is never committed, so it rolls back when the block ends and the step
        // records nothing.
        Records::Transaction transaction(*records);
        records->locateCode(q("A01"));
        records->setField(Column::Remarks, q("消える"));
        records->update();
        // Rolled back: no commit.
    }
    EXPECT_FALSE(history->canUndo());
    // A later write with no name has no step to join and makes none.
    {
        // A committed write with no step open and no earlier step to join is not recorded.
        Records::Transaction transaction(*records);
        records->locateCode(q("A01"));
        records->setField(Column::Remarks, q("残る"));
        records->update();
        transaction.commit();
    }
    EXPECT_FALSE(history->canUndo());
}

// Undoing a registration frees the largest rowids, and the next registration takes them
// again: whatever the history reuses, the cursor holds exactly the file's rows by rowid, and
// later commands write around no phantom.
TEST_F(ChangeHistoryTest, RowidsTakenAgainAfterAnUndoLeaveNoPhantomRows) {
    open();
    const QString parent = parentWith(2);
    const QStringList start = fileRows(*file);
    // The child after the last one, or after the one registered before it.
    const auto registerChild = [&](const char* given, int after = 1) {
        const QString child = *lineage::childCode(parent, childrenOf(parent).size() + after);
        const QString spouse = *lineage::spouseCode(child, 1, false);
        RowValues person = personRow(child, "佐藤", given);
        person[static_cast<size_t>(spouseCodeColumn(1))] = spouse;
        person[static_cast<size_t>(spouseNameColumn(1))] = q("花子");
        RowValues wife = personRow(spouse, "鈴木", "花子");
        wife[static_cast<size_t>(spouseCodeColumn(1))] = child;
        // Each registration is its own named step, undone and redone on its own.
        HistoryStep step(*records, q("新規登録"), child);
        registration::registerPersons(*records, person, {wife});
    };
    // Besides matching the file's rows, the cursor must count exactly as many rows, so a row the
    // cursor keeps for a rowid that was freed and taken again fails here.
    const auto same = [&](const char* when) {
        EXPECT_EQ(cursorRows(*records), withoutRowids(fileRows(*file))) << when;
        EXPECT_EQ(records->rowCount(), fileRows(*file).size()) << when;
    };
    registerChild("一");
    ASSERT_EQ(fileRows(*file).size(), start.size() + 4);
    // Undoing the registration frees the largest rowids; the next registration takes them again.
    ASSERT_EQ(history->undo().outcome, ChangeHistory::Outcome::Done);
    same("first undo");
    registerChild("二");
    same("second registration");
    ASSERT_EQ(history->undo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(fileRows(*file), start);
    same("second undo");
    // Redoes the second registration, whose rows now hold the reused rowids.
    ASSERT_EQ(history->redo().outcome, ChangeHistory::Outcome::Done);
    same("redo");
    registerChild("三", 2);
    same("third registration");
    // Two undos: the third registration, then the redone second one.
    ASSERT_EQ(history->undo().outcome, ChangeHistory::Outcome::Done);
    ASSERT_EQ(history->undo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(fileRows(*file), start);
    same("both undone");
    // A reorder of the parent's children numbers only the persons the file holds.
    QStringList order = childrenOf(parent);
    std::reverse(order.begin(), order.end());
    {
        HistoryStep step(*records, q("並び換え"), parent);
        sibling_reorder::reorder(*records, parent, order);
    }
    same("reorder");
    QStringList children;
    // The cursor's own children of the parent after the reorder must be exactly the snapshot's
    // children, with no code left from the undone registrations.
    records->forEachRowWithCodePrefix(parent, [&](const Records::RowView& row) {
        const QString code = row.text(Column::Code).toString();
        if (code.size() == parent.size() + 2 && lineage::isMainLineage(code)) {
            children.append(code);
        }
    });
    EXPECT_EQ(children, childrenOf(parent));
    ASSERT_EQ(history->undo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(fileRows(*file), start);
    same("reorder undone");
}

// A row the history touched was changed by other means: undo and redo are refused and the
// file keeps every row as it is.
struct Interference {
    const char* name;
    // `renamed`: the code the second child took from the deleted first one, whose row had
    // rowid `freed`.
    std::function<void(FamilyFile&, const QString& renamed, qint64 freed)> change;
};

class RefusedOnConflict : public ChangeHistoryTest,
                          public ::testing::WithParamInterface<Interference> {};

TEST_P(RefusedOnConflict, UndoChangesNothing) {
    open();
    // The rowid of the first child's row is read before the deletion frees it.
    const QString first = childrenOf(parentWith(3)).front();
    qint64 freed = 0;
    {
        FamilyFile::Statement select(*file, q("SELECT rowid FROM \"登録\" WHERE \"当事者\" = ?"));
        select.bind(1, first);
        ASSERT_TRUE(select.step());
        freed = select.columnInt(0);
    }
    {
        HistoryStep step(*records, q("削除 一"), first);
        deletion::deleteSubtree(*records, first);
    }
    // The interference goes straight to the file, after the step and behind the history's back.
    GetParam().change(*file, first, freed);
    const QStringList changed = fileRows(*file);

    const ChangeHistory::Result result = history->undo();
    // Undo must detect the outside change, refuse with a message, leave the file as changed, keep
    // the step for undo and offer no redo.
    EXPECT_EQ(result.outcome, ChangeHistory::Outcome::Conflict);
    EXPECT_TRUE(result.message.contains(q("元に戻せません"))) << result.message.toStdString();
    EXPECT_EQ(fileRows(*file), changed);
    EXPECT_TRUE(history->canUndo());
    EXPECT_FALSE(history->canRedo());
}

INSTANTIATE_TEST_SUITE_P(
    Interferences, RefusedOnConflict,
    ::testing::Values(Interference{"renamed_row_recoded",
                                   [](FamilyFile& file, const QString& renamed, qint64) {
                                       // Gives the sibling that took the deleted child's code
                                       // another code, so the undo cannot find it under the code
                                       // it expects.
                                       file.execute(q("UPDATE \"登録\" SET \"当事者\" = 'A97' "
                                                      "WHERE \"当事者\" = ?"),
                                                    {renamed});
                                   }},
                      Interference{"freed_place_taken",
                                   [](FamilyFile& file, const QString&, qint64 freed) {
                                       // Puts a new row into the rowid the deleted row had, which
                                       // the undo would need to restore it.
                                       file.execute(q("INSERT INTO \"登録\" (rowid, \"当事者\") "
                                                      "VALUES (?, 'A98')"),
                                                    {freed});
                                   }},
                      Interference{"renamed_row_removed",
                                   [](FamilyFile& file, const QString& renamed, qint64) {
                                       // Removes the sibling that was renumbered by the deletion.
                                       file.execute(q("DELETE FROM \"登録\" WHERE \"当事者\" = ?"),
                                                    {renamed});
                                   }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// The disk fails each sync of an undo's commit in turn. Whatever SQLite made of it, the
// outcome is what the file holds: a refused undo keeps the whole history, one that reached
// the file anyway counts as done, and only a file that cannot be read back drops it.
TEST_F(ChangeHistoryTest, AnUndoWhoseCommitFailsIsJudgedByWhatTheFileHolds) {
    FaultyVfs vfs;
    // Filled in by the first, fault-free pass with the number of syncs a clean undo makes.
    int syncsOfAnUndo = 0;
    int refused = 0;
    // Pass 0 measures the syncs; each later pass fails sync number failing: with three syncs a
    // clean undo runs passes 0, 1, 2 and 3.
    for (int failing = 0; failing == 0 || failing <= syncsOfAnUndo; ++failing) {
        SCOPED_TRACE(failing);
        // Destroyed in dependency order so the family can be written afresh for each pass.
        history.reset();
        records.reset();
        file.reset();
        writeRealisticFamily(path, 300, 7);
        open();
        const QStringList before = fileRows(*file);
        const QString first = childrenOf(parentWith(2)).front();
        {
            HistoryStep step(*records, q("削除 一"), first);
            deletion::deleteSubtree(*records, first);
        }
        const QStringList after = fileRows(*file);
        vfs.reset(failing);
        const ChangeHistory::Result result = history->undo();
        // Read before the vfs is disarmed, since the reset clears the count.
        const int syncs = vfs.syncs();
        vfs.reset();
        if (failing == 0) {
            ASSERT_EQ(result.outcome, ChangeHistory::Outcome::Done);
            syncsOfAnUndo = syncs;
            ASSERT_GT(syncsOfAnUndo, 0);
            continue;
        }
        const QStringList found = fileRows(*file);
        // Whatever the failure, the commit is all or nothing: the file holds the rows from before
        // or after the deletion's undo, never a mix.
        ASSERT_TRUE(found == before || found == after) << "a mixture";
        switch (result.outcome) {
        // A refused undo: the file and cursor still hold the deleted state, the step is kept, and
        // retrying with a working disk succeeds.
        case ChangeHistory::Outcome::Failed:
            ++refused;
            EXPECT_EQ(found, after);
            // Nothing changed, so nothing is forgotten: the undo can be tried again.
            EXPECT_TRUE(history->canUndo());
            EXPECT_EQ(withoutRowids(found), cursorRows(*records));
            EXPECT_EQ(history->undo().outcome, ChangeHistory::Outcome::Done);
            EXPECT_EQ(fileRows(*file), before);
            break;
        // The undo reached the file despite the failed sync, so it counts as done and can be
        // redone, but the disk's error must still be reported.
        case ChangeHistory::Outcome::Done:
            EXPECT_EQ(found, before);
            EXPECT_TRUE(history->canRedo());
            EXPECT_FALSE(result.message.isEmpty()) << "the disk's error is not told";
            break;
        // Any other outcome is wrong here, since the file could be read back.
        default:
            ADD_FAILURE() << "the file was readable, yet the outcome was "
                          << static_cast<int>(result.outcome);
        }
    }
    // At least one failing sync must lead to a refused undo, or the Failed branch would be
    // untested.
    EXPECT_GT(refused, 0);
}

} // namespace

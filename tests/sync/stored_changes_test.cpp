// How a batch's changes lie in the table "変更": a person who comes or goes with his values
// takes one row, every reader sees one change per person and column, and files written before
// hold one row per change and read as they did.
#include "store/change_log_tables.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "sync/change_file.h"
#include "sync/change_log.h"
#include "sync/person_state.h"
#include "sync/stored_changes.h"
#include "tree/command_step.h"
#include "tree/deletion.h"
#include "tree/open_family.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

using family_sync::Change;
using Value = std::optional<QString>;

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// The presence column and its value mark a person coming (before empty, after kPresent) or going
// (before kPresent, after empty); kNone stands for an empty side.
const QString kPresence = person_state::kPresence;
const Value kPresent = person_state::kPresent;
const Value kNone = std::nullopt;

// Renders each change as "person column: before → after" with ∅ for an empty side, so an empty
// side and an empty string stay different and a failed comparison prints readable lines.
QStringList shown(const std::vector<Change>& changes) {
    QStringList lines;
    for (const Change& change : changes) {
        lines.append(QStringLiteral("%1 %2: %3 → %4")
                         .arg(change.person, change.column, change.before.value_or(q("∅")),
                              change.after.value_or(q("∅"))));
    }
    return lines;
}

// Reads stored rows back the way a reader does: each row goes through expandInto, so a packed row
// yields all its changes in order and an ordinary row yields itself.
std::vector<Change> expanded(const std::vector<Change>& rows) {
    std::vector<Change> changes;
    for (const Change& row : rows) {
        stored_changes::expandInto(changes, row);
    }
    return changes;
}

// One packing example: the changes of a batch in order, and the row names rowsOf must keep for
// them.
struct PackingCase {
    const char* name;
    std::vector<Change> changes;
    // The rows kept, each "person column" for a change of its own or "person *" for a packed one.
    QStringList rows;
};

// Names each stored row by person and column, with "*" standing for the packed column kWhole.
QStringList rowNames(const std::vector<Change>& rows) {
    QStringList names;
    for (const Change& row : rows) {
        names.append(row.person + QLatin1Char(' ') +
                     (row.column == stored_changes::kWhole ? q("*") : row.column));
    }
    return names;
}

// As the cases show, a run packs into one row only when it is one person's arrival followed by his
// values from empty, or his values to empty followed by his departure; presence alone, values
// emptied without a departure, or an edit inside the run keep rows of their own.
TEST(StoredChanges, ArrivalsAndDeparturesWithValuesTakeOneRowAndReadBackAsTheyWere) {
    const std::vector<PackingCase> cases = {
        {"arrival with values",
         {{q("p"), kPresence, kNone, kPresent},
          {q("p"), q("姓"), kNone, q("佐藤")},
          {q("p"), q("名"), kNone, q("一郎")}},
         {q("p *")}},
        {"departure with values",
         {{q("p"), q("姓"), q("佐藤"), kNone},
          {q("p"), q("備考"), q("12:3"), kNone},
          {q("p"), kPresence, kPresent, kNone}},
         {q("p *")}},
        {"values holding digits, colons, line ends and nothing",
         {{q("p"), kPresence, kNone, kPresent},
          {q("p"), q("備考"), kNone, q("3:abc\n4:")},
          {q("p"), q("名"), kNone, q("")},
          {q("p"), q("位置"), kNone, q("|A01")}},
         {q("p *")}},
        {"presence alone, coming and going",
         {{q("p"), kPresence, kNone, kPresent}, {q("q"), kPresence, kPresent, kNone}},
         {q("p 人"), q("q 人")}},
        {"values emptied while the person stays",
         {{q("p"), q("姓"), q("佐藤"), kNone}, {q("p"), q("名"), q("一郎"), kNone}},
         {q("p 姓"), q("p 名")}},
        {"a departure whose presence is another person's",
         {{q("p"), q("姓"), q("佐藤"), kNone}, {q("q"), kPresence, kPresent, kNone}},
         {q("p 姓"), q("q 人")}},
        {"an arrival followed by another person's values",
         {{q("p"), kPresence, kNone, kPresent}, {q("q"), q("姓"), kNone, q("鈴木")}},
         {q("p 人"), q("q 姓")}},
        {"an edit inside an arrival ends the packed row",
         {{q("p"), kPresence, kNone, kPresent},
          {q("p"), q("姓"), kNone, q("佐藤")},
          {q("p"), q("名"), q("一"), q("一郎")},
          {q("p"), q("備考"), kNone, q("大工")}},
         {q("p *"), q("p 名"), q("p 備考")}},
        {"one person going, the next coming, an edit between",
         {{q("p"), q("姓"), q("佐藤"), kNone},
          {q("p"), kPresence, kPresent, kNone},
          {q("r"), q("備考"), q("a"), q("b")},
          {q("q"), kPresence, kNone, kPresent},
          {q("q"), q("姓"), kNone, q("鈴木")}},
         {q("p *"), q("r 備考"), q("q *")}},
    };
    // Each case is checked twice: the rows kept, then that expanding them gives back exactly the
    // changes given, in the same order.
    for (const PackingCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Change> rows = stored_changes::rowsOf(c.changes);
        EXPECT_EQ(rowNames(rows), c.rows);
        EXPECT_EQ(shown(expanded(rows)), shown(c.changes));
    }
}

// A packed row must never lose, add or reorder a change, whatever the sequence.
TEST(StoredChanges, AnySequenceOfChangesReadsBackExactly) {
    // Random changes over few persons and columns, so that runs that look like arrivals and
    // departures, and runs broken in every way, all occur.
    const QStringList persons = {q("p"), q("q"), q("r")};
    const QStringList columns = {kPresence, q("姓"), q("名"), q("備考"), q("位置")};
    // Values with digits and colons, such as "2:x", ":" and "10:", and the empty string, test the
    // length-prefixed packing inside a row.
    const QStringList values = {q("1"), q(""), q("佐藤"), q("2:x"), q(":"), q("10:")};
    // Each seed fixes its own generator, so a failure traced by its seed repeats exactly.
    for (quint32 seed = 1; seed <= 200; ++seed) {
        QRandomGenerator random(seed);
        const auto pick = [&](const QStringList& list) {
            return list[static_cast<qsizetype>(random.bounded(static_cast<int>(list.size())))];
        };
        // About one side in three is empty, so runs that look like arrivals or departures appear
        // often.
        const auto side = [&]() -> Value {
            return random.bounded(3) == 0 ? kNone : Value(pick(values));
        };
        std::vector<Change> changes;
        // Between 1 and 29 changes, as bounded's upper end is excluded.
        const int count = random.bounded(1, 30);
        for (int n = 0; n < count; ++n) {
            changes.push_back({pick(persons), pick(columns), side(), side()});
        }
        SCOPED_TRACE(seed);
        EXPECT_EQ(shown(expanded(stored_changes::rowsOf(changes))), shown(changes));
    }
}

// A packed row holds its changes as length-prefixed pieces on one side only; any row that breaks
// this must throw StoreError rather than yield changes.
TEST(StoredChanges, APackedRowThatCannotBeReadIsRefused) {
    const std::vector<std::pair<const char*, Change>> cases = {
        {"length past the end", {q("p"), stored_changes::kWhole, kNone, q("9:姓")}},
        {"no length", {q("p"), stored_changes::kWhole, kNone, q("姓")}},
        {"a column without its value", {q("p"), stored_changes::kWhole, kNone, q("1:姓")}},
        {"a negative length", {q("p"), stored_changes::kWhole, kNone, q("-1:姓")}},
        {"nothing on either side", {q("p"), stored_changes::kWhole, kNone, kNone}},
        {"values on both sides", {q("p"), stored_changes::kWhole, q("1:姓2:佐藤"), q("1:姓0:")}},
    };
    for (const auto& [name, row] : cases) {
        SCOPED_TRACE(name);
        std::vector<Change> changes;
        EXPECT_THROW(stored_changes::expandInto(changes, row), StoreError);
    }
}

// 太郎 with his son 一郎 (married to 花子) and 一郎's son 孫.
class StoredDeletion : public ::testing::Test {
protected:
    // 太郎, 一郎 with his son and his wife 花子, and the two "-" placeholders of her family, six rows in
    // all.
    void SetUp() override {
        path = family.writeRows(
            q("stored.mdb"),
            {{q("A01"), q("佐藤"), q("太郎")},
             {q("A0101"), q("佐藤"), q("一郎"), {{q("BA0101_010101"), q("花子")}}},
             {q("A010101"), q("佐藤"), q("孫")},
             {q("BA0101_01"), q("-"), q("-")},
             {q("BA0101_0101"), q("-"), q("-")},
             {q("BA0101_010101"), q("鈴木"), q("花子"), {{q("A0101"), q("一郎")}}}});
        open = std::make_unique<OpenFamily>(path);
    }
    FamilyFile& file() { return open->records().file(); }
    // The rows of the last batch as the table holds them: "column" or "*" for a packed one.
    QStringList storedRowsOfLastBatch() {
        // Rows of the newest batch, the one with the highest 連番, in the order 順 keeps.
        FamilyFile::Statement select(
            file(), q("SELECT \"項目\" FROM \"変更\" WHERE \"バッチ\" = (SELECT max(\"連番\") "
                      "FROM \"変更バッチ\") ORDER BY \"順\""));
        QStringList rows;
        while (select.step()) {
            const QString column = select.column(0).toString();
            rows.append(column == stored_changes::kWhole ? q("*") : column);
        }
        return rows;
    }
    std::vector<family_sync::Batch> batches() {
        // Every batch from the first, since none is skipped after 0.
        return change_file::batchesAfter(file(), 0, nullptr);
    }

    TempFamily family;
    QString path;
    std::unique_ptr<OpenFamily> open;
};

TEST_F(StoredDeletion, ABranchDeletedAndBroughtBackTakesOneRowPerPersonAndReadsPerColumn) {
    // Run as one step, so the whole deletion goes into a single batch that undo can reverse.
    runAsStep(open->records(), StepName{q("削除"), q("A0101"), {}},
              [&] { deletion::deleteSubtree(open->records(), q("A0101")); });
    // 一郎, his son and his wife with the placeholders of her family: five persons gone.
    EXPECT_EQ(storedRowsOfLastBatch(), QStringList(5, q("*")));
    // The undo is itself a new batch, and it packs the same five persons coming back.
    ASSERT_EQ(open->history().undo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(storedRowsOfLastBatch(), QStringList(5, q("*")));

    const std::vector<family_sync::Batch> read = batches();
    // The deletion batch first, then the undo batch.
    ASSERT_EQ(read.size(), 2U);
    // Every person leaves with each of his values, then his presence; comes back the other
    // way round, with the same values.
    QHash<QString, QStringList> left;
    QHash<QString, QStringList> came;
    // Each change of the deletion only takes a value away, and each change of the undo only gives
    // one back.
    for (const Change& change : read[0].changes) {
        ASSERT_FALSE(change.after.has_value());
        left[change.person].append(change.column + QLatin1Char('=') + *change.before);
    }
    for (const Change& change : read[1].changes) {
        ASSERT_FALSE(change.before.has_value());
        came[change.person].append(change.column + QLatin1Char('=') + *change.after);
    }
    ASSERT_EQ(left.size(), 5);
    const QString givenName = columnName(Column::GivenName) + QLatin1Char('=');
    QStringList givenNames;
    for (auto it = left.begin(); it != left.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        ASSERT_FALSE(it->isEmpty());
        // A departing person's presence is always his last change, after all his values.
        EXPECT_EQ(it->last(), kPresence + q("=1"));
        for (const QString& value : std::as_const(*it)) {
            if (value.startsWith(givenName)) {
                givenNames.append(value);
            }
        }
        QStringList back = came.value(it.key());
        ASSERT_FALSE(back.isEmpty());
        // An arrival lists presence first, so moving it to the end puts the changes in the
        // departure's order, and the values must then match one for one.
        back.move(0, back.size() - 1);
        EXPECT_EQ(back, *it);
    }
    // Sorted because the hash gives no order; the two "-" are the placeholders of 花子's family.
    givenNames.sort();
    EXPECT_EQ(givenNames,
              QStringList({givenName + q("-"), givenName + q("-"), givenName + q("一郎"),
                           givenName + q("孫"), givenName + q("花子")}));
}

TEST_F(StoredDeletion, RowsOfOneChangeEachAsOlderFilesHoldThemReadAsBefore) {
    // A deletion as an older program kept it: one row per column, the presence last.
    file().execute(q("INSERT INTO \"変更バッチ\" (\"連番\", \"識別子\", \"操作\") VALUES (1, "
                     "'00000000-0000-4000-8000-000000000001', '削除')"));
    const std::vector<Change> changes = {{q("uid-1"), q("姓"), q("佐藤"), kNone},
                                         {q("uid-1"), q("名"), q("二郎"), kNone},
                                         {q("uid-1"), kPresence, kPresent, kNone},
                                         {q("uid-2"), q("備考"), q("a"), q("b")}};
    // One plain row per change, 順 counting from 1 and SQL NULL for an empty side, as no packed row
    // exists.
    for (size_t n = 0; n < changes.size(); ++n) {
        file().execute(q("INSERT INTO \"変更\" VALUES (1, ?, ?, ?, ?, ?)"),
                       {static_cast<qint64>(n + 1), changes[n].person, changes[n].column,
                        changes[n].before ? QVariant(*changes[n].before) : QVariant(),
                        changes[n].after ? QVariant(*changes[n].after) : QVariant()});
    }
    const std::vector<family_sync::Batch> read = batches();
    ASSERT_EQ(read.size(), 1U);
    // Unpacked rows read back unchanged and in order, with no packing applied on reading.
    EXPECT_EQ(shown(read[0].changes), shown(changes));
}

} // namespace

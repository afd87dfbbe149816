/*
 * Tests sex_and_readings::write, which sets sex, surname and given-name readings, Buddhist name,
 * grave, family temple and sect for a list of persons. The fixture writes four rows, two of them
 * sharing code A0102, and gives 花子 a stored sex and reading. It then starts a ChangeHistory and
 * snapshots every row, so each test can compare the whole file after an undo or a refusal. Writes
 * go through runAsStep, which makes one batch one undo step. A refused batch must leave the file
 * as snapshotted and add no step.
 */
#include "tree/sex_and_readings.h"

#include "family/family_graph.h"
#include "store/change_history.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "tree/command_step.h"

#include <gtest/gtest.h>

namespace {

using Entry = sex_and_readings::Entry;

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Every row as the file holds it, with each value's type, so that null and "" differ.
QStringList fileRows(Records& records) {
    FamilyFile::Statement select(records.file(), q("SELECT rowid, * FROM \"登録\" ORDER BY rowid"));
    QStringList rows;
    while (select.step()) {
        QStringList values;
        // rowid comes first, so a row has kColumnCount + 1 values and c runs from 0 through
        // kColumnCount inclusive.
        for (int c = 0; c <= kColumnCount; ++c) {
            // Prefixing the column type number gives a null and an empty text different strings,
            // which lets undo be checked exactly.
            values.append(QString::number(static_cast<int>(select.columnType(c))) +
                          QLatin1Char(':') + select.column(c).toString());
        }
        rows.append(values.join(QLatin1Char('|')));
    }
    return rows;
}

class SexAndReadings : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = family_.writeRows(q("FACTS.mdb"), {{q("A01"), q("佐藤"), q("一郎")},
                                                   {q("A0101"), q("佐藤"), q("花子")},
                                                   {q("A0102"), q("佐藤"), q("次郎")},
                                                   {q("A0102"), q("鈴木"), q("三郎")}});
        file_ = std::make_unique<FamilyFile>(FamilyFile::open(path_));
        records_ = std::make_unique<Records>(*file_);
        // 花子 already has a sex and a reading the entries leave alone.
        records_->openRecords(Records::kTableSource);
        records_->locateCode(q("A0101"));
        records_->setField(Column::Sex, q("女"));
        records_->setField(Column::GivenNameReading, q("はなこ"));
        records_->update();
        // The edit above is made before the ChangeHistory exists, so it is no undo step and is
        // part of before_.
        history_ = std::make_unique<ChangeHistory>(*records_);
        before_ = fileRows(*records_);
    }
    void TearDown() override {
        // Reset in reverse of construction: the history was built on the Records, and the Records
        // on the FamilyFile.
        history_.reset();
        records_.reset();
        file_.reset();
    }

    FamilyGraph::PersonId person(const char* code) {
        // Builds a fresh graph per call; dereferencing the optional requires the code to be in the
        // rows.
        return *FamilyGraph::build(*records_).byCode(q(code));
    }
    // The rowid of the later of two rows holding `code`.
    FamilyGraph::PersonId laterHolder(const char* code) {
        // Every row is visited and the last match kept, so for A0102 this is the row of 三郎; 0
        // stays when no row has the code.
        FamilyGraph::PersonId later = 0;
        records_->forEachRow([&](const Records::RowView& row) {
            if (row.text(Column::Code) == q(code)) {
                later = row.rowId();
            }
        });
        return later;
    }
    CodeChanges write(const std::vector<Entry>& entries) {
        // The graph reflects the rows as they are now, and runAsStep gathers all changes of the
        // write into one history step under the given label.
        const FamilyGraph graph = FamilyGraph::build(*records_);
        return runAsStep(*records_, {q("性別・よみ"), QString(), QString()},
                         [&] { return sex_and_readings::write(*records_, graph, entries); });
    }
    QVariant stored(const char* code, Column column) {
        // Reopens the table and locates the code on every call, so each read sees what the last
        // write stored.
        records_->openRecords(Records::kTableSource);
        EXPECT_TRUE(records_->locateCode(q(code)));
        return records_->field(column);
    }

    TempFamily family_;
    QString path_;
    std::unique_ptr<FamilyFile> file_;
    std::unique_ptr<Records> records_;
    std::unique_ptr<ChangeHistory> history_;
    QStringList before_;
};

TEST_F(SexAndReadings, WritesOnlyTheFactsSetAsOneUndoStep) {
    // Entries are {person, sex, surname reading, given-name reading}; std::nullopt leaves a field
    // as stored, while q("") clears it.
    const CodeChanges changes = write({
        {person("A01"), q("男"), q("さとう"), q("いちろう")},
        {person("A0101"), std::nullopt, q("さとう"), std::nullopt},
        {person("A0102"), q(""), std::nullopt, q("じろう")},
    });
    EXPECT_EQ(stored("A01", Column::Sex), QVariant(q("男")));
    EXPECT_EQ(stored("A01", Column::SurnameReading), QVariant(q("さとう")));
    EXPECT_EQ(stored("A01", Column::GivenNameReading), QVariant(q("いちろう")));
    // What an entry leaves unset stays as stored; an empty value is stored as null.
    EXPECT_EQ(stored("A0101", Column::Sex), QVariant(q("女")));
    EXPECT_EQ(stored("A0101", Column::GivenNameReading), QVariant(q("はなこ")));
    EXPECT_EQ(stored("A0101", Column::SurnameReading), QVariant(q("さとう")));
    EXPECT_TRUE(stored("A0102", Column::Sex).isNull());
    EXPECT_EQ(stored("A0102", Column::GivenNameReading), QVariant(q("じろう")));
    // Every entry's code counts as rewritten, 花子's too, though her only change is her surname
    // reading.
    EXPECT_EQ(changes.rewrites(), (QSet<QString>{q("A01"), q("A0101"), q("A0102")}));
    EXPECT_TRUE(changes.namesEveryWrite());

    ASSERT_TRUE(history_->canUndo());
    EXPECT_EQ(history_->undo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(fileRows(*records_), before_);
    // The write was the only step, so once it is undone nothing is left to undo.
    EXPECT_FALSE(history_->canUndo());
}

TEST_F(SexAndReadings, RefusesTheWholeListForOnePersonItCannotWrite) {
    struct Case {
        const char* what;
        std::function<Entry()> bad;
        const char* named; // in the message
    };
    // Each bad entry follows a valid one for 花子; the whole list must be refused, so her sex stays
    // unwritten too.
    const std::vector<Case> cases = {
        {"a person no longer in the rows",
         [] {
             // 999999 is a rowid that none of the four fixture rows has.
             return Entry{999999, q("男"), std::nullopt, std::nullopt};
         },
         "もういません"},
        {"the later of two holders of a code",
         [this] {
             // 三郎 shares code A0102 with the earlier row of 次郎; an entry for the later holder is
             // refused and the error names him.
             return Entry{laterHolder("A0102"), q("男"), std::nullopt, std::nullopt};
         },
         "鈴木 三郎"},
        {"a sex that is no choice",
         [this] {
             return Entry{person("A01"), q("M"), std::nullopt, std::nullopt};
         },
         "佐藤 一郎"},
        {"a reading in katakana",
         [this] {
             return Entry{person("A01"), std::nullopt, q("サトウ"), std::nullopt};
         },
         "サトウ"},
        {"a reading in kanji",
         [this] {
             return Entry{person("A01"), std::nullopt, std::nullopt, q("一郎")};
         },
         "佐藤 一郎"},
    };
    for (const Case& c : cases) {
        try {
            write({{person("A0101"), q("男"), std::nullopt, std::nullopt}, c.bad()});
            ADD_FAILURE() << c.what << ": written";
        } catch (const StoreError& error) {
            // NotApplied says nothing reached the file, which the comparison with before_ below
            // checks row by row.
            EXPECT_EQ(error.effect(), StoreError::Effect::NotApplied) << c.what;
            EXPECT_TRUE(error.message().contains(q(c.named)))
                << c.what << error.message().toStdString();
        }
        EXPECT_EQ(fileRows(*records_), before_) << c.what;
        EXPECT_FALSE(history_->canUndo()) << c.what;
    }
}

TEST_F(SexAndReadings, WritesTheBuddhistFactsBesideTheOthersAsOneUndoStep) {
    // Fields not given in the braces stay unset, so only the ones assigned below are written.
    Entry ichiro{person("A01"), q("男")};
    ichiro.buddhistName = q("釋浄信");
    ichiro.grave = q("浜松市 海福寺墓地");
    ichiro.familyTemple = q("海福寺");
    ichiro.sect = q("浄土真宗本願寺派");
    Entry hanako{person("A0101")};
    // 花子 had no grave, so the check below shows that an empty value keeps it null and leaves her
    // other fields alone.
    hanako.grave = q("");
    write({ichiro, hanako});
    const std::pair<Column, QVariant> expected[] = {
        {Column::Sex, q("男")},
        {Column::BuddhistName, q("釋浄信")},
        {Column::Grave, q("浜松市 海福寺墓地")},
        {Column::FamilyTemple, q("海福寺")},
        {Column::Sect, q("浄土真宗本願寺派")},
    };
    for (const auto& [column, value] : expected) {
        EXPECT_EQ(stored("A01", column), value) << columnName(column).toStdString();
    }
    // Only the fact set is written; the reading she has stays.
    EXPECT_TRUE(stored("A0101", Column::Grave).isNull());
    EXPECT_EQ(stored("A0101", Column::GivenNameReading), QVariant(q("はなこ")));

    ASSERT_TRUE(history_->canUndo());
    EXPECT_EQ(history_->undo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(fileRows(*records_), before_);
}

TEST_F(SexAndReadings, AFileWithoutTheBuddhistColumnsRefusesThemAndWritesNothing) {
    TempFamily older;
    const QString path = older.writeRows(q("OLD.mdb"), {{q("A01"), q("佐藤"), q("一郎")}});
    FamilyFile file = FamilyFile::open(path);
    // Dropping the four Buddhist columns leaves the file without them; readColumns makes
    // FamilyFile see the new layout.
    for (const Column column :
         {Column::BuddhistName, Column::Grave, Column::FamilyTemple, Column::Sect}) {
        file.execute(
            QStringLiteral("ALTER TABLE \"登録\" DROP COLUMN \"%1\"").arg(columnName(column)));
    }
    file.readColumns();
    Records records(file);
    const FamilyGraph graph = FamilyGraph::build(records);
    Entry entry{*graph.byCode(q("A01")), q("男")};
    entry.familyTemple = q("海福寺");
    // Called without runAsStep, so the refusal must come from the write itself.
    try {
        sex_and_readings::write(records, graph, {entry});
        ADD_FAILURE() << "written";
    } catch (const StoreError& error) {
        EXPECT_EQ(error.effect(), StoreError::Effect::NotApplied);
        EXPECT_TRUE(error.message().contains(q("古い形式"))) << error.message().toStdString();
    }
    // Not even the sex that the file could take.
    records.openRecords(Records::kTableSource);
    ASSERT_TRUE(records.locateCode(q("A01")));
    EXPECT_TRUE(records.field(Column::Sex).isNull());
}

} // namespace

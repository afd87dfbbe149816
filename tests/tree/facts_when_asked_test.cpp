// The rows are read with their codes, names and links; a person's facts are read from the
// file when first asked for, one row at a time and then all at once. Whatever order the
// reads, writes, undos and redos come in, every row then shows what the file holds, and a
// write of one column never changes the facts it did not touch.
#include "store/change_history.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/generated_family.h"
#include "support/temp_family.h"
#include "tree/open_family.h"

#include <gtest/gtest.h>

namespace {

QString valueText(const QVariant& value) {
    return value.isNull() ? QStringLiteral("<null>") : value.toString();
}

// Every row of the file, rowid (when `withRowId`) and all columns, in rowid order.
QStringList fileRows(FamilyFile& file, bool withRowId = true) {
    QStringList rows;
    FamilyFile::Statement select(file,
                                 QStringLiteral("SELECT rowid, %1 FROM \"登録\" ORDER BY rowid")
                                     .arg(file.selectColumnList()));
    while (select.step()) {
        QStringList values;
        if (withRowId) {
            values.append(select.column(0).toString());
        }
        for (int c = 0; c < kColumnCount; ++c) {
            values.append(valueText(select.column(c + 1)));
        }
        rows.append(values.join(QLatin1Char('|')));
    }
    return rows;
}

// The columns through the cursor, walking "登録".
QStringList cursorRows(Records& records) {
    QStringList rows;
    records.openRecords(Records::kTableSource);
    for (records.moveFirst(); !records.atEnd(); records.moveNext()) {
        QStringList values;
        for (int c = 0; c < kColumnCount; ++c) {
            values.append(valueText(records.field(static_cast<Column>(c))));
        }
        rows.append(values.join(QLatin1Char('|')));
    }
    return rows;
}

// The same through visits in file order.
QStringList visitedRows(const Records& records) {
    QStringList rows;
    records.forEachRow([&rows](const Records::RowView& row) {
        QStringList values{QString::number(row.rowId())};
        for (int c = 0; c < kColumnCount; ++c) {
            values.append(valueText(row.value(static_cast<Column>(c))));
        }
        rows.append(values.join(QLatin1Char('|')));
    });
    return rows;
}

enum class Step {
    ReadOne,        // one person's facts, through the cursor
    ReadBirthOfAll, // a walk reading one fact of every row (past the single reads)
    EditFact,       // a new 備考 for a person whose facts were not asked for
    EditName,       // a new given name only: the person's facts must stay as they were
    EditUid,        // a fact that the rows read at opening do not hold
    Delete,
    Add,
    Undo,
    Redo,
    Reread, // every row read again, facts dropped
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

class FactsWhenAsked : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        path = family.folder() + QStringLiteral("generated.mdb");
        writeGeneratedFamily(path, 400, 7, false);
        open = std::make_unique<OpenFamily>(path);
        records().openRecords(Records::kTableSource);
        records().forEachRow([this](const Records::RowView& row) {
            codes.append(row.text(Column::Code).toString());
        });
    }
    Records& records() { return open->records(); }
    // A different person each time, none asked for before.
    QString nextCode() { return codes[(next += 37) % codes.size()]; }
    void edit(const QString& code, Column column, const QString& value) {
        HistoryStep step(records(), QStringLiteral("編集"), code);
        Records::Transaction transaction(records());
        ASSERT_TRUE(records().locateCode(code));
        records().setField(column, value);
        records().update();
        transaction.commit();
    }
    void run(Step step) {
        switch (step) {
        case Step::ReadOne:
            ASSERT_TRUE(records().locateCode(nextCode()));
            (void)records().text(Column::Remarks);
            return;
        case Step::ReadBirthOfAll:
            records().forEachRow(
                [](const Records::RowView& row) { (void)row.text(Column::Birth); });
            return;
        case Step::EditFact:
            edit(nextCode(), Column::Remarks, QStringLiteral("書き換えた備考"));
            return;
        case Step::EditName:
            edit(nextCode(), Column::GivenName, QStringLiteral("新名"));
            return;
        case Step::EditUid:
            edit(nextCode(), Column::PersonUid,
                 QStringLiteral("00000000-0000-4000-8000-000000000001"));
            return;
        case Step::Delete: {
            HistoryStep history(records(), QStringLiteral("削除"), QString());
            Records::Transaction transaction(records());
            ASSERT_TRUE(records().locateCode(nextCode()));
            records().deleteCurrent();
            transaction.commit();
            return;
        }
        case Step::Add: {
            HistoryStep history(records(), QStringLiteral("登録"), QString());
            Records::Transaction transaction(records());
            records().addNew();
            records().setField(Column::Code, QStringLiteral("A9901"));
            records().setField(Column::Birth, QStringLiteral("昭和45年3月12日"));
            records().update();
            transaction.commit();
            return;
        }
        case Step::Undo:
            ASSERT_EQ(open->history().undo().outcome, ChangeHistory::Outcome::Done);
            return;
        case Step::Redo:
            ASSERT_EQ(open->history().redo().outcome, ChangeHistory::Outcome::Done);
            return;
        case Step::Reread:
            ASSERT_TRUE(records().reload());
            return;
        }
    }

    TempFamily family;
    QString path;
    std::unique_ptr<OpenFamily> open;
    QStringList codes;
    qsizetype next = 0;
};

TEST_P(FactsWhenAsked, EveryRowShowsTheFile) {
    for (const Step step : GetParam().steps) {
        run(step);
        if (HasFatalFailure()) {
            return;
        }
    }
    const QStringList inFile = fileRows(records().file());
    // Asked first one by one through the cursor, then in visits once every row was read.
    EXPECT_EQ(cursorRows(records()), fileRows(records().file(), false));
    EXPECT_EQ(visitedRows(records()), inFile);
}

TEST_P(FactsWhenAsked, VisitsAskingFirstShowTheFileToo) {
    for (const Step step : GetParam().steps) {
        run(step);
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_EQ(visitedRows(records()), fileRows(records().file()));
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, FactsWhenAsked,
    ::testing::Values(
        Case{"nothing", {}}, Case{"single_reads", {Step::ReadOne, Step::ReadOne, Step::ReadOne}},
        Case{"walk_after_single_reads", {Step::ReadOne, Step::ReadBirthOfAll, Step::ReadOne}},
        Case{"name_of_unread_person", {Step::EditName, Step::EditName}},
        Case{"fact_of_unread_person", {Step::EditFact, Step::ReadOne, Step::EditUid}},
        Case{"edits_undone", {Step::EditName, Step::EditFact, Step::Undo, Step::Undo}},
        Case{"edits_undone_and_redone",
             {Step::EditFact, Step::EditName, Step::Undo, Step::Undo, Step::Redo}},
        Case{"deletion_undone", {Step::Delete, Step::ReadBirthOfAll, Step::Undo}},
        Case{"added_undone_and_redone", {Step::Add, Step::Undo, Step::Redo, Step::EditName}},
        Case{"read_again_then_edited", {Step::ReadBirthOfAll, Step::Reread, Step::EditName}},
        Case{"undo_after_reading_again", {Step::EditFact, Step::Reread, Step::Undo}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace

/*
 * Checks FactsEntryModel against a real family file in a temporary folder. SetUp writes six
 * people, stores a full set of sex and readings for A0102 and a surname reading for A0101, and
 * then loads. A test changes stored rows with write, one Records transaction per call, and must
 * call load again so the model rebuilds from a fresh FamilyGraph. Cells are found by the name a
 * row shows. The stub reader keeps proposals independent of any system dictionary.
 */
#include "ui/facts/facts_entry_model.h"

#include "family/reading_proposal.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"

#include <QAbstractItemModelTester>
#include <gtest/gtest.h>

namespace {

using Model = FactsEntryModel;

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Knows two surnames; anything else it reads kanji by kanji.
class TwoSurnames final : public KanjiReader {
public:
    // 佐藤 and 鈴木 give one word each. Any other text gives one "か" per UTF-16 unit, so 翔太 gives two,
    // and the tests expect no proposal from that. It never returns nullopt.
    std::optional<QStringList> words(const QString& text) override {
        if (text == q("佐藤")) {
            return QStringList{q("さとう")};
        }
        if (text == q("鈴木")) {
            return QStringList{q("すずき")};
        }
        return QStringList(text.size(), q("か"));
    }
};

class FactsEntryModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Rows are written out of order, so the order checked below comes from the model and not
        // from the file. BA01_01 has only a surname, and A0103 has "-" for both names.
        path_ = family_.writeRows(q("LIST.mdb"), {{q("BA01_010101"), q("鈴木"), q("幸子")},
                                                  {q("A0101"), q("佐藤"), q("花子")},
                                                  {q("A01"), q("佐藤"), q("翔太")},
                                                  {q("BA01_01"), q("先々代")},
                                                  {q("A0102"), q("佐藤"), q("次郎")},
                                                  {q("A0103"), q("-"), q("-")}});
        file_ = std::make_unique<FamilyFile>(FamilyFile::open(path_));
        records_ = std::make_unique<Records>(*file_);
        // With all three facts stored, 次郎 is complete and is left out of the list.
        write("A0102", {{Column::Sex, q("男")},
                        {Column::SurnameReading, q("さとう")},
                        {Column::GivenNameReading, q("じろう")}});
        // This stored reading differs from the reader's さとう, to show that a stored value wins over
        // a proposal.
        write("A0101", {{Column::SurnameReading, q("さと")}});
        load();
    }
    // records_ goes before file_, the reverse of SetUp, since Records is built over the
    // FamilyFile.
    void TearDown() override {
        records_.reset();
        file_.reset();
    }

    // The record is found by code, each value is set, and update writes the row before the commit.
    // The model sees the change only after load.
    void write(const char* code, const std::vector<std::pair<Column, QVariant>>& values) {
        Records::Transaction transaction(*records_);
        records_->openRecords(Records::kTableSource);
        ASSERT_TRUE(records_->locateCode(q(code)));
        for (const auto& [column, value] : values) {
            records_->setField(column, value);
        }
        records_->update();
        transaction.commit();
    }
    // Builds the graph anew from the stored rows each time. Pending entries survive a load, as the
    // reload test shows.
    void load() { model_.load(FamilyGraph::build(*records_), &reader_); }
    QStringList names() const {
        QStringList shown;
        for (int row = 0; row < model_.rowCount(); ++row) {
            shown.append(model_.name(row));
        }
        return shown;
    }
    // Returns the first row whose shown "surname given" text matches. When none matches it records
    // a failure and returns an invalid index.
    QModelIndex cell(const char* name, int column) const {
        for (int row = 0; row < model_.rowCount(); ++row) {
            if (model_.name(row) == q(name)) {
                return model_.index(row, column);
            }
        }
        ADD_FAILURE() << name << " is not listed";
        return {};
    }

    TempFamily family_;
    QString path_;
    std::unique_ptr<FamilyFile> file_;
    std::unique_ptr<Records> records_;
    TwoSurnames reader_;
    Model model_;
    // Declared after model_, so it is built once model_ exists. Fatal mode stops the test at the
    // first inconsistency the tester finds in the model's signals.
    QAbstractItemModelTester tester_{&model_,
                                     QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(FactsEntryModelTest, ListsTheMainLineageFirstAndLeavesOutTheCompleteAndPlaceholders) {
    // 次郎 is complete; "-" names need no reading, but the sex is missing.
    EXPECT_EQ(names(), (QStringList{q("佐藤 翔太"), q("佐藤 花子"), q("- -"), q("鈴木 幸子")}));
    // "-" names need no reading, so nothing is proposed for them.
    EXPECT_FALSE(cell("- -", Model::SurnameReadingColumn).data(Model::ProposalRole).toBool());
}

TEST_F(FactsEntryModelTest, ProposesOnlyForEmptyReadingsThatTheReaderKnows) {
    const QModelIndex surname = cell("佐藤 翔太", Model::SurnameReadingColumn);
    EXPECT_EQ(surname.data().toString(), q("さとう"));
    EXPECT_TRUE(surname.data(Model::ProposalRole).toBool());
    EXPECT_FALSE(surname.data(Model::EditedRole).toBool());
    // 翔太 is read only kanji by kanji: nothing proposed.
    EXPECT_EQ(cell("佐藤 翔太", Model::GivenNameReadingColumn).data().toString(), QString());
    // A stored reading shows as stored, even where the reader would say otherwise.
    const QModelIndex stored = cell("佐藤 花子", Model::SurnameReadingColumn);
    EXPECT_EQ(stored.data().toString(), q("さと"));
    EXPECT_FALSE(stored.data(Model::ProposalRole).toBool());
    // A stored reading is no proposal, so acceptProposal refuses it.
    EXPECT_FALSE(model_.acceptProposal(stored));

    EXPECT_FALSE(model_.hasEdits());
    EXPECT_TRUE(model_.acceptProposal(surname));
    EXPECT_TRUE(surname.data(Model::EditedRole).toBool());
    EXPECT_FALSE(surname.data(Model::ProposalRole).toBool());
    // entries() holds either the entries or a refusal text. Here the one entry carries only the
    // accepted surname reading, and the facts left alone stay nullopt.
    const auto entries = std::get<std::vector<sex_and_readings::Entry>>(model_.entries());
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries.front().surnameReading, q("さとう"));
    EXPECT_FALSE(entries.front().sex.has_value());
    EXPECT_FALSE(entries.front().givenNameReading.has_value());
}

TEST_F(FactsEntryModelTest, AReloadKeepsTheEntriesOfPersonsStillThereAndDropsTheOthers) {
    ASSERT_TRUE(model_.setData(cell("佐藤 花子", Model::SexColumn), q("女"), Qt::EditRole));
    ASSERT_TRUE(model_.setData(cell("鈴木 幸子", Model::SexColumn), q("女"), Qt::EditRole));
    // "F" is not a value the sex column takes, so setData refuses it.
    EXPECT_FALSE(model_.setData(cell("鈴木 幸子", Model::SexColumn), q("F"), Qt::EditRole));
    // Taken before the code changes, so the check after the reload compares identity and not code.
    const FamilyGraph::PersonId hanako = model_.person(cell("佐藤 花子", 0).row());

    // Elsewhere: 花子's facts are completed and she moves to another code; 幸子 is removed.
    write("A0101", {{Column::Code, q("A0104")},
                    {Column::Sex, q("男")},
                    {Column::GivenNameReading, q("はなこ")}});
    {
        Records::Transaction transaction(*records_);
        records_->openRecords(Records::kTableSource);
        ASSERT_TRUE(records_->locateCode(q("BA01_010101")));
        records_->deleteCurrent();
        transaction.commit();
    }
    // 花子 is complete now but stays listed for her pending sex, after "- -" under A0104. 幸子 and her
    // entry are gone.
    load();
    // 花子 stays listed for her entry, under her new code; the entry is hers, by identity.
    EXPECT_EQ(names(), (QStringList{q("佐藤 翔太"), q("- -"), q("佐藤 花子")}));
    EXPECT_EQ(model_.person(cell("佐藤 花子", 0).row()), hanako);
    EXPECT_EQ(cell("佐藤 花子", Model::SexColumn).data().toString(), q("女"));
    EXPECT_TRUE(cell("佐藤 花子", Model::SexColumn).data(Model::EditedRole).toBool());
    const auto entries = std::get<std::vector<sex_and_readings::Entry>>(model_.entries());
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries.front().person, hanako);

    // With the entry dropped, nothing keeps the now complete 花子 listed.
    model_.dropEdits();
    load();
    EXPECT_EQ(names(), (QStringList{q("佐藤 翔太"), q("- -")}));
}

TEST_F(FactsEntryModelTest, ReadingsAreKeptInHiraganaAndOthersRefusedNamingTheRow) {
    // Half-width katakana is kept as hiragana: ｼｮｳﾀ becomes しょうた.
    ASSERT_TRUE(
        model_.setData(cell("佐藤 翔太", Model::GivenNameReadingColumn), q("ｼｮｳﾀ"), Qt::EditRole));
    EXPECT_EQ(cell("佐藤 翔太", Model::GivenNameReadingColumn).data().toString(), q("しょうた"));
    // Kanji go into the cell but are flagged invalid. The refusal names the 1-based row, the shown
    // name, the column and the text.
    ASSERT_TRUE(model_.setData(cell("- -", Model::SurnameReadingColumn), q("佐藤"), Qt::EditRole));
    EXPECT_TRUE(cell("- -", Model::SurnameReadingColumn).data(Model::InvalidRole).toBool());
    const auto refusal = std::get<QString>(model_.entries());
    EXPECT_TRUE(refusal.contains(q("3行目（- -）の姓よみ「佐藤」"))) << refusal.toStdString();
}

TEST_F(FactsEntryModelTest, TheBuddhistListHoldsTheDeadMissingAFactAndKeepsEveryEntry) {
    // 平成3年 and 逝去 count as deaths, while 健在 and 不明 do not, as the listing below shows.
    write("A01", {{Column::Death, q("平成3年")}});
    write("A0101", {{Column::Death, q("逝去")}, {Column::BuddhistName, q("釋尼花")}});
    write("A0102", {{Column::Death, q("昭和60年1月1日")},
                    {Column::BuddhistName, q("釋次")},
                    {Column::Grave, q("本家の墓")},
                    {Column::FamilyTemple, q("光明寺")},
                    {Column::Sect, q("浄土真宗")}});
    write("A0103", {{Column::Death, q("健在")}});
    write("BA01_010101", {{Column::Death, q("不明")}});
    load();
    // An entry not saved, on a person the other list will not ask about.
    ASSERT_TRUE(model_.setData(cell("- -", Model::SexColumn), q("男"), Qt::EditRole));

    model_.setFacts(Model::Facts::Buddhist);
    load();
    // 次郎 is complete; "健在" and "不明" say nobody died; "- -" stays for the entry.
    EXPECT_EQ(names(), (QStringList{q("佐藤 翔太"), q("佐藤 花子"), q("- -")}));
    EXPECT_EQ(model_.firstFillColumn(), Model::BuddhistNameColumn);
    EXPECT_EQ(cell("佐藤 花子", Model::DeathColumn).data().toString(), q("逝去"));
    EXPECT_EQ(cell("佐藤 花子", Model::BuddhistNameColumn).data().toString(), q("釋尼花"));
    // Buddhist facts are kept as typed, without blanks at the ends; nothing is proposed.
    const QModelIndex temple = cell("佐藤 翔太", Model::FamilyTempleColumn);
    // A full-width space at the front and an ASCII space at the end are both trimmed.
    ASSERT_TRUE(model_.setData(temple, q("　光明寺 "), Qt::EditRole));
    EXPECT_EQ(temple.data().toString(), q("光明寺"));
    EXPECT_FALSE(temple.data(Model::InvalidRole).toBool());
    EXPECT_FALSE(cell("佐藤 翔太", Model::SurnameReadingColumn).data(Model::ProposalRole).toBool());

    // Entries follow row order: 翔太's temple first, then the sex typed on "- -" in the other list,
    // which sets no Buddhist fact.
    const auto entries = std::get<std::vector<sex_and_readings::Entry>>(model_.entries());
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].familyTemple, q("光明寺"));
    EXPECT_FALSE(entries[0].sex.has_value());
    EXPECT_EQ(entries[1].sex, q("男"));
    EXPECT_FALSE(entries[1].setsBuddhistFacts());
}

} // namespace

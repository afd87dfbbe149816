// The change log a family file keeps: one batch per commit, naming persons by 識別子 and links
// by person, so that a renumbering is no change of anyone's data.
#include "store/change_log_tables.h"
#include "store/data_folder.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"
#include "store/voiced_marks.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "sync/change_file.h"
#include "sync/change_log.h"
#include "tree/command_step.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"
#include "tree/registration.h"
#include "tree/sibling_reorder.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// 太郎 and his sons 一郎 (married to 花子, with a son 孫) and 次郎.
QString writeFamily(TempFamily& family) {
    return family.writeRows(
        q("log.mdb"), {{q("A01"), q("佐藤"), q("太郎")},
                       {q("A0101"), q("佐藤"), q("一郎"), {{q("BA0101_010101"), q("花子")}}},
                       {q("A0102"), q("佐藤"), q("次郎")},
                       {q("A010101"), q("佐藤"), q("孫")},
                       {q("BA0101_01"), q("-"), q("-")},
                       {q("BA0101_0101"), q("-"), q("-")},
                       {q("BA0101_010101"), q("鈴木"), q("花子"), {{q("A0101"), q("一郎")}}}});
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

struct LoggedBatch {
    QString command;
    QString author;
    bool received = false;
    QStringList changes; // "名 項目: 前 → 後", persons shown by given name
};

// The log as the file holds it, batch by batch; 識別子 shown as the persons' given names.
std::vector<LoggedBatch> logOf(FamilyFile& file) {
    QHash<QString, QString> names;
    FamilyFile::Statement persons(file, q("SELECT \"識別子\", \"名\" FROM \"登録\""));
    while (persons.step()) {
        names.insert(persons.column(0).toString(), persons.column(1).toString());
    }
    const auto named = [&](QString text) {
        for (auto it = names.begin(); it != names.end(); ++it) {
            text.replace(it.key(), it.value());
        }
        return text;
    };
    std::vector<LoggedBatch> log;
    // The changes as every reader of the log gets them.
    const std::vector<family_sync::Batch> read = change_file::batchesAfter(file, 0, nullptr);
    FamilyFile::Statement batches(
        file, q("SELECT \"連番\", \"操作\", \"作成者\", \"取込\" FROM \"変更バッチ\" ORDER BY 1"));
    while (batches.step()) {
        LoggedBatch batch{batches.column(1).toString(),
                          batches.column(2).toString(),
                          batches.column(3).toInt() != 0,
                          {}};
        const auto side = [&](const std::optional<QString>& value) {
            return value ? named(*value) : q("∅");
        };
        for (const family_sync::Change& change : read.at(log.size()).changes) {
            batch.changes.append(named(change.person) + q(" ") + change.column + q(": ") +
                                 side(change.before) + q(" → ") + side(change.after));
        }
        log.push_back(batch);
    }
    return log;
}

class ChangeLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        family_sync::Author::setCurrent({q("佐藤 花子"), q("installation-1")});
        path = writeFamily(family);
        open = std::make_unique<OpenFamily>(path);
    }
    Records& records() { return open->records(); }
    std::vector<LoggedBatch> log() { return logOf(records().file()); }
    void run(const char* label, const std::function<void()>& command) {
        runAsStep(records(), StepName{q(label), {}, {}}, command);
    }

    TempFamily family;
    QString path;
    std::unique_ptr<OpenFamily> open;
};

TEST_F(ChangeLogTest, AnEditIsOneBatchWithTheValueBeforeAndAfter) {
    run("上書登録", [&] {
        saveEdits(records(), {PersonEdit{q("A0102"), {{Column::Remarks, q("大工")}}}});
    });
    run("上書登録", [&] {
        saveEdits(records(), {PersonEdit{q("A0102"), {{Column::Remarks, q("棟梁")}}}});
    });
    const auto batches = log();
    ASSERT_EQ(batches.size(), 2U);
    EXPECT_EQ(batches[0].command, q("上書登録"));
    EXPECT_EQ(batches[0].author, q("佐藤 花子"));
    EXPECT_FALSE(batches[0].received);
    EXPECT_EQ(batches[0].changes, QStringList{q("次郎 備考: ∅ → 大工")});
    EXPECT_EQ(batches[1].changes, QStringList{q("次郎 備考: 大工 → 棟梁")});
}

TEST_F(ChangeLogTest, ANewChildHangsUnderHisParentByPerson) {
    RowValues child;
    child[static_cast<size_t>(Column::Code)] = q("A0103");
    child[static_cast<size_t>(Column::Surname)] = q("佐藤");
    child[static_cast<size_t>(Column::GivenName)] = q("三郎");
    run("新規登録", [&] { registration::registerPersons(records(), child, {}); });
    const auto batches = log();
    ASSERT_EQ(batches.size(), 1U);
    const QStringList& changes = batches[0].changes;
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(changes.front(), q("三郎 人: ∅ → 1"));
    EXPECT_TRUE(changes.contains(q("三郎 位置: ∅ → 太郎|*03")))
        << changes.join(u'\n').toStdString();
    EXPECT_TRUE(changes.contains(q("三郎 名: ∅ → 三郎")));
    // Neither the code nor the row number travel: each copy derives its own.
    for (const QString& change : changes) {
        EXPECT_FALSE(change.contains(q(" 当事者:")) || change.contains(q(" ID:")))
            << change.toStdString();
    }
}

TEST_F(ChangeLogTest, AReorderChangesOnlyThePlacesOfTheSiblingsItMoves) {
    run("並び換え", [&] {
        sibling_reorder::reorder(records(), q("A01"), {q("A0102"), q("A0101")});
    });
    // 孫 and 花子 got new codes, and 花子's link names 一郎 by a new code, but nobody's data
    // changed beyond the two brothers' order.
    auto batches = log();
    ASSERT_EQ(batches.size(), 1U);
    EXPECT_EQ(sorted(batches[0].changes), (QStringList{q("一郎 位置: 太郎|*01 → 太郎|*02"),
                                                       q("次郎 位置: 太郎|*02 → 太郎|*01")}));

    // An undo is a batch of its own; the log is never taken back.
    ASSERT_EQ(open->history().undo().outcome, ChangeHistory::Outcome::Done);
    batches = log();
    ASSERT_EQ(batches.size(), 2U);
    EXPECT_EQ(batches[1].command, q("元に戻す: 並び換え"));
    EXPECT_EQ(sorted(batches[1].changes), (QStringList{q("一郎 位置: 太郎|*02 → 太郎|*01"),
                                                       q("次郎 位置: 太郎|*01 → 太郎|*02")}));
    ASSERT_EQ(open->history().redo().outcome, ChangeHistory::Outcome::Done);
    batches = log();
    ASSERT_EQ(batches.size(), 3U);
    EXPECT_EQ(batches[2].command, q("やり直し: 並び換え"));
    EXPECT_EQ(batches[2].changes, batches[0].changes);
}

TEST_F(ChangeLogTest, ACommandThatFailsLeavesNoBatch) {
    EXPECT_THROW(run("上書登録",
                     [&] {
                         Records::Transaction transaction(records());
                         records().locateCode(q("A0102"));
                         records().setField(Column::Remarks, q("大工"));
                         records().update();
                         throw StoreError(q("途中で失敗"));
                     }),
                 StoreError);
    EXPECT_TRUE(log().empty());
}

TEST_F(ChangeLogTest, ALogThatCannotBeWrittenKeepsTheCommandFromTheFile) {
    // Another program broke the log: the command must not reach the file without its batch.
    records().file().execute(q("DROP TABLE \"変更\""));
    EXPECT_THROW(
        run("上書登録",
            [&] {
                saveEdits(records(), {PersonEdit{q("A0102"), {{Column::Remarks, q("大工")}}}});
            }),
        StoreError);
    FamilyFile::Statement remarks(records().file(),
                                  q("SELECT \"備考\" FROM \"登録\" WHERE \"当事者\" = 'A0102'"));
    ASSERT_TRUE(remarks.step());
    EXPECT_TRUE(remarks.column(0).isNull());
    EXPECT_FALSE(open->history().canUndo());
}

TEST(FamilyId, MadeOnceKeptByCopiesAndNewForEachNewFamily) {
    TempFamily family;
    const QString path = writeFamily(family);
    TempFamily::makeOlder(path);
    QString id;
    {
        OpenFamily open(path);
        ASSERT_TRUE(open.migration().migrated);
        id = change_log_tables::familyId(open.records().file());
    }
    EXPECT_EQ(id.size(), 36);
    // A copy (a backup, a relative's copy) is the same family.
    const QString copy = family.folder() + q("copy.mdb");
    ASSERT_TRUE(QFile::copy(path, copy));
    {
        OpenFamily again(path);
        EXPECT_EQ(change_log_tables::familyId(again.records().file()), id);
        OpenFamily copied(copy);
        EXPECT_EQ(change_log_tables::familyId(copied.records().file()), id);
    }
    // Families made from one template are families of their own.
    data_folder::ensureTemplate(family.folder());
    data_folder::createFamily(family.folder(), q("一"));
    data_folder::createFamily(family.folder(), q("二"));
    FamilyFile first = FamilyFile::open(family.folder() + q("一.mdb"));
    FamilyFile second = FamilyFile::open(family.folder() + q("二.mdb"));
    const QString firstId = change_log_tables::familyId(first);
    EXPECT_EQ(firstId.size(), 36);
    EXPECT_NE(firstId, change_log_tables::familyId(second));
}

TEST(VoicedMarks, OnlyAKanaWithACombiningMarkIsComposed) {
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"か\u3099わ", "がわ"},   // combining voiced mark
        {"ハ\u309Aン", "パン"},   // combining semi-voiced mark
        {"がわ", "がわ"},         // already one character
        {"あ\u3099", "あ\u3099"}, // no precomposed form: kept as typed
        {"\u3099か", "\u3099か"}, // a mark with nothing before it
        {"神\uFE00", "神\uFE00"}, // a variation selector stays
        {"\uF9DC", "\uF9DC"},     // a compatibility ideograph is not folded (NFC would)
        {"ｶﾞ", "ｶﾞ"},             // half-width forms are two characters the user sees
    };
    for (const auto& c : cases) {
        EXPECT_EQ(voiced_marks::compose(q(c.typed)), q(c.kept)) << c.typed;
    }
}

TEST_F(ChangeLogTest, TypedTextIsKeptWithItsVoicedMarksComposed) {
    run("上書登録", [&] {
        saveEdits(records(), {PersonEdit{q("A0102"), {{Column::GivenName, q("し\u3099ろう")}}}});
    });
    EXPECT_EQ(log().at(0).changes, QStringList{q("じろう 名: 次郎 → じろう")});
}

} // namespace

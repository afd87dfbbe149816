// A merge into the family a window has open is announced by its session like any command:
// the views hear once which persons came and changed, and the indexes serve them at once.
#include "store/change_history.h"
#include "store/change_log_tables.h"
#include "store/records.h"
#include "support/temp_family.h"
#include "sync/change_file.h"
#include "sync/merge.h"
#include "tree/command_step.h"
#include "tree/family_session.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"
#include "tree/registration.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

std::optional<qint64> rowIdOf(Records& records, const QString& code) {
    const std::optional<Records::RowView> row = records.rowWithCode(code);
    return row ? std::optional<qint64>(row->rowId()) : std::nullopt;
}

TEST(MergeAnnouncement, TheOpenSessionTellsTheMergedPersonsOnceAndFindsThemAtOnce) {
    TempFamily family;
    const QString path = family.write(
        q("SATO.mdb"), {{q("A01"), q("佐藤"), q("太郎")}, {q("A0101"), q("佐藤"), q("一郎")}});
    OpenFamily(path).records(); // both copies get their 識別子 from one opening
    const QString other = family.folder() + q("OTHER.mdb");
    ASSERT_TRUE(QFile::copy(path, other));

    // The other copy adds a son and writes a remark on 一郎.
    std::vector<family_sync::Batch> batches;
    {
        OpenFamily copy(other);
        Records& records = copy.records();
        runAsStep(records, StepName{q("新規登録"), {}, {}}, [&] {
            RowValues son;
            son[static_cast<size_t>(Column::Code)] = q("A0102");
            son[static_cast<size_t>(Column::Surname)] = q("佐藤");
            son[static_cast<size_t>(Column::GivenName)] = q("二郎");
            registration::registerPersons(records, son, {});
        });
        runAsStep(records, StepName{q("上書登録"), {}, {}}, [&] {
            saveEdits(records, {PersonEdit{q("A0101"), {{Column::Remarks, q("大工")}}}});
        });
        const QString id = change_log_tables::familyId(records.file());
        batches = change_file::read(
            change_file::text(id, change_file::batchesAfter(records.file(), 0, nullptr)), id);
    }

    FamilySession session;
    session.open(path);
    ASSERT_TRUE(session.search().find(q("二郎")).empty()); // an index built before the merge
    const qsizetype persons = session.graph().personCount();
    QSignalSpy announced(&session, &FamilySession::changed);
    // The file's two rows of code A01 (an empty top and 太郎) stay as they are.
    EXPECT_TRUE(merge::apply(*session.records(), *session.family()->changeLog(), batches)
                    .conflicts.empty());
    session.announce();
    session.announce(); // nothing more happened
    ASSERT_EQ(announced.size(), 1);
    const auto told = announced.takeFirst().front().value<FamilyChanges>();
    Records& records = *session.records();
    EXPECT_FALSE(told.wholeFamily);
    ASSERT_EQ(told.added.size(), 1U);
    EXPECT_EQ(told.added.front(), rowIdOf(records, q("A0102")));
    ASSERT_TRUE(rowIdOf(records, q("A0101")));
    EXPECT_TRUE(told.changed.value(*rowIdOf(records, q("A0101")))
                    .test(static_cast<size_t>(Column::Remarks)));
    EXPECT_FALSE(session.search().find(q("二郎")).empty());
    EXPECT_FALSE(session.search().find(q("大工")).empty());
    EXPECT_EQ(session.graph().personCount(), persons + 1);
    EXPECT_TRUE(session.graph().byCode(q("A0102")).has_value());

    // Taking the merge back is announced the same way.
    ASSERT_EQ(session.history()->undo().outcome, ChangeHistory::Outcome::Done);
    session.announce();
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.takeFirst().front().value<FamilyChanges>().removed.size(), 1U);
    EXPECT_TRUE(session.search().find(q("二郎")).empty());
}

} // namespace

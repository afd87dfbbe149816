/*
 * Checks the progress callback that Records takes on construction. Reading, building the code
 * index and sorting the code order together report one bar out of 1000 that never goes back.
 * Returning false from the callback makes construction throw WorkCancelled. The file's bytes stay
 * unchanged, and a later Records still reads every row.
 */
#include "store/family_file.h"
#include "store/records.h"
#include "support/temp_family.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// A few thousand rows, with gaps in the row ids where rows were deleted.
class RecordsProgress : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<TempFamily::Person> people;
        for (int i = 0; i < 4000; ++i) {
            people.push_back({q("A01") + QString::number(i).rightJustified(4, u'0'), q("佐藤"),
                              q("名%1").arg(i)});
        }
        path = family.write(q("test.mdb"), people);
        FamilyFile file = FamilyFile::open(path);
        // Every seventh row id goes (3, 10, 17 and so on), so the ids run with gaps and there are
        // fewer rows than the highest id.
        file.execute(q("DELETE FROM \"登録\" WHERE rowid % 7 = 3"));
    }
    TempFamily family;
    QString path;
};

TEST_F(RecordsProgress, ReadingReportsOneBarThatOnlyGrows) {
    FamilyFile file = FamilyFile::open(path);
    std::vector<qint64> reported;
    Records records(file, [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, 1000);
        reported.push_back(done);
        return true;
    });
    // Reading, the code index and the code order each report several times.
    ASSERT_GE(reported.size(), 10U);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_GE(reported.front(), 0);
    EXPECT_LE(reported.back(), 1000);
    // The last report must pass 750 of 1000, so the bar is carried near its end rather than
    // stopping within an early phase.
    EXPECT_GT(reported.back(), 750);
    records.openRecords(Records::kCodeOrderSource);
    records.moveFirst();
    EXPECT_EQ(records.text(Column::Code), q("A01"));
}

TEST_F(RecordsProgress, StoppingAtAnyPointThrowsAndLeavesTheFileAsItWas) {
    QFile original(path);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray before = original.readAll();
    original.close();
    // Stopped while reading, while indexing and while sorting.
    for (const qint64 stopAt : {1, 650, 800}) {
        SCOPED_TRACE(stopAt);
        FamilyFile file = FamilyFile::open(path);
        int calls = 0;
        EXPECT_THROW(Records(file,
                             [&](qint64 done, qint64) {
                                 ++calls;
                                 // The callback goes on while done is below stopAt; the first
                                 // report at or beyond it returns false and cancels.
                                 return done < stopAt;
                             }),
                     WorkCancelled);
        EXPECT_GT(calls, 0);
        // The same file reads in full afterwards.
        FamilyFile::Statement count(file, q("SELECT count(*) FROM \"登録\""));
        ASSERT_TRUE(count.step());
        // After a cancelled construction, a fresh Records on the same open file still counts as
        // many rows as SQL does.
        EXPECT_EQ(Records(file).rowCount(), count.columnInt(0));
    }
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

} // namespace

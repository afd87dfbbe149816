#include "family_generator.h"
#include "store/change_history.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/faulty_vfs.h"
#include "support/temp_family.h"
#include "tree/command_step.h"
#include "tree/deletion.h"
#include "tree/open_family.h"
#include "tree/overwrite_save.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// A write fails on a disk that stays broken while a large command spills its changes: the
// rows cannot be read back after the rollback. Telling the user that nothing changed would
// show an empty family as the truth.
TEST(CommandStep, AFailureAfterWhichTheRowsAreLostIsUnknown) {
    QTemporaryDir dir;
    const QString path = dir.path() + q("/佐藤.mdb");
    writeRealisticFamily(path, 3000, 7);
    FaultyVfs vfs;
    OpenFamily open(path);
    Records& records = open.records();
    // A small page cache, so that the deletion writes to the disk before it commits.
    records.file().execute(q("PRAGMA cache_size = 5"));
    vfs.reset(0, true);
    vfs.failWrite(1, SQLITE_IOERR_WRITE);
    std::optional<StoreError::Effect> effect;
    try {
        runAsStep(records, {q("削除"), q("A0101"), q("A01")},
                  [&] { deletion::deleteSubtree(records, q("A0101")); });
    } catch (const StoreError& error) {
        effect = error.effect();
    }
    ASSERT_TRUE(vfs.failedOne());
    vfs.reset();
    ASSERT_TRUE(records.rowsLost());
    ASSERT_TRUE(effect.has_value());
    EXPECT_EQ(*effect, StoreError::Effect::Unknown);
    EXPECT_FALSE(open.history().canUndo());
}

TEST(CommandStep, AFailureWithTheRowsReadBackKeepsWhatTheWriteReported) {
    TempFamily family;
    const QString path = family.writeRows(q("SATO.mdb"), {{q("A01"), q("佐藤"), q("一")}});
    FaultyVfs vfs;
    OpenFamily open(path);
    Records& records = open.records();
    vfs.reset();
    vfs.failWrite(1, SQLITE_FULL);
    std::optional<StoreError::Effect> effect;
    try {
        runAsStep(records, {q("上書登録"), q("A01"), q("A01")}, [&] {
            saveEdits(records, {PersonEdit{q("A01"), {{Column::Address, q("東京都")}}}});
        });
    } catch (const StoreError& error) {
        effect = error.effect();
    }
    vfs.reset();
    ASSERT_TRUE(effect.has_value());
    EXPECT_EQ(*effect, StoreError::Effect::NotApplied);
    EXPECT_EQ(records.rowCount(), 1);
    EXPECT_FALSE(open.history().canUndo());
}

} // namespace

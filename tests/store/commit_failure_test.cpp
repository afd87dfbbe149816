#include "store/family_file.h"
#include "store/records.h"
#include "store/store_error.h"
#include "support/faulty_vfs.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

void writeAddress(Records& records, const QString& address) {
    Records::Transaction transaction(records);
    records.openRecords(Records::kTableSource);
    records.locateCode(q("A0101"));
    records.setField(Column::Address, address);
    records.update();
    transaction.commit();
}

QString storedAddress(const QString& path) {
    return TempFamily::column(path, q("現住所")).last();
}

// The disk fails one sync after another while a change commits. Whatever SQLite made of
// it, the program reports what the file holds: a change reported as not saved is not in
// the file, one reported as saved is, and the rows the cursor shows are the file's.
TEST(CommitFailure, TheReportedOutcomeIsWhatTheFileHolds) {
    TempFamily family;
    const QString path =
        family.writeRows(q("fault.mdb"), {{q("A01"), q("上")}, {q("A0101"), q("一")}});
    FaultyVfs vfs;
    int syncsOfACommit = 0;
    {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        vfs.reset();
        writeAddress(records, q("最初"));
        syncsOfACommit = vfs.syncs();
    }
    ASSERT_GT(syncsOfACommit, 0);

    int failures = 0;
    for (int failing = 1; failing <= syncsOfACommit; ++failing) {
        SCOPED_TRACE(failing);
        const QString address = QStringLiteral("住所%1").arg(failing);
        const QString before = storedAddress(path);
        std::optional<StoreError::Effect> effect;
        QString shown;
        {
            FamilyFile file = FamilyFile::open(path);
            Records records(file);
            vfs.reset(failing);
            try {
                writeAddress(records, address);
            } catch (const StoreError& error) {
                effect = error.effect();
            }
            vfs.reset();
            if (!records.rowsLost()) {
                records.openRecords(Records::kTableSource);
                records.locateCode(q("A0101"));
                shown = records.text(Column::Address);
            }
        }
        const QString stored = storedAddress(path);
        EXPECT_TRUE(stored == address || stored == before) << stored.toStdString();
        if (!effect) {
            EXPECT_EQ(stored, address);
            continue;
        }
        ++failures;
        ASSERT_NE(*effect, StoreError::Effect::Unknown);
        EXPECT_EQ(*effect == StoreError::Effect::Applied, stored == address);
        EXPECT_EQ(shown, stored);
    }
    EXPECT_GT(failures, 0);
}

TEST(CommitFailure, RowsThatCannotBeReadBackAreReportedAsUnknown) {
    TempFamily family;
    const QString path =
        family.writeRows(q("lost.mdb"), {{q("A01"), q("上")}, {q("A0101"), q("一")}});
    FaultyVfs vfs;
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    // The next sync fails, and the open file cannot be read from then on.
    vfs.reset(1, true);
    try {
        writeAddress(records, q("どこか"));
        ADD_FAILURE() << "the failing sync was not reported";
    } catch (const StoreError& error) {
        // Not "nothing changed": an empty cursor would look like a family without persons.
        EXPECT_EQ(error.effect(), StoreError::Effect::Unknown);
        EXPECT_TRUE(records.rowsLost());
    }
    vfs.reset();
}

} // namespace

#pragma once

#include "store/schema_migration.h"
#include "store/work_progress.h"

#include <QString>
#include <QStringList>
#include <memory>

class ChangeHistory;
class FamilyFile;
class Records;
namespace family_sync {
class ChangeLog;
}

// The one open family: its file, its rows and the undo history of this opening, owned
// together and let go together. Opening first brings a file of an older program to the
// current schema (a recorded migration, keeping a copy of the file from before; no undo step
// holds it), then makes the family whole before anything is shown or
// recorded: codes left marked by an interrupted reorder are put back, empty names of the
// main lineage get their "-" and rows without an identifier get one, all in one transaction that no
// undo step holds (taking it back would only break the family again).
class OpenFamily {
public:
    // What opening found and mended.
    struct Repair {
        int markedCodesRepaired = 0;
        // Marked codes left as they were, because stripping them would give two persons one
        // code.
        QStringList unresolvedMarkers;
        int namesFilled = 0;
        // The message of a repair the disk refused; the family is open as it was.
        QString failure;
    };

    // Opens, migrates and reads the family file; `progress` hears how far the reading is and
    // may stop it (WorkCancelled: nothing but the migration was written). A migration the disk
    // refused leaves the family open in its older form, as the file holds it, with the reason
    // in migration().failure. Throws StoreError with a message for the user, also when what a
    // failed migration left in the file cannot be read back.
    OpenFamily(const QString& path, const ProgressStep& progress = {});
    ~OpenFamily();
    OpenFamily(const OpenFamily&) = delete;
    OpenFamily& operator=(const OpenFamily&) = delete;

    Records& records() { return *records_; }
    ChangeHistory& history() { return *history_; }
    // The change log every commit writes to; absent after renumberBeforeClosing.
    family_sync::ChangeLog* changeLog() { return log_.get(); }
    const Repair& repair() const { return repair_; }
    // What opening did to bring the file to the current schema.
    const schema_migration::Outcome& migration() const { return migration_; }

    // Numbers the column "ID" in table order before the family is let go, unrecorded: the
    // history ends with the file. Throws StoreError; the family itself stays intact.
    void renumberBeforeClosing(const ProgressStep& progress = {});

private:
    void repairOnOpening();

    std::unique_ptr<FamilyFile> file_;
    schema_migration::Outcome migration_;
    std::unique_ptr<Records> records_;
    std::unique_ptr<ChangeHistory> history_;
    std::unique_ptr<family_sync::ChangeLog> log_;
    Repair repair_;
};

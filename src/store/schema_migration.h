#pragma once

#include <QString>

class FamilyFile;

// Brings a family file written by an older program up to the current schema
// (kFamilySchemaVersion) when it is opened for editing. Reading a family never migrates it.
namespace schema_migration {

struct Outcome {
    bool migrated = false;
    // Where the copy of the file from before the first migration was kept; empty when none
    // was made.
    QString keptCopy;
};

// Runs the migrations the file still needs, all in one transaction, after keeping a copy of
// the file beside it ("佐藤家.mdb.移行前": not a family file to the data folder's list, so it is
// never opened or migrated itself). The file must be open and locked (FamilyFile::open).
// Throws StoreError saying why when it cannot be done; the file is then as it was and no copy
// is left behind.
Outcome migrate(FamilyFile& file);

// What to tell the user once a migration ran: that the file was updated and where the copy
// from before lies.
QString notice(const Outcome& outcome);

// The schema version the file records.
int schemaVersion(FamilyFile& file);

// The name for the copy of `familyFile` kept in `folder` before its migration: the file's own
// name with ".移行前", numbered when an earlier copy is already there.
QString keptCopyName(const QString& folder, const QString& familyFile);

} // namespace schema_migration

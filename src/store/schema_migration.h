#pragma once

#include <QString>
#include <QStringList>

class FamilyFile;

// Brings a family file written by an older program up to the current schema
// (kFamilySchemaVersion) when it is opened for editing. Reading a family never migrates it.
namespace schema_migration {

struct Outcome {
    bool migrated = false;
    // Where the copy of the file from before the first migration was kept; empty when none
    // was made or it was not needed.
    QString keptCopy;
    // Why the file could not be brought to the current schema, for the user; the file is then
    // exactly as it was, still in its older form, and no copy is left.
    QString failure;
    // What the disk reported when the migration reached the file all the same.
    QString diskError;
};

// Runs the migrations the file still needs, all in one transaction, after keeping a copy of
// the file beside it (keptCopyName: not a family file to the data folder's list, so it is
// never opened or migrated itself). The file must be open and locked (FamilyFile::open).
// A failure is judged by reading the file back: when the file is as it was, the outcome says
// why (failure) and the copy is removed; when the migration reached the file, it counts as
// done. Throws StoreError (Effect::Unknown) only when the file cannot be read back; the copy
// then stays.
Outcome migrate(FamilyFile& file);

// What to tell the user once a migration ran: that the file was updated and where the copy
// from before lies.
QString notice(const Outcome& outcome);

// The schema version the file records.
int schemaVersion(FamilyFile& file);

// The name for the copy of `familyFile` kept in `folder` before its migration: the file's own
// name with ".移行前", numbered when an earlier copy is already there. A name too long for
// that is shortened and marked with a digest of the whole name, so that the copy's name, its
// part name and the journal beside it all fit the file system's limit.
QString keptCopyName(const QString& folder, const QString& familyFile);

// The names of the copies kept of `familyFile` (its exact name) that lie in `folder`.
QStringList keptCopiesOf(const QString& folder, const QString& familyFile);

// Removes the part files that a migration killed while it kept its copy left in `folder`,
// with what SQLite kept beside them; a part whose family another program holds may still be
// written and stays. Returns the names that could not be removed.
QStringList removeLeftoverParts(const QString& folder);

} // namespace schema_migration

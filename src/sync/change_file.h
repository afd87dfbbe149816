#pragma once

#include "sync/change_log.h"

#include <QString>
#include <vector>

class FamilyFile;

// The family change file: the batches of one copy, for another copy of the same family to
// apply. One JSON object a line (docs/change-file.md): each change with its batch, author,
// time and family, and a last line that says how many changes came before it, so that a file
// cut short is told from a whole one.
namespace change_file {

inline constexpr int kFormatVersion = 1;

// The batches logged in `file` after the batch numbered `after` (0: all), in the order they
// were logged; `last` receives the number of the last one (or `after` when there is none).
std::vector<family_sync::Batch> batchesAfter(FamilyFile& file, qint64 after, qint64* last);

// The change file's text for `batches` of the family `familyId`.
QByteArray text(const QString& familyId, const std::vector<family_sync::Batch>& batches);

// Reads a change file's text, checking every line: the format version, the family (only
// `familyId` is taken), the fields and their kinds, known columns, the batches' own fields
// agreeing line by line, the closing line. Throws StoreError with a Japanese message that
// names the line. Each change carries the line it came from.
std::vector<family_sync::Batch> read(const QByteArray& text, const QString& familyId);

// Reads the file at `path` (at most input_limits::kMaxChangeFileBytes) as read() does.
std::vector<family_sync::Batch> readFile(const QString& path, const QString& familyId);

// Whom a change file is for. Each copy named here keeps its own mark: the next file for it
// starts after the last batch it was given, so that a file for a second copy leaves out
// nothing because the first was sent it. Files written without a name share one mark.
struct ExportTarget {
    QString recipient;
    bool all = false;
};

// The longest name a copy is remembered by.
inline constexpr int kMaxRecipientLength = 60;

// A copy this family exchanges changes with: one change files were written for, or the
// author of changes taken in from one. `lastWritten` (ISO 8601, UTC) is empty when no file
// was written for it yet.
struct Recipient {
    QString name;
    QString lastWritten;
};

// The copies change files were written for, the most recent first, then the authors of changes
// taken in that no file was written for yet.
std::vector<Recipient> recipients(FamilyFile& file);

// Writes the batches logged since the last file for `target.recipient` (all of them with
// `target.all`) to the change file `path`, published whole or not at all, and then remembers
// the last one written for that recipient. Returns the number of batches written. Throws
// StoreError; the mark then stays where it was.
int exportTo(FamilyFile& file, const QString& path, const ExportTarget& target);

} // namespace change_file

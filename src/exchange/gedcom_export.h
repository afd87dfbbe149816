#pragma once

#include "family/living_persons.h"
#include "store/work_progress.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <stdexcept>

class Records;

// Writes a family as a GEDCOM 5.5.1 file (UTF-8, no byte-order mark) that other genealogy
// programs read: a person per row, the families that join them, the photos copied into a
// folder beside the file. What is written, line by line, is described in gedcom_export.cpp.
namespace gedcom_export {

// The photo folder beside `gedPath`: its base name followed by this.
inline const QString kPhotoFolderSuffix = QStringLiteral("_写真");

struct Options {
    // What is written of the persons the living-person rule protects: by default nothing is
    // held back (family/living_persons.h). Left-out persons are not written, nor linked.
    family::PrivacyOptions privacy;
    QString programVersion;                  // written into the header
    QDate exportDate = QDate::currentDate(); // also the day the living-person rule counts from
};

struct Summary {
    QString path; // the file written
    int persons = 0;
    int families = 0;
    int photos = 0;
    // Children of a parent with several spouses whose other parent was not given.
    int childrenWithFirstSpouse = 0;
    family::PrivacyOptions privacy; // as the export was asked to protect
    // Persons, not unnamed placeholder rows: living persons (or marked 非公開) whose details
    // were held back, by name and code in code order, and those not written at all,
    // descendants included.
    int protectedPersons = 0;
    QStringList protectedNames; // "佐藤 健太 (A0101)"
    int leftOutPersons = 0;
    QStringList notExported; // one line each: what was left out and why
};

// The summary in Japanese for the user, one fact per line.
QString summaryText(const Summary& summary);

// Why nothing was written, in Japanese for the user. An earlier file at the target is then as
// it was, and neither a part file nor a photo folder of this export is left behind.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Writes the rows of `records` to `gedPath`, taking photos from `photoFolder` (empty when the
// family has none). The file, and the photo folder beside it, replace earlier ones only once
// complete. `progress` hears how far the work is; when it asks to stop, nothing is left behind
// and WorkCancelled is thrown. Throws ExportError.
Summary writeFamily(const Records& records, const QString& photoFolder, const QString& gedPath,
                    const Options& options, const ProgressStep& progress = {});

// Reads the family file `familyFile` without changing it (and without migrating it) and writes
// it to `gedPath`, with the photos of its photo folder in the same folder. Throws ExportError.
Summary exportFamilyFile(const QString& familyFile, const QString& gedPath, const Options& options,
                         const ProgressStep& progress = {});

} // namespace gedcom_export

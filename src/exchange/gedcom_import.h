#pragma once

#include "store/work_progress.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace gedcom {
struct Document;
class People;
struct FileCodes;
} // namespace gedcom

// Makes a new family file from a GEDCOM file: read it, let the user pick the top person of
// the main lineage, then write the family in one go with its photos and a report of
// everything that found no place. Reading throws gedcom::ReadError, writing StoreError; a
// family that fails to be written leaves nothing behind in the data folder.
class GedcomImport {
public:
    struct Person {
        int index;     // for write()
        QString label; // "佐藤 太郎 (I12, 1970–2020)"
    };

    struct Report {
        QStringList summary; // the few lines to show first
        QString text;        // everything, as written into the report file
        QString reportFile;  // the report's path; empty when it could not be written
    };

    // `progress` hears how far the reading has come; it cannot be stopped.
    static GedcomImport read(const QString& gedcomPath, const ProgressStep& progress = {});

    GedcomImport(GedcomImport&&) noexcept;
    GedcomImport& operator=(GedcomImport&&) noexcept;
    ~GedcomImport();

    // The persons of the file, in file order.
    std::vector<Person> persons() const;
    // The person offered as the top: the top of our own export's codes, else the person with
    // the most descendants in the file; none for a file without persons.
    std::optional<int> suggestedTop() const;
    // Why the suggestion is that person, for the report.
    QString suggestionReason() const;
    // The person of the xref ("I12" or "@I12@").
    std::optional<int> personByXref(QString xref) const;

    // Writes `familyName`.mdb in `dataFolder` with the photo folder and the report file
    // "<familyName>_取込報告.txt" beside it. Refuses a family name in use.
    Report write(const QString& dataFolder, const QString& familyName, int top,
                 const ProgressStep& progress = {}) const;

    // The name of the report file of a family.
    static QString reportFileName(const QString& familyName);

private:
    GedcomImport() = default;

    QString path_;
    std::unique_ptr<gedcom::Document> document_;
    std::unique_ptr<gedcom::People> people_;
    std::unique_ptr<gedcom::FileCodes> fileCodes_;
    std::optional<int> suggestedTop_;
    QString suggestionReason_;
};

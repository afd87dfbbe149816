#pragma once

#include "store/person_columns.h"
#include "store/work_progress.h"

#include <QString>
#include <stdexcept>

class Records;
namespace family {
class PrivacyFilter;
}

// Writes every person row into a workbook that the desktop's spreadsheet program opens: the
// sheet "登録" of "登録出力.xlsx" in the data folder, one row per person after a header row.
namespace spreadsheet_export {

inline const QString kWorkbookName = QStringLiteral("登録出力.xlsx");
inline const QString kSheetName = QStringLiteral("登録");
// Columns 1 to 23 of the sheet hold what the first program wrote: the header row fills 1 to
// 16, the spouse links reach 23. The person facts added since follow from column 24 on, in the
// order of their columns in the row, each headed by its column's name.
inline constexpr int kFirstFactColumn = 24;
inline constexpr int kSheetColumns = kFirstFactColumn + kColumnCount - kBaseColumnCount - 1;
// The most characters a spreadsheet cell holds; longer texts are cut there.
inline constexpr int kCellTextLimit = 32767;

// Why the workbook could not be written, in Japanese for the user. The earlier workbook, if
// any, is then as it was, and nothing half-written is left in the folder.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

struct Outcome {
    QString path;                   // the workbook written
    int rows = 0;                   // person rows written below the header row
    int shortenedCells = 0;         // texts longer than kCellTextLimit, cut to it
    qsizetype protectedPersons = 0; // whose details the privacy filter held back
    int leftOutRows = 0;            // rows not written at all
};

// Writes the rows of `records` from its first row, in its source's order, into
// `folder` + kWorkbookName (`folder` ends with a separator), with `familyName` heading the
// first column. Codes and texts are written as text, numbers as numbers. The new workbook
// replaces an earlier one only once it is complete. `progress` hears how far the writing is;
// when it asks to stop while the rows are written, nothing is left behind and WorkCancelled is
// thrown. With `privacy`, built on these rows, each row shows only what the filter lets out,
// and a row it leaves out is not written. Throws ExportError.
Outcome writeWorkbook(Records& records, const QString& folder, const QString& familyName,
                      const ProgressStep& progress = {},
                      const family::PrivacyFilter* privacy = nullptr);

} // namespace spreadsheet_export

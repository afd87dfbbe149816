#include "tree/spreadsheet_export.h"

#include "family/living_persons.h"
#include "store/lineage_codes.h"
#include "store/published_output.h"
#include "store/records.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstdio>
#include <future>
#include <optional>
#include <utility>
#include <xlsxwriter.h>

namespace spreadsheet_export {

namespace {

// Of a progress bar of 1000: writing the rows, then packing the workbook.
constexpr qint64 kRowsShare = 700;
constexpr std::chrono::milliseconds kReportEvery{50};

// Sheet columns 2 to 12 and the person-row column each one shows.
constexpr std::array<Column, 11> kPlainColumns = {
    Column::Id,      Column::Surname, Column::GivenName, Column::FormerName,
    Column::Birth,   Column::Address, Column::Phone,     Column::PhotoFile,
    Column::Remarks, Column::Death,   Column::Code};
constexpr int kFirstPlainColumn = 2;
// Pass one writes the code of link k into column 12 + k, pass two its given name into
// column 14 + k; a name written later replaces a code in the same cell.
constexpr int kLinkCodeBase = 12;
constexpr int kLinkNameBase = 14;

using SheetRow = std::array<std::optional<QVariant>, kSheetColumns + 1>; // index = column

// The sheet column of a fact added after the first program.
constexpr int factSheetColumn(Column fact) {
    return kFirstFactColumn + static_cast<int>(fact) - kBaseColumnCount;
}

// The folder's name of the lock that LibreOffice keeps beside a document it has open.
QString officeLockPath(const QString& folder) {
    return folder + QStringLiteral(".~lock.") + kWorkbookName + QLatin1Char('#');
}

[[noreturn]] void fail(const QString& folder, int error) {
    throw ExportError(QStringLiteral("「%1」を書き込めませんでした。\r\n%2\r\n%3")
                          .arg(kWorkbookName, published_output::reasonFor(error), folder));
}

// The workbook being written into its part file.
class Workbook {
public:
    Workbook(const QByteArray& path, const QByteArray& tmpdir) : tmpdir_(tmpdir) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        // Beside the workbook, so that a full disk there also fails the zip written after.
        options.tmpdir = tmpdir_.data();
        book_ = workbook_new_opt(path.constData(), &options);
    }
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    // Closing is the one way the library lets go of its temporary files; what it writes
    // then is removed by the caller.
    ~Workbook() {
        if (book_ != nullptr) {
            workbook_close(book_);
        }
    }
    lxw_workbook* get() const { return book_; }
    lxw_error close() { return workbook_close(std::exchange(book_, nullptr)); }

private:
    QByteArray tmpdir_;
    lxw_workbook* book_ = nullptr;
};

class SheetWriter {
public:
    explicit SheetWriter(lxw_worksheet* sheet) : sheet_(sheet) {}

    // Writes the cells of `row` that hold a value; an empty text leaves its cell empty.
    bool write(lxw_row_t index, const SheetRow& row) {
        for (int column = 1; column <= kSheetColumns; ++column) {
            const std::optional<QVariant>& value = row[static_cast<size_t>(column)];
            if (value && !writeCell(index, static_cast<lxw_col_t>(column - 1), *value)) {
                return false;
            }
        }
        return true;
    }

    int shortenedCells() const { return shortened_; }

private:
    bool writeCell(lxw_row_t row, lxw_col_t column, const QVariant& value) {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return worksheet_write_number(sheet_, row, column, value.toDouble(), nullptr) ==
                   LXW_NO_ERROR;
        default:
            break;
        }
        QString text = value.toString();
        if (text.size() > kCellTextLimit) {
            qsizetype cut = kCellTextLimit;
            if (text[cut - 1].isHighSurrogate()) {
                --cut; // never half a character
            }
            text.truncate(cut);
            ++shortened_;
        }
        if (text.isEmpty()) {
            return true;
        }
        // Always a text cell: "=1+1" or "S50.1.1" stay what the user typed.
        return worksheet_write_string(sheet_, row, column, text.toUtf8().constData(), nullptr) ==
               LXW_NO_ERROR;
    }

    lxw_worksheet* sheet_;
    int shortened_ = 0;
};

SheetRow headerRow(const QString& familyName) {
    SheetRow row;
    row[1] = familyName;
    for (size_t i = 0; i < kPlainColumns.size(); ++i) {
        row[kFirstPlainColumn + i] = columnName(kPlainColumns[i]);
    }
    row[13] = QStringLiteral("配偶者(1)");
    row[14] = QStringLiteral("配偶者(2)");
    row[15] = QStringLiteral("配偶者(1)名");
    row[16] = QStringLiteral("配偶者(2)名");
    for (int c = kBaseColumnCount; c < kColumnCount; ++c) {
        row[static_cast<size_t>(factSheetColumn(static_cast<Column>(c)))] =
            columnName(static_cast<Column>(c));
    }
    return row;
}

// What the privacy filter lets out of the cursor's current row; everything without one.
class ShownRow {
public:
    ShownRow(const Records::RowView& row, const family::PrivacyFilter* privacy)
        : row_(row), privacy_(privacy) {
        if (privacy != nullptr) {
            person_ = privacy->kinship().graph().byCode(row.text(Column::Code));
            if (person_ && *person_ != row.rowId()) {
                person_.reset(); // a later row holding an earlier row's code
            }
        }
    }

    bool leftOut() const { return person_ && privacy_->isLeftOut(*person_); }

    // The stored value as typed, or the text the filter shows instead. A row the graph does
    // not know by its code (none, or one a row before it holds) shows no personal details.
    QVariant field(Column column) const {
        const QVariant stored = row_.value(column);
        if (privacy_ == nullptr || !privacy_->options().protectLiving) {
            return stored;
        }
        QString shown;
        if (person_) {
            shown = privacy_->text(*person_, column);
        } else if (!isPersonalDetail(column)) {
            return stored;
        }
        if (shown == stored.toString()) {
            return stored;
        }
        return shown.isEmpty() ? QVariant() : QVariant(shown);
    }

private:
    static bool isPersonalDetail(Column column) {
        return column == Column::Birth || column == Column::Death || column == Column::Address ||
               column == Column::Phone || column == Column::PhotoFile ||
               column == Column::Remarks || column == Column::MarriageDate ||
               column == Column::DivorceDate || column == Column::AdoptionDate ||
               column == Column::DissolutionDate || column == Column::BuddhistName ||
               column == Column::Grave || column == Column::FamilyTemple || column == Column::Sect;
    }

    const Records::RowView& row_;
    const family::PrivacyFilter* privacy_;
    std::optional<FamilyGraph::PersonId> person_;
};

// The sheet row of the cursor's current person row. A null column writes nothing, so the
// cell keeps what an earlier write of the row put there.
SheetRow personRow(const ShownRow& shown) {
    SheetRow row;
    const auto put = [&row](int column, const QVariant& value) {
        if (!value.isNull()) {
            row[static_cast<size_t>(column)] = value;
        }
    };
    for (size_t i = 0; i < kPlainColumns.size(); ++i) {
        put(kFirstPlainColumn + static_cast<int>(i), shown.field(kPlainColumns[i]));
    }
    for (int k = 1; k <= lineage::kSpouseSlots; ++k) {
        put(kLinkCodeBase + k, shown.field(spouseCodeColumn(k)));
    }
    for (int k = 1; k <= lineage::kSpouseSlots; ++k) {
        put(kLinkNameBase + k, shown.field(spouseNameColumn(k)));
    }
    // An older family's file reads these as empty.
    for (int c = kBaseColumnCount; c < kColumnCount; ++c) {
        put(factSheetColumn(static_cast<Column>(c)), shown.field(static_cast<Column>(c)));
    }
    return row;
}

// Writes the whole sheet into `path`; returns the errno-style reason on failure (0 when the
// library gave none).
std::optional<int> writeSheet(Records& records, const QString& path, const QString& folder,
                              const QString& familyName, const ProgressStep& progress,
                              const family::PrivacyFilter* privacy, Outcome& outcome) {
    Workbook book(QFile::encodeName(path), QFile::encodeName(folder));
    if (book.get() == nullptr) {
        return errno;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book.get(), kSheetName.toUtf8().constData());
    if (sheet == nullptr) {
        return errno;
    }
    SheetWriter writer(sheet);
    errno = 0;
    if (!writer.write(0, headerRow(familyName))) {
        return errno;
    }
    lxw_row_t index = 0;
    int read = 0;
    ProgressTicker ticker(progressPart(progress, 0, kRowsShare), records.rowCount());
    // The rows in the order the cursor's source gives them; the cursor stays where it is.
    std::optional<int> failure;
    const auto writeRow = [&](const Records::RowView& row) {
        if (failure) {
            return;
        }
        const ShownRow shown(row, privacy);
        if (shown.leftOut()) {
            ++outcome.leftOutRows;
        } else if (!writer.write(++index, personRow(shown))) {
            failure = errno;
            return;
        }
        if (!ticker.tick(++read)) {
            throw WorkCancelled();
        }
    };
    if (records.sourceName() == Records::kCodeOrderSource) {
        records.forEachRowInCodeOrder(writeRow);
    } else {
        records.forEachRow(writeRow);
    }
    if (failure) {
        return failure;
    }
    // The library does not check its writes of the rows into its temporary file.
    if (std::fflush(sheet->optimize_tmpfile) != 0 || std::ferror(sheet->optimize_tmpfile) != 0) {
        return errno;
    }
    // Packing the workbook is a third of the time and touches nothing but the workbook: it
    // runs on a thread of its own while this one keeps reporting (it cannot be stopped).
    auto closing = std::async(std::launch::async, [&book] {
        errno = 0;
        const lxw_error result = book.close();
        return std::pair(result, errno);
    });
    while (closing.wait_for(kReportEvery) != std::future_status::ready) {
        if (progress) {
            progress(kRowsShare, 1000);
        }
    }
    const auto [closed, closeErrno] = closing.get();
    if (closed != LXW_NO_ERROR) {
        return closeErrno;
    }
    outcome.rows = static_cast<int>(index);
    outcome.shortenedCells = writer.shortenedCells();
    return std::nullopt;
}

} // namespace

Outcome writeWorkbook(Records& records, const QString& folder, const QString& familyName,
                      const ProgressStep& progress, const family::PrivacyFilter* privacy) {
    if (QFileInfo::exists(officeLockPath(folder))) {
        throw ExportError(
            QStringLiteral("「%1」は表計算ソフトで開かれています。表計算ソフトで閉じてから、"
                           "もう一度実行してください。\r\n%2")
                .arg(kWorkbookName, officeLockPath(folder)));
    }
    if (records.rowCount() >= static_cast<int>(LXW_ROW_MAX)) {
        throw ExportError(QStringLiteral("登録データーが %1 行あり、表計算ソフトの 1 シートに"
                                         "入りきらないため、出力できません。")
                              .arg(records.rowCount()));
    }
    Outcome outcome;
    outcome.path = folder + kWorkbookName;
    outcome.protectedPersons = privacy != nullptr ? privacy->protectedCount() : 0;
    // Written beside the earlier workbook and put in its place once complete and on disk; a
    // failure or a stop removes what was written.
    published_output::Publication publication;
    try {
        const QString part = publication.addFile(outcome.path);
        if (const auto error =
                writeSheet(records, part, folder, familyName, progress, privacy, outcome)) {
            fail(folder, *error);
        }
        publication.publish();
    } catch (const published_output::PublishError& error) {
        fail(folder, error.reason());
    }
    return outcome;
}

} // namespace spreadsheet_export

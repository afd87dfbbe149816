/*
 * Reads a GEDCOM file once and turns it into a new family file. read() loads the bytes up to a
 * size limit, parses them into a gedcom::Document, builds gedcom::People and the file's own codes
 * from it, and suggests a top person; every later call works on these three. write() places each
 * person under a code from the chosen top, builds one row per placed person and per added 先々代/先代
 * head, links couples, sets marriage dates, adoption and the other parent's slot, and adds family
 * remarks, 戸籍 and 別人 pairs. It writes all of this into a scratch file that takes the family's name
 * only at the end, and then saves a report of what was and was not taken in.
 */
#include "exchange/gedcom_import.h"

#include "exchange/gedcom_people.h"
#include "exchange/gedcom_person_rows.h"
#include "exchange/gedcom_photos.h"
#include "exchange/gedcom_placement.h"
#include "exchange/gedcom_reader.h"
#include "exchange/gedcom_sources.h"
#include "store/data_folder.h"
#include "store/distinct_persons.h"
#include "store/family_file.h"
#include "store/family_file_set.h"
#include "store/input_limits.h"
#include "store/leftover_files.h"
#include "store/lineage_codes.h"
#include "store/store_error.h"
#include "store/voiced_marks.h"
#include "tree/name_placeholders.h"
#include "tree/person_identifiers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <map>
#include <optional>

namespace {

// The words a placeholder row carries in its surname column; headWord returns them and
// placeholderRow stores them.
const QString kGrandparents = QStringLiteral("先々代");
const QString kParents = QStringLiteral("先代");

// A reference into the row by the column's index, so assigning to it changes the row itself.
QVariant& cell(RowValues& row, Column column) {
    return row[static_cast<size_t>(column)];
}

// The rows of the new family by code, with what the report says about them.
struct FamilyRows {
    // A std::map, so writeRows inserts the rows sorted by code and numbers their ids in that
    // order; emplace keeps the first row given for a code.
    std::map<QString, RowValues> rows;
    // One line per photo not found, each naming the person, the file and its GEDCOM line.
    QStringList missingPhotos;
    QStringList refusedPhotos; // with the reason
    // The count of photos given a name in the photo folder.
    int photos = 0;
};

// Overwrites both columns of the slot, whatever they held.
void addLink(RowValues& row, int slot, const QString& code, const QVariant& name) {
    cell(row, spouseCodeColumn(slot)) = code;
    cell(row, spouseNameColumn(slot)) = name;
}

// The back link of a spouse: slot 1, as registration writes it, unless the spouse's own
// marriages hold it.
void addBackLink(RowValues& row, const QString& code, const QVariant& name) {
    // Slots are tried from 1 upward and the first with a null code is taken; when every slot is
    // already filled, no back link is written.
    for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
        if (cell(row, spouseCodeColumn(slot)).isNull()) {
            addLink(row, slot, code, name);
            return;
        }
    }
}

// Existing remarks stay first and the new lines follow, one per line; an empty list leaves the row
// untouched.
void appendRemarks(RowValues& row, const QStringList& lines) {
    if (lines.isEmpty()) {
        return;
    }
    QStringList remarks;
    if (const QString present = cell(row, Column::Remarks).toString(); !present.isEmpty()) {
        remarks.append(present);
    }
    remarks += lines;
    cell(row, Column::Remarks) = remarks.join(QLatin1Char('\n'));
}

// The head of a spouse's family that a row stands at: "先々代" for …_01, "先代" for …_0101;
// empty for any other code.
QString headWord(const QString& code) {
    // The code must start with a letter from B to J, have at least one character before its first
    // underscore, and that part must be a main lineage; the rest, taken from the underscore on,
    // must then be exactly "_01" or "_0101".
    const qsizetype underscore = code.indexOf(u'_');
    if (underscore < 2 || code.front() < QLatin1Char('B') || code.front() > QLatin1Char('J') ||
        !lineage::isMainLineage(code.sliced(1, underscore - 1))) {
        return {};
    }
    const QStringView rest = QStringView(code).sliced(underscore);
    return rest == u"_01" ? kGrandparents : rest == u"_0101" ? kParents : QString();
}

// Only the code, the word and a new person identifier are set; the row has no given name, and
// every other column is left as RowValues holds it by default.
RowValues placeholderRow(const QString& code, const QString& surname) {
    RowValues row;
    cell(row, Column::Code) = code;
    cell(row, Column::Surname) = surname;
    cell(row, Column::PersonUid) = person_identifiers::create();
    return row;
}

// The slot in which `row` links `code`; 0 when it does not.
int linkSlot(const RowValues& row, const QString& code) {
    // Slots are compared by their text, and the first slot holding the code wins.
    for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
        if (row[static_cast<size_t>(spouseCodeColumn(slot))].toString() == code) {
            return slot;
        }
    }
    return 0;
}

// The number of slots whose code is not null; write() uses it to tell a parent with one spouse
// from one with several.
int linkCount(const RowValues& row) {
    int count = 0;
    for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
        count += row[static_cast<size_t>(spouseCodeColumn(slot))].isNull() ? 0 : 1;
    }
    return count;
}

// Whether the person's FAMC line for the family says the child was adopted into it.
bool adoptedInto(const gedcom::Node& person, const QString& familyXref) {
    // Only the first FAMC line that points to this family counts; its PEDI value, trimmed and
    // compared without regard to case, must be "adopted". With no such line the child is not
    // adopted.
    for (const gedcom::Node& line : person.children) {
        if (line.tag == QStringLiteral("FAMC") && line.pointer() == familyXref) {
            return line.childValue(u"PEDI").trimmed().compare(QStringLiteral("adopted"),
                                                              Qt::CaseInsensitive) == 0;
        }
    }
    return false;
}

// The whole table is cleared and refilled inside one transaction, so a failure part way leaves no
// partial rows: any exception rolls back when a transaction is still open and is then rethrown.
void writeRows(const QString& path, const FamilyRows& family, const ProgressStep& progress) {
    FamilyFile file = FamilyFile::open(path);
    file.execute(QStringLiteral("BEGIN"));
    try {
        file.execute(QStringLiteral("DELETE FROM \"登録\""));
        QStringList marks;
        // One "?" per column, matching the columns quotedColumnList names, in the same order.
        for (int c = 0; c < kColumnCount; ++c) {
            marks.append(QStringLiteral("?"));
        }
        FamilyFile::Statement insert(file, QStringLiteral("INSERT INTO \"登録\" (%1) VALUES (%2)")
                                               .arg(quotedColumnList(), marks.join(u',')));
        ProgressTicker ticker(progress, static_cast<qint64>(family.rows.size()));
        qint64 id = 0;
        for (const auto& [code, values] : family.rows) {
            insert.reset();
            for (int c = 0; c < kColumnCount; ++c) {
                // Parameters are numbered from 1, hence c + 1. The Id column gets 1, 2, 3… in code
                // order, whatever the row held; every other value goes through
                // voiced_marks::compose.
                insert.bind(c + 1, c == static_cast<int>(Column::Id)
                                       ? QVariant(++id)
                                       : voiced_marks::compose(values[static_cast<size_t>(c)]));
            }
            insert.step();
            ticker.tick(id);
        }
        file.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        if (file.inTransaction()) {
            file.execute(QStringLiteral("ROLLBACK"));
        }
        throw;
    }
}

// The 戸籍 the file carries and the pairs it marks 別人, written beside the rows in one
// transaction.
void writeSources(const QString& path, const std::vector<koseki::Document>& documents,
                  const std::vector<distinct_persons::Pair>& distinctPairs) {
    // With nothing to write, the file is not even opened.
    if (documents.empty() && distinctPairs.empty()) {
        return;
    }
    FamilyFile file = FamilyFile::open(path);
    file.execute(QStringLiteral("BEGIN"));
    try {
        koseki::insertAll(file, documents);
        for (const auto& [first, second] : distinctPairs) {
            distinct_persons::add(file, first, second);
        }
        file.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        if (file.inTransaction()) {
            file.execute(QStringLiteral("ROLLBACK"));
        }
        throw;
    }
}

// An empty list gives an empty string, so the report leaves out that section. Otherwise it gives a
// heading with the count, one "・" line per entry and a blank line after.
QString listed(const QString& title, const QStringList& lines) {
    if (lines.isEmpty()) {
        return {};
    }
    QString text = QStringLiteral("■ %1（%2 件）\n").arg(title).arg(lines.size());
    for (const QString& line : lines) {
        text += QStringLiteral("・") + line + QLatin1Char('\n');
    }
    return text + QLatin1Char('\n');
}

} // namespace

GedcomImport::GedcomImport(GedcomImport&&) noexcept = default;
GedcomImport& GedcomImport::operator=(GedcomImport&&) noexcept = default;
GedcomImport::~GedcomImport() = default;

QString GedcomImport::reportFileName(const QString& familyName) {
    return familyName + QStringLiteral("_取込報告.txt");
}

// Progress is reported at 300, 800 and 1000 of 1000: after reading, after parsing, and at the end.
// A file that cannot be opened is reported by its file name only.
GedcomImport GedcomImport::read(const QString& gedcomPath, const ProgressStep& progress) {
    QFile file(gedcomPath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw gedcom::ReadError(QStringLiteral("GEDCOM ファイル [ %1 ] を開けませんでした。")
                                    .arg(QFileInfo(gedcomPath).fileName()));
    }
    // One byte past the limit is enough for the reader to refuse the file; whatever the file
    // is (a device, a pipe), no more is read.
    QByteArray bytes;
    // The loop stops once the bytes pass the limit. Each request is at most 1 MiB and never more
    // than the bytes left up to limit + 1; for example, at limit − 10 bytes read, 11 more are
    // asked for. So at most limit + 1 bytes are ever held.
    while (bytes.size() <= input_limits::kMaxGedcomBytes) {
        const QByteArray chunk = file.read(
            std::min<qint64>(qint64(1) << 20, input_limits::kMaxGedcomBytes + 1 - bytes.size()));
        // An empty chunk means nothing more can be read, whether from end of file or an error.
        if (chunk.isEmpty()) {
            break;
        }
        bytes += chunk;
    }
    if (progress) {
        progress(300, 1000);
    }
    GedcomImport import;
    import.path_ = QFileInfo(gedcomPath).absoluteFilePath();
    import.document_ = std::make_unique<gedcom::Document>(gedcom::read(bytes));
    if (progress) {
        progress(800, 1000);
    }
    import.people_ = std::make_unique<gedcom::People>(*import.document_);
    import.fileCodes_ = std::make_unique<gedcom::FileCodes>(gedcom::fileCodes(*import.people_));
    // The file's own codes take precedence. Only without them is the person with the most
    // descendants suggested, and when People finds none, suggestedTop_ stays empty and there is no
    // reason text.
    if (import.fileCodes_->codes) {
        import.suggestedTop_ = import.fileCodes_->top;
        import.suggestionReason_ = QStringLiteral("ファイルの整理番号で最上位の人");
    } else if ((import.suggestedTop_ = import.people_->mostDescendants())) {
        import.suggestionReason_ = QStringLiteral("ファイルの中で子孫がもっとも多い人（%1 人）")
                                       .arg(import.people_->descendantCount(*import.suggestedTop_));
    }
    // This check follows the suggestion, so an empty file throws here and never returns an import
    // with no persons.
    if (import.people_->persons().empty()) {
        throw gedcom::ReadError(
            QStringLiteral("GEDCOM ファイルに人物（INDI）が一人もいないため、取り込めません。"));
    }
    if (progress) {
        progress(1000, 1000);
    }
    return import;
}

// Indexes run in People's order, so an index given here is what write() and personByXref use as a
// person.
std::vector<GedcomImport::Person> GedcomImport::persons() const {
    std::vector<Person> result;
    result.reserve(people_->persons().size());
    for (int p = 0; p < static_cast<int>(people_->persons().size()); ++p) {
        result.push_back({p, people_->label(p)});
    }
    return result;
}

std::optional<int> GedcomImport::suggestedTop() const {
    return suggestedTop_;
}

QString GedcomImport::suggestionReason() const {
    return suggestionReason_;
}

// Enclosing '@' signs are stripped only when something lies between them: "@I1@" becomes "I1",
// while "@@" is passed on unchanged.
std::optional<int> GedcomImport::personByXref(QString xref) const {
    if (xref.size() > 2 && xref.startsWith(QLatin1Char('@')) && xref.endsWith(QLatin1Char('@'))) {
        xref = xref.sliced(1, xref.size() - 2);
    }
    return people_->personByXref(xref);
}

// Nothing is written until the name, the free file name (compared without regard to case) and the
// top index have all been checked.
GedcomImport::Report GedcomImport::write(const QString& dataFolder, const QString& familyName,
                                         int top, const ProgressStep& progress) const {
    if (const auto problem = data_folder::newFamilyNameProblem(familyName)) {
        throw StoreError(*problem);
    }
    const QString folder = data_folder::withSeparator(dataFolder);
    const QString fileName = familyName + data_folder::kFamilyExtension;
    if (data_folder::resolveIgnoringCase(folder, fileName)) {
        throw StoreError(QStringLiteral("同名のファイルが存在します。入力し直してください。"));
    }
    if (top < 0 || top >= static_cast<int>(people_->persons().size())) {
        throw StoreError(QStringLiteral("最上位の人が GEDCOM ファイルの中に見つかりません。"));
    }

    // The codes are indexed like persons(); an empty code means the person is left out, and
    // placement.leftOut says why.
    const gedcom::Placement placement = gedcom::place(*people_, top, *fileCodes_);
    if (progress) {
        progress(100, 1000);
    }

    // The photo folder is the family's: an existing one of that name is kept and used, as a
    // new family does.
    const auto existingPhotos =
        data_folder::resolveIgnoringCase(folder, familyName + data_folder::kPhotoFolderSuffix);
    // An existing folder keeps its own spelling of the name, as resolveIgnoringCase found it.
    const QString photoFolder =
        folder + existingPhotos.value_or(familyName + data_folder::kPhotoFolderSuffix);
    GedcomPhotos photos(path_, photoFolder);

    gedcom::Tally tally;
    gedcom::PersonRows personRows(*people_, tally);
    FamilyRows family;
    // Building rows fills 100 to 500 of the overall 1000.
    const ProgressStep rowsProgress = progressPart(progress, 100, 500);
    ProgressTicker rowsTicker(rowsProgress, static_cast<qint64>(placement.codes.size()));
    for (int p = 0; p < static_cast<int>(placement.codes.size()); ++p) {
        rowsTicker.tick(p);
        const QString& code = placement.codes[static_cast<size_t>(p)];
        // Persons with no code get no row. All later lookups by code must therefore go only
        // through placed persons.
        if (code.isEmpty()) {
            continue;
        }
        gedcom::PersonRow row = personRows.build(p);
        cell(row.values, Column::Code) = code;
        name_placeholders::fill(row.values);
        // A head of a spouse's family without a surname is a placeholder, whose word exports
        // leave out ("先々代 和子" is written as "和子"); it gets its word back, as
        // registration writes it.
        if (cell(row.values, Column::Surname).isNull()) {
            // Only a row with a null surname gets the word, so a surname given in the file is
            // never replaced.
            if (const QString word = headWord(code); !word.isEmpty()) {
                cell(row.values, Column::Surname) = word;
            }
        }
        if (row.photo) {
            const GedcomPhotos::Plan plan = photos.plan(row.photo->file);
            const QString line = QStringLiteral("%1: %2（%3 行目）")
                                     .arg(people_->label(p), row.photo->file)
                                     .arg(row.photo->line);
            // Three outcomes: the photo is planned for copying and its name stored; it is refused
            // and only listed; or it is not found and only its file name is stored.
            if (plan.name) {
                cell(row.values, Column::PhotoFile) = *plan.name;
                ++family.photos;
            } else if (!plan.refusal.isEmpty()) {
                family.refusedPhotos.append(line + QStringLiteral(": ") + plan.refusal);
            } else {
                // The user may put the photo into the folder later.
                cell(row.values, Column::PhotoFile) =
                    QFileInfo(QString(row.photo->file).replace(u'\\', u'/')).fileName();
                family.missingPhotos.append(line);
            }
        }
        family.rows.emplace(code, std::move(row.values));
    }
    for (const QString& code : placement.grandparentPlaceholders) {
        // Placeholders come after the persons, and emplace does not replace a row already held
        // under the same code.
        family.rows.emplace(code, placeholderRow(code, kGrandparents));
    }
    for (const QString& code : placement.parentPlaceholders) {
        family.rows.emplace(code, placeholderRow(code, kParents));
    }
    // The slots the codes fix first, then the links back into the free slots, so that a
    // spouse's own marriage and the link to the person she married never share one.
    for (const bool back : {false, true}) {
        for (const gedcom::Couple& couple : placement.couples) {
            RowValues& principal =
                family.rows.at(placement.codes[static_cast<size_t>(couple.principal)]);
            RowValues& spouse = family.rows.at(placement.codes[static_cast<size_t>(couple.spouse)]);
            if (back) {
                // The link stores the partner's given name next to the code.
                addBackLink(spouse, cell(principal, Column::Code).toString(),
                            cell(principal, Column::GivenName));
            } else {
                addLink(principal, couple.slot, cell(spouse, Column::Code).toString(),
                        cell(spouse, Column::GivenName));
            }
        }
    }
    // What a family says of its marriage and its children: the marriage and divorce dates on
    // the spouse's row; adoption, and which spouse is the other parent when the parent has
    // several, on the child's row, for the parent the child's code hangs under.
    for (const gedcom::Family& gedcomFamily : people_->families()) {
        // A family with no husband or no wife has -1 there, which gives an empty code.
        const auto codeOf = [&placement](int person) {
            return person < 0 ? QString() : placement.codes[static_cast<size_t>(person)];
        };
        const QString husband = codeOf(gedcomFamily.husband);
        const QString wife = codeOf(gedcomFamily.wife);
        for (const gedcom::Couple& couple : placement.couples) {
            // A couple matches the family in either order of husband and wife. The dates go to the
            // spouse's row, the row that carries the marriage.
            if ((couple.principal == gedcomFamily.husband && couple.spouse == gedcomFamily.wife) ||
                (couple.principal == gedcomFamily.wife && couple.spouse == gedcomFamily.husband)) {
                RowValues& spouse =
                    family.rows.at(placement.codes[static_cast<size_t>(couple.spouse)]);
                const gedcom::MarriageDates dates = personRows.marriageDates(gedcomFamily);
                // Only an empty cell is filled, so a date already on the row is kept, and when
                // several families match the same couple, the first one's date wins.
                if (cell(spouse, Column::MarriageDate).isNull() && !dates.marriage.isEmpty()) {
                    cell(spouse, Column::MarriageDate) = dates.marriage;
                }
                if (cell(spouse, Column::DivorceDate).isNull() && !dates.divorce.isEmpty()) {
                    cell(spouse, Column::DivorceDate) = dates.divorce;
                }
            }
        }
        for (const int child : gedcomFamily.children) {
            const QString code = codeOf(child);
            // A child gets facts from this family only when the parent its code hangs under is the
            // husband or the wife; a child placed under another parent is skipped.
            const auto parent = code.isEmpty() ? std::nullopt : lineage::parentCode(code);
            if (!parent || (*parent != husband && *parent != wife)) {
                continue;
            }
            RowValues& row = family.rows.at(code);
            if (adoptedInto(*people_->persons()[static_cast<size_t>(child)].node,
                            gedcomFamily.node->xref)) {
                cell(row, Column::Adopted) = column_values::kAdopted;
            }
            // When the parent is the husband the other parent is the wife, and the reverse.
            const QString& other = *parent == husband ? wife : husband;
            const RowValues& parentRow = family.rows.at(*parent);
            // The slot is recorded only when the parent links more than one spouse, since with one
            // there is nothing to choose. For example, a parent linking spouses in slots 1 and 2,
            // with the other parent in slot 2, gives "2".
            if (const int slot = other.isEmpty() ? 0 : linkSlot(parentRow, other);
                slot > 0 && linkCount(parentRow) > 1) {
                cell(row, Column::OtherParentSlot) = QString::number(slot);
            }
        }
    }
    // A family's own facts go to the row that carries the marriage: the spouse's.
    QStringList familyFactsLeftOut;
    for (const gedcom::Family& gedcomFamily : people_->families()) {
        const QStringList lines = personRows.familyRemarks(gedcomFamily);
        if (lines.isEmpty()) {
            continue;
        }
        // The first couple matching the family, in either order, receives its remarks.
        const auto couple = std::find_if(
            placement.couples.begin(), placement.couples.end(), [&](const gedcom::Couple& c) {
                return (c.principal == gedcomFamily.husband && c.spouse == gedcomFamily.wife) ||
                       (c.principal == gedcomFamily.wife && c.spouse == gedcomFamily.husband);
            });
        if (couple == placement.couples.end()) {
            for (const QString& line : lines) {
                familyFactsLeftOut.append(
                    QStringLiteral("家族 @%1@: %2").arg(gedcomFamily.node->xref, line));
            }
            continue;
        }
        appendRemarks(family.rows.at(placement.codes[static_cast<size_t>(couple->spouse)]), lines);
        // The tally counts these lines with the persons' own remark lines for the report's
        // summary.
        tally.importedRemarkLines += static_cast<int>(lines.size());
    }

    // The 戸籍 and the persons they list, and the pairs marked 別人, by the identifiers the
    // rows were given.
    const auto uidOf = [&](int person) -> QString {
        // Persons without a code give an empty identifier. Sources then leave them unlinked, and
        // 別人 pairs are kept only when both sides have one.
        const QString& code = placement.codes[static_cast<size_t>(person)];
        return code.isEmpty() ? QString()
                              : cell(family.rows.at(code), Column::PersonUid).toString();
    };
    const gedcom_sources::SourcesRead sources(*document_);
    const std::vector<koseki::Document> documents =
        sources.documents([&](const QString& xref) -> QString {
            const std::optional<int> person = people_->personByXref(xref);
            return person ? uidOf(*person) : QString();
        });
    std::vector<distinct_persons::Pair> distinctPairs;
    for (const auto& [a, b] : people_->distinctPairs()) {
        if (const QString first = uidOf(a), second = uidOf(b);
            !first.isEmpty() && !second.isEmpty()) {
            distinctPairs.push_back(distinct_persons::pairOf(first, second));
        }
    }
    // The total count of entries, for the report's line on 戸籍.
    int importedEntries = 0;
    for (const koseki::Document& document : documents) {
        importedEntries += static_cast<int>(document.entries.size());
    }

    // Everything is written into a scratch file that becomes the family only when complete.
    const QString scratch = leftover_files::importScratchPath(folder);
    // Held until the family has its name: tidying elsewhere takes only a scratch file nobody holds.
    std::optional<leftover_files::InUse> scratchInUse;
    // Removal results are ignored; the scratch file and each of its companion files may or may not
    // exist at this point.
    const auto removeScratch = [&scratch] {
        QFile::remove(scratch);
        for (const QString& suffix : family_file_set::companionSuffixes()) {
            QFile::remove(scratch + suffix);
        }
    };
    // Decides both whether the folder is created and whether a failure removes it; an existing
    // folder is never removed.
    const bool photoFolderExisted = existingPhotos.has_value();
    try {
        // The order matters: template, in-use mark, rows, sources, photo folder, photo copies, and
        // only then the rename. That way the family file appears only when everything before it
        // has succeeded.
        FamilyFile::writeTemplate(scratch);
        scratchInUse.emplace(scratch);
        writeRows(scratch, family, progressPart(progress, 500, 850));
        writeSources(scratch, documents, distinctPairs);
        if (!photoFolderExisted &&
            !QDir(folder).mkdir(familyName + data_folder::kPhotoFolderSuffix)) {
            throw StoreError(QStringLiteral("写真フォルダ [ %1 ] を作成できませんでした。")
                                 .arg(familyName + data_folder::kPhotoFolderSuffix));
        }
        photos.copyAll();
        if (progress) {
            progress(950, 1000);
        }
        // Companion files left under the family's file name are removed before the scratch file
        // takes that name.
        family_file_set::removeStrayCompanions(folder, fileName);
        // The name is checked again just before the rename, since a file of that name may have
        // appeared since the first check.
        if (data_folder::resolveIgnoringCase(folder, fileName) ||
            !QFile::rename(scratch, folder + fileName)) {
            throw StoreError(
                QStringLiteral("家系図ファイル [ %1 ] を作成できませんでした。").arg(fileName));
        }
    } catch (...) {
        // Undoes in reverse: copied photos, the folder if this call created it (rmdir removes only
        // an empty folder), then the scratch files.
        photos.removeCopied();
        if (!photoFolderExisted) {
            QDir(folder).rmdir(familyName + data_folder::kPhotoFolderSuffix);
        }
        removeScratch();
        throw;
    }
    // After the rename the scratch file itself is gone, so this removes only its companions.
    removeScratch(); // the journal SQLite may leave behind a closed scratch file
    scratchInUse.reset();

    // The report.
    const int imported =
        static_cast<int>(std::count_if(placement.codes.begin(), placement.codes.end(),
                                       [](const QString& code) { return !code.isEmpty(); }));
    const int total = static_cast<int>(people_->persons().size());
    Report report;
    report.summary.append(QStringLiteral("GEDCOM ファイル: %1（文字コード %2%3）")
                              .arg(QFileInfo(path_).fileName(), document_->encoding,
                                   document_->sourceProgram.isEmpty()
                                       ? QString()
                                       : QStringLiteral("、作成: ") + document_->sourceProgram));
    report.summary.append(QStringLiteral("家系図「%1」に %2 人中 %3 人を取り込みました（%4 行）。")
                              .arg(familyName)
                              .arg(total)
                              .arg(imported)
                              .arg(family.rows.size()));
    QString topLine = QStringLiteral("主系統の最上位: %1").arg(people_->label(top));
    // Compares the optional suggestion with the chosen index; with no suggestion it is never
    // equal, so the top is reported as chosen.
    if (suggestedTop() == top) {
        topLine += QStringLiteral("（%1）").arg(suggestionReason());
    } else {
        topLine += QStringLiteral("（選択された人）");
    }
    report.summary.append(topLine);
    if (!placement.codeNote.isEmpty()) {
        report.summary.append(placement.codeNote);
    }
    if (const auto heads =
            placement.grandparentPlaceholders.size() + placement.parentPlaceholders.size();
        placement.keptFileCodes && heads > 0) {
        report.summary.append(
            QStringLiteral(
                "配偶者の家族に「先々代」「先代」の行がなかったため、%1 行を加えました。")
                .arg(heads));
    }
    if (total > imported) {
        report.summary.append(
            QStringLiteral("取り込めなかった人が %1 人います（理由は報告の一覧にあります）。")
                .arg(total - imported));
    }
    if (family.photos > 0 || !family.missingPhotos.isEmpty() || !family.refusedPhotos.isEmpty()) {
        QString line =
            QStringLiteral("写真: %1 人分を写真フォルダにコピーしました").arg(family.photos);
        if (!family.missingPhotos.isEmpty()) {
            line += QStringLiteral("、%1 人分は見つかりません").arg(family.missingPhotos.size());
        }
        if (!family.refusedPhotos.isEmpty()) {
            line +=
                QStringLiteral("、%1 人分は取り込みませんでした").arg(family.refusedPhotos.size());
        }
        report.summary.append(line + QStringLiteral("。"));
    }
    if (!documents.empty()) {
        report.summary.append(QStringLiteral("戸籍 %1 通と、その記載 %2 件を取り込みました。")
                                  .arg(documents.size())
                                  .arg(importedEntries));
    }
    if (!distinctPairs.empty()) {
        report.summary.append(QStringLiteral("別人と記録された %1 組を、重複の候補から外しました。")
                                  .arg(distinctPairs.size()));
    }
    if (tally.importedRemarkLines > 0) {
        report.summary.append(
            QStringLiteral(
                "入れる欄のない出来事など %1 件を、各人の備考に「%2」を付けて入れました。")
                .arg(tally.importedRemarkLines)
                .arg(gedcom::kImportedMark));
    }

    QStringList notImported;
    // Counts of zero add no line, so the section lists only what was actually left out.
    const auto count = [&notImported](int n, const QString& what) {
        if (n > 0) {
            notImported.append(QStringLiteral("%1: %2 件").arg(what).arg(n));
        }
    };
    count(tally.replacedIdentifiers,
          QStringLiteral("UUID の形でないため新しい識別子を付けた _UID"));
    // Citations taken into the 戸籍 are not counted as left out.
    count(tally.sourceCitations - sources.citationCount(), QStringLiteral("出典の引用"));
    QMap<QString, int> records;
    for (const gedcom::Node& record : document_->records) {
        // Record kinds read elsewhere are not counted; every other kind is counted by its tag.
        if (record.tag != QStringLiteral("INDI") && record.tag != QStringLiteral("FAM") &&
            record.tag != QStringLiteral("HEAD") && record.tag != QStringLiteral("TRLR") &&
            record.tag != QStringLiteral("OBJE") && record.tag != QStringLiteral("NOTE")) {
            ++records[record.tag];
        }
    }
    // SOUR records taken in as 戸籍 are subtracted, and the entry is dropped when nothing is left
    // over.
    records[QStringLiteral("SOUR")] -= static_cast<int>(documents.size());
    if (records.value(QStringLiteral("SOUR")) <= 0) {
        records.remove(QStringLiteral("SOUR"));
    }
    const QHash<QString, QString> recordNames = {
        {QStringLiteral("SOUR"), QStringLiteral("出典の記録")},
        {QStringLiteral("REPO"), QStringLiteral("保管所の記録")},
        {QStringLiteral("SUBM"), QStringLiteral("提出者の記録")},
        {QStringLiteral("SUBN"), QStringLiteral("提出の記録")}};
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        // Tags without a name of their own are shown as "記録" followed by the tag.
        count(it.value(), recordNames.value(it.key(), QStringLiteral("記録 %1").arg(it.key())));
    }
    for (auto it = tally.skippedTags.cbegin(); it != tally.skippedTags.cend(); ++it) {
        count(it.value(), QStringLiteral("読み取らなかった項目 %1").arg(it.key()));
    }
    if (!notImported.isEmpty()) {
        report.summary.append(
            QStringLiteral("取り込まなかった情報が %1 種類あります（報告の一覧にあります）。")
                .arg(notImported.size()));
    }

    // The summary comes first, then each non-empty list in a fixed order.
    report.text = report.summary.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
    report.text += listed(QStringLiteral("ファイルを読んだときの注意"), document_->notices);
    report.text += listed(QStringLiteral("つながりの問題"), people_->problems());
    report.text += listed(QStringLiteral("取り込めなかった人と婚姻"), placement.leftOut);
    report.text += listed(QStringLiteral("見つからなかった写真（ファイル名だけを入れました）"),
                          family.missingPhotos);
    report.text += listed(QStringLiteral("取り込まなかった写真"), family.refusedPhotos);
    report.text += listed(QStringLiteral("夫婦を取り込めなかったため入れられなかった家族の情報"),
                          familyFactsLeftOut);
    report.text += listed(QStringLiteral("取り込まなかった情報"), notImported);

    const QString reportPath = folder + reportFileName(familyName);
    QSaveFile out(reportPath);
    // QSaveFile replaces the report only on commit; a report that cannot be saved leaves
    // reportFile empty and throws nothing, as the family is already written.
    if (out.open(QIODevice::WriteOnly) && out.write(report.text.toUtf8()) >= 0 && out.commit()) {
        report.reportFile = reportPath;
    }
    if (progress) {
        progress(1000, 1000);
    }
    return report;
}

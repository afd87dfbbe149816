#include "exchange/gedcom_export.h"

#include "exchange/gedcom_dates.h"
#include "exchange/gedcom_families.h"
#include "exchange/gedcom_line_writer.h"
#include "exchange/gedcom_placement.h"
#include "exchange/gedcom_sources.h"
#include "family/death_text.h"
#include "family/family_graph.h"
#include "family/kinship.h"
#include "family/living_persons.h"
#include "family/privacy_choices.h"
#include "store/data_folder.h"
#include "store/distinct_persons.h"
#include "store/family_file.h"
#include "store/published_output.h"
#include "store/records.h"
#include "store/store_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cerrno>
#include <functional>

// The file, in this order:
//   HEAD        SOUR KEIFUNA (NAME, VERS), DATE, SUBM, GEDC (VERS 5.5.1, FORM), CHAR UTF-8,
//               LANG Japanese
//   SUBM        the submitter the header names
//   INDI        one per person, in code order: RESN confidential when marked 非公開;
//               NAME "/姓/ 名" with TYPE married and a second NAME of TYPE maiden when 旧姓
//               is filled, GIVN, SURN, FONE (kana readings); SEX; BIRT and DEAT with their
//               DATE and the typed text as NOTE of the event (FACT of TYPE
//               KEIFUNA_DEATH_TEXT for a death column that does not say the person died); RESI with
//               ADDR and PHON; FACT 公開 of TYPE KEIFUNA_DISCLOSURE when marked 公開; FAMC (PEDI
//               adopted, with ADOP holding the adoption's DATE) and FAMS; EVEN of TYPE 離縁
//               for a dissolved adoption; REFN (the lineage code, TYPE KEIFUNA_CODE; _KEIFUNA_CODE
//               for a code past REFN's 20 characters); _UID; ASSO (RELA 別人) for each pair
//               marked 別人 whose other person is written, under the one whose _UID sorts
//               first; NOTE (備考); OBJE (the photo)
//   FAM         HUSB, WIFE, CHIL in child-number order, MARR (with its DATE, else "Y"), DIV
//               and a citation (SOUR, PAGE, DATA TEXT) per 戸籍 that lists the person
//               (gedcom_sources.h); a protected person's are left out with his details
//   SOUR        one per 戸籍 kept as a source; left out when every person it lists of the
//               family is protected or left out
//   OBJE        FILE, the path relative to the .ged file, with FORM by the picture's content
//   TRLR
namespace gedcom_export {
namespace {

using PersonId = FamilyGraph::PersonId;

const QString kSubmitter = QStringLiteral("U1");
const QString kDisclosureType = QStringLiteral("KEIFUNA_DISCLOSURE");
// A death column that does not say the person died ("健在", "不明") is no DEAT event, which
// every reader takes for a death; a fact of our own type keeps the text.
const QString kDeathTextType = QStringLiteral("KEIFUNA_DEATH_TEXT");
// The most things left out that the summary names one by one.
constexpr qsizetype kListedLeftOut = 10;

[[noreturn]] void fail(const QString& path, int error) {
    throw ExportError(QStringLiteral("「%1」を書き込めませんでした。\n%2")
                          .arg(QDir::toNativeSeparators(path), published_output::reasonFor(error)));
}

// The FORM of a picture by its content; empty when it is no picture.
QString pictureForm(const QString& path) {
    const QByteArray format = QImageReader::imageFormat(path);
    if (format == "jpeg") {
        return QStringLiteral("jpg");
    }
    if (format == "tiff") {
        return QStringLiteral("tif");
    }
    return QString::fromLatin1(format);
}

// "1 JAN 2026", whatever the locale.
QString gedcomDay(const QDate& day) {
    static const std::array<const char*, 12> months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    return QStringLiteral("%1 %2 %3")
        .arg(day.day())
        .arg(QLatin1String(months[static_cast<size_t>(day.month() - 1)]))
        .arg(day.year());
}

// The name of a person for the summary: "佐藤 太郎 (A0101)".
QString shownPerson(const Records::RowView& row) {
    QStringList parts;
    for (Column column : {Column::Surname, Column::GivenName}) {
        if (gedcom_families::isNameGiven(row.text(column))) {
            parts.append(row.text(column).trimmed().toString());
        }
    }
    QString shown = parts.join(QLatin1Char(' '));
    if (!row.text(Column::Code).isEmpty()) {
        shown += QStringLiteral(" (%1)").arg(row.text(Column::Code));
    }
    return shown.trimmed();
}

class Exporter {
public:
    Exporter(const Records& records, const QString& photoFolder, const QString& gedPath,
             const Options& options, const ProgressStep& progress)
        : documents_(koseki::readAll(records.file())),
          distinct_(distinct_persons::read(records.file())), graph_(FamilyGraph::build(records)),
          kinship_(graph_, family::factsFromRows(graph_)),
          privacy_(kinship_, options.privacy, options.exportDate), photoFolder_(photoFolder),
          options_(options), progress_(progress), writer_(out_) {
        const QFileInfo ged(gedPath);
        folder_ = ged.absolutePath();
        gedName_ = ged.fileName();
        photoFolderName_ = ged.completeBaseName() + kPhotoFolderSuffix;
        summary_.path = ged.absoluteFilePath();
    }

    Summary run() {
        const QFileInfo folder(folder_);
        if (!folder.isDir()) {
            fail(summary_.path, ENOENT);
        }
        if (QFileInfo(summary_.path).isDir()) {
            throw ExportError(QStringLiteral("「%1」はフォルダーです。出力先のファイル名を"
                                             "指定してください。")
                                  .arg(QDir::toNativeSeparators(summary_.path)));
        }
        layout_ = gedcom_families::layOut(
            kinship_, [this](PersonId person) { return privacy_.isLeftOut(person); },
            [this](PersonId person, Column column) { return privacy_.text(person, column); });
        for (size_t i = 0; i < layout_.persons.size(); ++i) {
            xrefs_.insert(layout_.persons[i], QStringLiteral("I%1").arg(i + 1));
        }
        chooseDistinctPairs();
        chooseSources();
        writeHeader();
        ProgressTicker ticker(progressPart(progress_, 0, 300),
                              static_cast<qint64>(layout_.persons.size()), 256);
        qint64 done = 0;
        for (PersonId person : layout_.persons) {
            writePerson(person);
            if (!ticker.tick(++done)) {
                throw WorkCancelled();
            }
        }
        for (size_t i = 0; i < layout_.families.size(); ++i) {
            writeFamily(static_cast<int>(i));
        }
        for (size_t i = 0; i < documents_.size(); ++i) {
            if (const auto xref = sourceXrefs_.constFind(i); xref != sourceXrefs_.cend()) {
                gedcom_sources::writeRecord(writer_, *xref, documents_[i], documents_);
            }
        }
        for (qsizetype i = 0; i < photos_.size(); ++i) {
            writer_.record(u"OBJE", QStringLiteral("O%1").arg(i + 1));
            writer_.line(1, u"FILE", photoFolderName_ + QLatin1Char('/') + photos_[i].name);
            writer_.line(2, u"FORM", photos_[i].form);
        }
        writer_.record(u"TRLR");

        summary_.persons = static_cast<int>(layout_.persons.size());
        summary_.families = static_cast<int>(layout_.families.size());
        summary_.photos = static_cast<int>(photos_.size());
        summary_.childrenWithFirstSpouse = layout_.childrenWithFirstSpouse;
        summary_.privacy = options_.privacy;
        countProtected();
        listEmptyPlaceholders();
        writeFiles();
        return summary_;
    }

private:
    // The 戸籍 written and their citations: a document goes when it lists a person written
    // with his details, or lists nobody of the family.
    void chooseSources() {
        QHash<QString, PersonId> byUid;
        for (PersonId person : layout_.persons) {
            if (const QStringView uid = graph_.row(person).text(Column::PersonUid);
                !uid.isEmpty()) {
                byUid.insert(uid.toString(), person);
            }
        }
        int written = 0;
        for (size_t d = 0; d < documents_.size(); ++d) {
            const koseki::Document& document = documents_[d];
            bool linked = false;
            bool cited = false;
            for (size_t e = 0; e < document.entries.size(); ++e) {
                const QString& uid = document.entries[e].personUid;
                linked = linked || !uid.isEmpty();
                const auto person = byUid.constFind(uid);
                if (uid.isEmpty() || person == byUid.cend() || privacy_.isProtected(*person)) {
                    continue;
                }
                cited = true;
                citations_[*person].push_back({d, e});
            }
            if (cited || !linked) {
                sourceXrefs_.insert(d, QStringLiteral("S%1").arg(++written));
            } else {
                summary_.notExported.append(
                    QStringLiteral("戸籍「%1」: 記載された人がみな保護されています")
                        .arg(koseki::title(document)));
            }
        }
    }

    void writeCitations(PersonId person) {
        for (const auto& [d, e] : citations_.value(person)) {
            gedcom_sources::writeCitation(writer_, sourceXrefs_.value(d), static_cast<int>(e + 1),
                                          documents_[d].entries[e], true);
        }
    }

    struct Photo {
        QString name; // the file's real name in the family's photo folder
        QString form;
    };

    // Persons, not the rows that stand for a spouse's unnamed forebears: those the filter
    // protects when nothing tells their age, and they carry nothing to protect.
    void countProtected() {
        for (PersonId person : graph_.personsInCodeOrder()) {
            if (graph_.kind(person) == FamilyGraph::Kind::Placeholder &&
                !gedcom_families::hasOwnName(graph_, person)) {
                continue;
            }
            if (privacy_.isProtected(person)) {
                ++summary_.protectedPersons;
                summary_.protectedNames.append(shownPerson(graph_.row(person)));
            }
            if (privacy_.isLeftOut(person)) {
                ++summary_.leftOutPersons;
            }
        }
    }

    void listEmptyPlaceholders() {
        const std::vector<PersonId>& empty = layout_.placeholdersLeftOut;
        if (empty.empty()) {
            return;
        }
        QStringList codes;
        for (size_t i = 0; i < std::min<size_t>(empty.size(), kListedLeftOut); ++i) {
            codes.append(graph_.code(empty[i]).toString());
        }
        if (empty.size() > static_cast<size_t>(kListedLeftOut)) {
            codes.append(QStringLiteral("ほか %1 行").arg(empty.size() - kListedLeftOut));
        }
        summary_.notExported.append(
            QStringLiteral(
                "名前も書き出す記載もなく、だれともつながらない「先々代」「先代」の行 %1 行 (%2)")
                .arg(empty.size())
                .arg(codes.join(QStringLiteral("、"))));
    }

    void writeHeader() {
        writer_.record(u"HEAD");
        writer_.line(1, u"SOUR", u"KEIFUNA");
        writer_.line(2, u"NAME", u"ケイフナ");
        if (!options_.programVersion.isEmpty()) {
            writer_.line(2, u"VERS", options_.programVersion);
        }
        writer_.line(1, u"DATE", gedcomDay(options_.exportDate));
        writer_.line(1, u"FILE", gedName_);
        writer_.pointer(1, u"SUBM", kSubmitter);
        writer_.line(1, u"GEDC");
        writer_.line(2, u"VERS", u"5.5.1");
        writer_.line(2, u"FORM", u"LINEAGE-LINKED");
        writer_.line(1, u"CHAR", u"UTF-8");
        writer_.line(1, u"LANG", u"Japanese");
        writer_.record(u"SUBM", kSubmitter);
        writer_.line(1, u"NAME", u"ケイフナ");
    }

    static QString nameValue(QStringView surname, QStringView given) {
        if (surname.isEmpty()) {
            return given.toString();
        }
        return given.isEmpty() ? QStringLiteral("/%1/").arg(surname)
                               : QStringLiteral("/%1/ %2").arg(surname, given);
    }

    static QString nameIn(const std::function<QString(Column)>& shown, Column column) {
        const QString text = shown(column);
        return gedcom_families::isNameGiven(text) ? text.trimmed() : QString();
    }

    // The names as the privacy filter shows them.
    void writeNames(const std::function<QString(Column)>& shown) {
        const QString surname = nameIn(shown, Column::Surname);
        const QString given = nameIn(shown, Column::GivenName);
        const QString former = nameIn(shown, Column::FormerName);
        if (!surname.isEmpty() || !given.isEmpty()) {
            writer_.line(1, u"NAME", nameValue(surname, given));
            if (!former.isEmpty()) {
                writer_.line(2, u"TYPE", u"married");
            }
            if (!given.isEmpty()) {
                writer_.line(2, u"GIVN", given);
            }
            if (!surname.isEmpty()) {
                writer_.line(2, u"SURN", surname);
            }
            const QString reading = QStringLiteral("%1 %2")
                                        .arg(shown(Column::SurnameReading).trimmed(),
                                             shown(Column::GivenNameReading).trimmed())
                                        .trimmed();
            if (!reading.isEmpty()) {
                writer_.line(2, u"FONE", reading);
                writer_.line(3, u"TYPE", u"kana");
            }
        }
        if (!former.isEmpty()) {
            writer_.line(1, u"NAME", nameValue(former, given));
            writer_.line(2, u"TYPE", u"maiden");
            if (!given.isEmpty()) {
                writer_.line(2, u"GIVN", given);
            }
            writer_.line(2, u"SURN", former);
        }
    }

    // The event with its DATE and, when the value does not give the typed text back, that
    // text as a NOTE of the event: GEDCOM allows no NOTE under a DATE, and other programs
    // keep a note of the event.
    void writeEvent(QStringView tag, QStringView typed) {
        if (typed.trimmed().isEmpty()) {
            return;
        }
        writer_.line(1, tag);
        const auto date = gedcom_dates::fromTyped(typed);
        if (!date) {
            return;
        }
        writer_.line(2, u"DATE", date->value);
        if (!date->note.isEmpty()) {
            writer_.line(2, u"NOTE", date->note);
        }
    }

    // The adoption's date as an event of the family the person was adopted into, as Gramps
    // writes it.
    void writeAdoption(QStringView date, const QString& family) {
        if (date.trimmed().isEmpty()) {
            return;
        }
        writeEvent(u"ADOP", date);
        writer_.pointer(2, u"FAMC", family);
        writer_.line(3, u"ADOP", u"BOTH");
    }

    // GEDCOM has no event for 離縁; an event of that type keeps it (Gramps keeps it as an
    // event of its own type). Words in place of a date stay as the event's description.
    void writeDissolution(QStringView typed) {
        if (typed.trimmed().isEmpty()) {
            return;
        }
        if (gedcom_dates::fromTyped(typed)) {
            writeEvent(u"EVEN", typed);
        } else {
            writer_.line(1, u"EVEN", typed.trimmed());
        }
        writer_.line(2, u"TYPE", gedcom::kDissolutionType);
    }

    // 墓所 as the burial's place, 宗派 as the religion, 戒名 and 菩提寺 as facts of their type.
    void writeMemorialFacts(const std::function<QString(Column)>& shown) {
        if (const QString grave = shown(Column::Grave).trimmed(); !grave.isEmpty()) {
            writer_.line(1, u"BURI");
            writer_.line(2, u"PLAC", grave);
        }
        if (const QString sect = shown(Column::Sect).trimmed(); !sect.isEmpty()) {
            writer_.line(1, u"RELI", sect);
        }
        const std::pair<Column, const QString&> facts[] = {
            {Column::BuddhistName, gedcom::kBuddhistNameType},
            {Column::FamilyTemple, gedcom::kFamilyTempleType}};
        for (const auto& [column, type] : facts) {
            if (const QString value = shown(column).trimmed(); !value.isEmpty()) {
                writer_.line(1, u"FACT", value);
                writer_.line(2, u"TYPE", type);
            }
        }
    }

    void writePerson(PersonId person) {
        const Records::RowView row = graph_.row(person);
        const auto shown = [this, person](Column column) { return privacy_.text(person, column); };
        writer_.record(u"INDI", xrefs_.value(person));
        const Kinship::Facts facts = kinship_.facts(person);
        if (facts.disclosure == family::Disclosure::Private) {
            writer_.line(1, u"RESN", u"confidential");
        }
        writeNames(shown);
        writer_.line(1, u"SEX",
                     facts.sex == family::Sex::Male     ? u"M"
                     : facts.sex == family::Sex::Female ? u"F"
                                                        : u"U");
        writeEvent(u"BIRT", shown(Column::Birth));
        const QString death = shown(Column::Death);
        if (family::saysDied(death)) {
            writeEvent(u"DEAT", death);
        } else if (!death.trimmed().isEmpty()) {
            writer_.line(1, u"FACT", death.trimmed());
            writer_.line(2, u"TYPE", kDeathTextType);
        }
        writeMemorialFacts(shown);
        const QString address = shown(Column::Address).trimmed();
        const QString phone = shown(Column::Phone).trimmed();
        if (!address.isEmpty() || !phone.isEmpty()) {
            writer_.line(1, u"RESI");
            if (!address.isEmpty()) {
                writer_.line(2, u"ADDR", address);
            }
            if (!phone.isEmpty()) {
                writer_.line(2, u"PHON", phone);
            }
        }
        if (facts.disclosure == family::Disclosure::Public) {
            // GEDCOM has no word for a person to be published; a fact of our own type keeps
            // the choice through other programs (Gramps keeps it as an attribute).
            writer_.line(1, u"FACT", column_values::kDisclosurePublic);
            writer_.line(2, u"TYPE", kDisclosureType);
        }
        if (const auto child = layout_.childIn.constFind(person); child != layout_.childIn.cend()) {
            writer_.pointer(1, u"FAMC", familyXref(*child));
            if (facts.adopted) {
                writer_.line(2, u"PEDI", u"adopted");
                writeAdoption(shown(Column::AdoptionDate), familyXref(*child));
            }
        }
        writeDissolution(shown(Column::DissolutionDate));
        for (int family : layout_.spouseIn.value(person)) {
            writer_.pointer(1, u"FAMS", familyXref(family));
        }
        if (const QStringView code = row.text(Column::Code); code.size() > gedcom::kRefnSize) {
            writer_.line(1, gedcom::kLongCodeTag, code);
        } else if (!code.isEmpty()) {
            writer_.line(1, u"REFN", code);
            writer_.line(2, u"TYPE", gedcom::kCodeType);
        }
        if (!row.text(Column::PersonUid).isEmpty()) {
            writer_.line(1, u"_UID", row.text(Column::PersonUid));
        }
        for (const QString& other : distinctFrom_.value(person)) {
            writer_.pointer(1, u"ASSO", other);
            writer_.line(2, u"RELA", gedcom::kDistinctRelation);
        }
        if (const QString remarks = shown(Column::Remarks); !remarks.trimmed().isEmpty()) {
            writer_.line(1, u"NOTE", remarks);
        }
        if (const auto photo = photoOf(row, shown(Column::PhotoFile).trimmed())) {
            writer_.pointer(1, u"OBJE", QStringLiteral("O%1").arg(*photo + 1));
        }
        writeCitations(person);
    }

    // The pairs marked 別人 whose persons are both written, by the xref of the second, under
    // the first (by identifier).
    void chooseDistinctPairs() {
        QHash<QString, PersonId> written;
        for (const PersonId person : layout_.persons) {
            if (const QStringView uid = graph_.row(person).text(Column::PersonUid);
                !uid.isEmpty()) {
                written.insert(uid.toString(), person);
            }
        }
        std::vector<distinct_persons::Pair> pairs(distinct_.begin(), distinct_.end());
        std::sort(pairs.begin(), pairs.end());
        for (const auto& [first, second] : pairs) {
            const auto a = written.constFind(first);
            const auto b = written.constFind(second);
            if (a != written.cend() && b != written.cend() && *a != *b) {
                distinctFrom_[*a].append(xrefs_.value(*b));
            }
        }
    }

    // The photo record of the row's photo, added on first use; none when there is no
    // readable picture (told in the summary).
    std::optional<qsizetype> photoOf(const Records::RowView& row, const QString& name) {
        if (name.isEmpty()) {
            return std::nullopt;
        }
        const auto found = photoFolder_.isEmpty()
                               ? std::nullopt
                               : data_folder::resolveIgnoringCase(photoFolder_, name);
        if (!found) {
            summary_.notExported.append(
                QStringLiteral("写真「%1」(%2): ファイルがありません").arg(name, shownPerson(row)));
            return std::nullopt;
        }
        if (const auto known = photoIndex_.constFind(*found); known != photoIndex_.cend()) {
            return *known;
        }
        const QString form = pictureForm(data_folder::withSeparator(photoFolder_) + *found);
        if (form.isEmpty()) {
            summary_.notExported.append(
                QStringLiteral("写真「%1」(%2): 画像として読めないファイルです")
                    .arg(name, shownPerson(row)));
            return std::nullopt;
        }
        photos_.append({*found, form});
        photoIndex_.insert(*found, photos_.size() - 1);
        return photos_.size() - 1;
    }

    static QString familyXref(int family) { return QStringLiteral("F%1").arg(family + 1); }

    void writeFamily(int index) {
        const gedcom_families::Family& family = layout_.families[static_cast<size_t>(index)];
        writer_.record(u"FAM", familyXref(index));
        if (family.husband) {
            writer_.pointer(1, u"HUSB", xrefs_.value(*family.husband));
        }
        if (family.wife) {
            writer_.pointer(1, u"WIFE", xrefs_.value(*family.wife));
        }
        for (PersonId child : family.children) {
            writer_.pointer(1, u"CHIL", xrefs_.value(child));
        }
        if (!family.marriedIn) {
            return;
        }
        // A protected partner's marriage keeps its dates to itself; that it was is told.
        const QString married = privacy_.text(*family.marriedIn, Column::MarriageDate);
        if (married.trimmed().isEmpty()) {
            writer_.line(1, u"MARR", u"Y");
        } else {
            writeEvent(u"MARR", married);
        }
        const QString divorced = privacy_.text(*family.marriedIn, Column::DivorceDate);
        if (!divorced.trimmed().isEmpty()) {
            writeEvent(u"DIV", divorced);
        } else if (kinship_.facts(*family.marriedIn).divorced) {
            writer_.line(1, u"DIV", u"Y");
        }
    }

    // The file and its photos are published together (store/published_output.h). Without
    // photos, a photo folder of an earlier export of this program goes with the file it
    // belonged to; a folder of that name that the user made stays as it is.
    void writeFiles() {
        try {
            published_output::Publication publication;
            const QString photoTarget = folder_ + QLatin1Char('/') + photoFolderName_;
            if (photos_.isEmpty()) {
                publication.retireFolder(photoTarget);
            } else {
                publication.addFolder(photoTarget);
                copyPhotos(publication, photoTarget);
            }
            publication.writeFile(summary_.path, out_);
            publication.publish();
        } catch (const StoreError& error) {
            throw ExportError(error.message());
        }
    }

    void copyPhotos(published_output::Publication& publication, const QString& photoTarget) {
        ProgressTicker ticker(progressPart(progress_, 300, 1000), photos_.size(), 1);
        qint64 done = 0;
        for (const Photo& photo : photos_) {
            QFile source(data_folder::withSeparator(photoFolder_) + photo.name);
            if (!source.open(QIODevice::ReadOnly)) {
                throw ExportError(QStringLiteral("写真「%1」を読めませんでした。")
                                      .arg(QDir::toNativeSeparators(source.fileName())));
            }
            const QByteArray bytes = source.readAll();
            if (source.error() != QFileDevice::NoError) {
                throw ExportError(QStringLiteral("写真「%1」を読めませんでした。")
                                      .arg(QDir::toNativeSeparators(source.fileName())));
            }
            publication.writeIntoFolder(photoTarget, photo.name, bytes);
            if (!ticker.tick(++done)) {
                throw WorkCancelled();
            }
        }
    }

    std::vector<koseki::Document> documents_;
    QSet<distinct_persons::Pair> distinct_;
    QHash<PersonId, QStringList> distinctFrom_; // xrefs of the other persons, by the first
    QHash<size_t, QString> sourceXrefs_;        // by index into documents_
    QHash<PersonId, std::vector<std::pair<size_t, size_t>>> citations_; // document, entry
    FamilyGraph graph_;
    Kinship kinship_;
    family::PrivacyFilter privacy_;
    QString photoFolder_;
    Options options_;
    ProgressStep progress_;
    QByteArray out_;
    GedcomLineWriter writer_;
    QString folder_;
    QString gedName_;
    QString photoFolderName_;
    gedcom_families::Layout layout_;
    QHash<PersonId, QString> xrefs_;
    QList<Photo> photos_;
    QHash<QString, qsizetype> photoIndex_;
    Summary summary_;
};

} // namespace

QString summaryText(const Summary& summary) {
    QStringList lines;
    lines.append(
        QStringLiteral("「%1」に出力しました。").arg(QDir::toNativeSeparators(summary.path)));
    lines.append(QStringLiteral("人物 %1 人、家族 %2 組、写真 %3 枚")
                     .arg(summary.persons)
                     .arg(summary.families)
                     .arg(summary.photos));
    if (const QString protection = family::protectionSummary(
            summary.privacy, summary.protectedPersons, summary.leftOutPersons);
        !protection.isEmpty()) {
        lines.append(protection);
        QStringList names = summary.protectedNames.first(
            std::min<qsizetype>(summary.protectedNames.size(), kListedLeftOut));
        if (summary.protectedNames.size() > kListedLeftOut) {
            names.append(
                QStringLiteral("ほか %1 人").arg(summary.protectedNames.size() - kListedLeftOut));
        }
        lines.append(QStringLiteral("保護した人: ") + names.join(QStringLiteral("、")));
    }
    if (summary.childrenWithFirstSpouse > 0) {
        lines.append(QStringLiteral("配偶者が複数いる親の子 %1 人は、もう一方の親が登録されて"
                                    "いないため、第1配偶者との子としました。")
                         .arg(summary.childrenWithFirstSpouse));
    }
    if (!summary.notExported.isEmpty()) {
        // A family whose photo folder went missing would otherwise fill the screen.
        lines.append(QStringLiteral("出力しなかったもの (%1 件):").arg(summary.notExported.size()));
        for (const QString& line : summary.notExported.first(
                 std::min<qsizetype>(summary.notExported.size(), kListedLeftOut))) {
            lines.append(QStringLiteral("・") + line);
        }
        if (summary.notExported.size() > kListedLeftOut) {
            lines.append(
                QStringLiteral("・ほか %1 件").arg(summary.notExported.size() - kListedLeftOut));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

Summary writeFamily(const Records& records, const QString& photoFolder, const QString& gedPath,
                    const Options& options, const ProgressStep& progress) {
    return Exporter(records, photoFolder, gedPath, options, progress).run();
}

Summary exportFamilyFile(const QString& familyFile, const QString& gedPath, const Options& options,
                         const ProgressStep& progress) {
    try {
        FamilyFile file = FamilyFile::openForReading(familyFile);
        const Records records(file, progressPart(progress, 0, 300));
        const QFileInfo info(familyFile);
        const auto photoFolder = data_folder::photoFolderOf(info.absolutePath(), info.fileName());
        return writeFamily(records,
                           photoFolder ? info.absolutePath() + QLatin1Char('/') + *photoFolder
                                       : QString(),
                           gedPath, options, progressPart(progress, 300, 1000));
    } catch (const StoreError& error) {
        throw ExportError(error.message());
    }
}

} // namespace gedcom_export

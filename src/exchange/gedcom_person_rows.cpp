#include "exchange/gedcom_person_rows.h"

#include "exchange/gedcom_date_text.h"
#include "exchange/gedcom_dates.h"
#include "exchange/gedcom_placement.h"
#include "tree/person_identifiers.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace gedcom {

namespace {

// Events and attributes of a person or a family, by the words a Japanese family history uses.
const QHash<QString, QString>& eventLabels() {
    static const QHash<QString, QString> labels = {
        {QStringLiteral("BIRT"), QStringLiteral("出生")},
        {QStringLiteral("DEAT"), QStringLiteral("死亡")},
        {QStringLiteral("CHR"), QStringLiteral("洗礼")},
        {QStringLiteral("BAPM"), QStringLiteral("洗礼")},
        {QStringLiteral("CHRA"), QStringLiteral("成人洗礼")},
        {QStringLiteral("CONF"), QStringLiteral("堅信")},
        {QStringLiteral("FCOM"), QStringLiteral("初聖体")},
        {QStringLiteral("ORDN"), QStringLiteral("叙階")},
        {QStringLiteral("BARM"), QStringLiteral("バル・ミツワー")},
        {QStringLiteral("BASM"), QStringLiteral("バト・ミツワー")},
        {QStringLiteral("BLES"), QStringLiteral("祝福")},
        {QStringLiteral("BURI"), QStringLiteral("埋葬")},
        {QStringLiteral("CREM"), QStringLiteral("火葬")},
        {QStringLiteral("ADOP"), QStringLiteral("養子縁組")},
        {QStringLiteral("NATU"), QStringLiteral("帰化")},
        {QStringLiteral("EMIG"), QStringLiteral("出国")},
        {QStringLiteral("IMMI"), QStringLiteral("入国")},
        {QStringLiteral("CENS"), QStringLiteral("国勢調査")},
        {QStringLiteral("PROB"), QStringLiteral("遺言検認")},
        {QStringLiteral("WILL"), QStringLiteral("遺言")},
        {QStringLiteral("GRAD"), QStringLiteral("卒業")},
        {QStringLiteral("RETI"), QStringLiteral("退職")},
        {QStringLiteral("EVEN"), QStringLiteral("出来事")},
        {QStringLiteral("FACT"), QStringLiteral("事実")},
        {QStringLiteral("CAST"), QStringLiteral("身分")},
        {QStringLiteral("DSCR"), QStringLiteral("身体の特徴")},
        {QStringLiteral("EDUC"), QStringLiteral("学歴")},
        {QStringLiteral("IDNO"), QStringLiteral("識別番号")},
        {QStringLiteral("NATI"), QStringLiteral("国籍・出身")},
        {QStringLiteral("NCHI"), QStringLiteral("子の数")},
        {QStringLiteral("NMR"), QStringLiteral("婚姻回数")},
        {QStringLiteral("OCCU"), QStringLiteral("職業")},
        {QStringLiteral("PROP"), QStringLiteral("財産")},
        {QStringLiteral("RELI"), QStringLiteral("宗教")},
        {QStringLiteral("RESI"), QStringLiteral("住所")},
        {QStringLiteral("SSN"), QStringLiteral("社会保障番号")},
        {QStringLiteral("TITL"), QStringLiteral("称号")},
        {QStringLiteral("ANUL"), QStringLiteral("婚姻無効")},
        {QStringLiteral("DIV"), QStringLiteral("離婚")},
        {QStringLiteral("DIVF"), QStringLiteral("離婚申立")},
        {QStringLiteral("ENGA"), QStringLiteral("婚約")},
        {QStringLiteral("MARB"), QStringLiteral("婚姻公告")},
        {QStringLiteral("MARC"), QStringLiteral("婚姻契約")},
        {QStringLiteral("MARR"), QStringLiteral("婚姻")},
        {QStringLiteral("MARL"), QStringLiteral("婚姻許可")},
        {QStringLiteral("MARS"), QStringLiteral("婚姻協定")},
    };
    return labels;
}

// Lines of the record keeping that say nothing about the person.
bool isBookkeeping(const QString& tag) {
    return tag == QStringLiteral("CHAN") || tag == QStringLiteral("RIN") ||
           tag == QStringLiteral("CREA");
}

QString joined(const QStringList& parts) {
    QStringList kept;
    for (const QString& part : parts) {
        if (!part.trimmed().isEmpty()) {
            kept.append(part.trimmed());
        }
    }
    return kept.join(QLatin1Char(' '));
}

// The address as one text: ADDR's own value, else its parts.
QString addressText(const Node& address) {
    if (!address.value.trimmed().isEmpty()) {
        return address.value;
    }
    QStringList parts;
    for (const QStringView tag : {u"POST", u"STAE", u"CITY", u"ADR1", u"ADR2", u"ADR3", u"CTRY"}) {
        parts.append(address.childValue(tag));
    }
    return joined(parts);
}

// Whether an adoption event is of a family the person is an adopted child of
// ("1 ADOP Y / 2 FAMC @F1@ / 3 ADOP BOTH"), when it says only that (`only`), or that with
// the adoption's date.
bool restatesAdoption(const Node& person, const Node& adoption, bool only = true) {
    const Node* family = adoption.child(u"FAMC");
    if (!family || (only && adoption.children.size() != 1) ||
        (!adoption.value.trimmed().isEmpty() && adoption.value.trimmed() != QStringLiteral("Y"))) {
        return false;
    }
    return std::any_of(person.children.begin(), person.children.end(), [&](const Node& line) {
        return line.tag == QStringLiteral("FAMC") && line.pointer() == family->pointer() &&
               line.childValue(u"PEDI").trimmed().compare(QStringLiteral("adopted"),
                                                          Qt::CaseInsensitive) == 0;
    });
}

// Whether two date values say the same, as programs differ in case and spacing.
bool sameDateValue(const QString& a, const QString& b) {
    return a.simplified().compare(b.simplified(), Qt::CaseInsensitive) == 0;
}

void setText(RowValues& row, Column column, const QString& text) {
    if (!text.isEmpty()) {
        row[static_cast<size_t>(column)] = text;
    }
}

} // namespace

// The readings our exports write under the name ("さとう いちろう", TYPE kana): surname
// reading, a blank, given name reading. A reading of one word is the given name's when the
// person has no surname, else the surname's. Readings of another kind go to the remarks.
void PersonRows::takeReadings(const Node& name, RowValues& row, QStringList& imported) {
    for (const Node& reading : name.children) {
        if (reading.tag != QStringLiteral("FONE") || reading.value.trimmed().isEmpty()) {
            continue;
        }
        if (reading.childValue(u"TYPE").trimmed().compare(QStringLiteral("kana"),
                                                          Qt::CaseInsensitive) != 0) {
            imported.append(kImportedMark + QStringLiteral("読み: ") + reading.value.trimmed());
            continue;
        }
        const QString text = reading.value.trimmed();
        const qsizetype blank = text.indexOf(u' ');
        if (blank >= 0) {
            setText(row, Column::SurnameReading, text.left(blank).trimmed());
            setText(row, Column::GivenNameReading, text.mid(blank + 1).trimmed());
        } else {
            const bool givenOnly = row[static_cast<size_t>(Column::Surname)].isNull() &&
                                   !row[static_cast<size_t>(Column::GivenName)].isNull();
            setText(row, givenOnly ? Column::GivenNameReading : Column::SurnameReading, text);
        }
        return;
    }
}

// The lasting identifier: the file's _UID when it is a UUID (with or without hyphens or
// braces, or as Gramps writes it, with four check digits after it), else a new one.
QString PersonRows::identifierOf(const Node& record) {
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{32}([0-9a-f]{4})?$"));
    QString given = record.childValue(u"_UID").trimmed();
    if (given.isEmpty()) {
        given = record.childValue(u"UID").trimmed();
    }
    QString digits = given.toLower();
    digits.remove(u'-').remove(u'{').remove(u'}');
    QString identifier;
    if (hex.match(digits).hasMatch()) {
        identifier = digits.left(8) + u'-' + digits.mid(8, 4) + u'-' + digits.mid(12, 4) + u'-' +
                     digits.mid(16, 4) + u'-' + digits.mid(20, 12);
    }
    if (identifier.isEmpty() || identifiers_.contains(identifier)) {
        if (!given.isEmpty()) {
            ++tally_.replacedIdentifiers;
        }
        identifier = person_identifiers::create();
    }
    identifiers_.insert(identifier);
    return identifier;
}

// The note that holds a date as typed: under the DATE, where older exports of ours put it,
// or under the event, where ours put it now and where other programs move it; such a note is
// one whose text, written as a date, gives the event's date value. Null when there is none.
const Node* PersonRows::typedDateNote(const Node& event) const {
    const Node* date = event.child(u"DATE");
    if (!date) {
        return nullptr;
    }
    if (const Node* typed = date->child(u"NOTE"); typed && !typed->isPointer()) {
        return typed;
    }
    for (const Node& part : event.children) {
        if (part.tag != QStringLiteral("NOTE")) {
            continue;
        }
        const auto written = gedcom_dates::fromTyped(noteText(part).trimmed());
        if (written && sameDateValue(written->value, date->value)) {
            return &part;
        }
    }
    return nullptr;
}

// The typed date of an event: the text as typed when a note keeps it, else what the GEDCOM
// value says.
QString PersonRows::dateOf(const Node& event) const {
    const Node* date = event.child(u"DATE");
    if (!date) {
        return {};
    }
    if (const Node* typed = typedDateNote(event)) {
        return noteText(*typed).trimmed();
    }
    return typedDate(date->value);
}

MarriageDates PersonRows::marriageDates(const Family& family) const {
    MarriageDates dates;
    if (const Node* marriage = family.node->child(u"MARR")) {
        dates.marriage = dateOf(*marriage);
    }
    if (const Node* divorce = family.node->child(u"DIV")) {
        dates.divorce = dateOf(*divorce);
    }
    return dates;
}

// What a fact taken into a column says besides: its place, its notes other than the typed
// date, its cause and age, each a line of its own; the tags in `taken` the caller has read,
// and the rest is counted for the report by name ("INDI.DEAT.AGNC").
namespace {

// The column a FACT of a 戒名 or 菩提寺 fills; none for any other line.
std::optional<Column> memorialFactColumn(const Node& line) {
    if (line.tag != QStringLiteral("FACT") || line.value.trimmed().isEmpty()) {
        return std::nullopt;
    }
    const QString type = line.childValue(u"TYPE").trimmed();
    if (type == kBuddhistNameType) {
        return Column::BuddhistName;
    }
    if (type == kFamilyTempleType) {
        return Column::FamilyTemple;
    }
    return std::nullopt;
}

} // namespace

void PersonRows::factDetails(const QString& owner, const Node& fact, const QString& label,
                             const QStringList& taken, QStringList& lines) {
    const Node* typed = typedDateNote(fact);
    for (const Node& part : fact.children) {
        const QString& tag = part.tag;
        if (taken.contains(tag) || &part == typed || tag == QStringLiteral("SOUR")) {
            continue; // sources are counted wherever they are
        }
        QString text = tag == QStringLiteral("NOTE") ? noteText(part) : part.value;
        if (const QString address = tag == QStringLiteral("ADDR") ? addressText(part) : QString();
            !address.isEmpty()) {
            text = address;
        }
        static const QHash<QString, QString> what = {
            {QStringLiteral("PLAC"), QStringLiteral("の場所")},
            {QStringLiteral("NOTE"), QStringLiteral("のメモ")},
            {QStringLiteral("CAUS"), QStringLiteral("の原因")},
            {QStringLiteral("AGE"), QStringLiteral("時の年齢")},
            {QStringLiteral("ADDR"), QStringLiteral("の住所")},
            {QStringLiteral("PHON"), QStringLiteral("の電話")},
            {QStringLiteral("TYPE"), QStringLiteral("の種類")},
        };
        if (what.contains(tag) && !text.trimmed().isEmpty()) {
            lines.append(kImportedMark + label + what.value(tag) + QStringLiteral(": ") +
                         text.trimmed());
        } else if (tag != QStringLiteral("DATE") && !isBookkeeping(tag)) {
            skip(owner + QLatin1Char('.') + fact.tag, part);
        }
    }
}

// The parts of a name that no column holds: title, suffix, nickname, the name after a
// marriage, and the like.
void PersonRows::nameDetails(const Node& name, QStringList& lines) {
    static const QHash<QString, QString> parts = {
        {QStringLiteral("NPFX"), QStringLiteral("敬称")},
        {QStringLiteral("NSFX"), QStringLiteral("名の後に付く語")},
        {QStringLiteral("NICK"), QStringLiteral("通称")},
        {QStringLiteral("SPFX"), QStringLiteral("姓の前に付く語")},
        {QStringLiteral("_MARNM"), QStringLiteral("婚姻後の姓")},
        {QStringLiteral("_AKA"), QStringLiteral("別名")},
        {QStringLiteral("ROMN"), QStringLiteral("ローマ字")},
        {QStringLiteral("NOTE"), QStringLiteral("名前のメモ")},
    };
    for (const Node& part : name.children) {
        const QString& tag = part.tag;
        if (tag == QStringLiteral("GIVN") || tag == QStringLiteral("SURN") ||
            tag == QStringLiteral("TYPE") || tag == QStringLiteral("FONE") ||
            tag == QStringLiteral("SOUR")) {
            continue;
        }
        const QString text =
            (tag == QStringLiteral("NOTE") ? noteText(part) : part.value).trimmed();
        if (parts.contains(tag) && !text.isEmpty()) {
            lines.append(kImportedMark + parts.value(tag) + QStringLiteral(": ") + text);
        } else if (!isBookkeeping(tag)) {
            skip(QStringLiteral("INDI.NAME"), part);
        }
    }
}

// A child's tie to the parents of a family other than by birth or adoption (foster, sealing),
// which no column holds: a line naming the family's parents.
QString PersonRows::pedigreeLine(const Node& familyLink) const {
    const QString pedigree = familyLink.childValue(u"PEDI").trimmed();
    if (pedigree.isEmpty() || pedigree.compare(QStringLiteral("birth"), Qt::CaseInsensitive) == 0 ||
        pedigree.compare(QStringLiteral("adopted"), Qt::CaseInsensitive) == 0) {
        return {};
    }
    static const QHash<QString, QString> words = {
        {QStringLiteral("foster"), QStringLiteral("里子")},
        {QStringLiteral("sealing"), QStringLiteral("結び固め (sealing)")},
    };
    QStringList parents;
    if (const Node* family = people_.record(familyLink.pointer())) {
        for (const QStringView role : {u"HUSB", u"WIFE"}) {
            if (const auto parent = people_.personByXref(
                    family->child(role) ? family->child(role)->pointer() : QString())) {
                const PersonName name = people_.name(*parent);
                parents.append(joined({name.surname, name.given}));
            }
        }
    }
    QString line =
        kImportedMark + QStringLiteral("親子関係: ") + words.value(pedigree.toLower(), pedigree);
    if (!parents.isEmpty()) {
        line += QStringLiteral("（%1 の子として）").arg(parents.join(QStringLiteral("・")));
    }
    return line;
}

QString PersonRows::noteText(const Node& note) const {
    if (note.isPointer()) {
        const Node* record = people_.record(note.pointer());
        return record ? record->value : QString();
    }
    return note.value;
}

QString PersonRows::eventLine(const Node& event, const QString& label) const {
    QStringList parts = {dateOf(event), event.childValue(u"PLAC")};
    if (const Node* address = event.child(u"ADDR")) {
        parts.append(addressText(*address));
    }
    parts.append(event.childValue(u"PHON"));
    const QString value = event.value.trimmed();
    if (value != QStringLiteral("Y")) {
        parts.append(value);
    }
    parts.append(event.childValue(u"TYPE"));
    parts.append(event.childValue(u"CAUS"));
    QString line = kImportedMark + label;
    if (const QString details = joined(parts); !details.isEmpty()) {
        line += QStringLiteral(": ") + details;
    }
    const Node* typed = typedDateNote(event);
    for (const Node& part : event.children) {
        if (part.tag == QStringLiteral("NOTE") && &part != typed) {
            line += QStringLiteral("（%1）").arg(noteText(part).trimmed());
        }
    }
    return line;
}

void PersonRows::skip(const QString& owner, const Node& line) {
    ++tally_.skippedTags[owner + QLatin1Char('.') + line.tag];
}

// Source citations anywhere below a line taken are counted; nothing else below is lost
// without the report telling it, because an event line carries its date, place and notes.
void PersonRows::countInside(const Node& line) {
    for (const Node& part : line.children) {
        if (part.tag == QStringLiteral("SOUR")) {
            ++tally_.sourceCitations;
        }
        countInside(part);
    }
}

PersonRow PersonRows::build(int person) {
    const Node& record = *people_.persons()[static_cast<size_t>(person)].node;
    PersonRow result;
    RowValues& row = result.values;
    QStringList notes;
    QStringList imported;
    bool nameTaken = false;
    bool maidenTaken = false;
    bool birthTaken = false;
    bool deathTaken = false;
    bool adoptionTaken = false;
    bool dissolutionTaken = false;
    bool homeTaken = false;
    bool graveTaken = false;
    bool sectTaken = false;

    const PersonName name = people_.name(person);
    setText(row, Column::Surname, name.surname);
    setText(row, Column::GivenName, name.given);

    for (const Node& line : record.children) {
        const QString& tag = line.tag;
        countInside(line);
        if (tag == QStringLiteral("NAME")) {
            const bool maiden = line.childValue(u"TYPE").compare(QStringLiteral("maiden"),
                                                                 Qt::CaseInsensitive) == 0;
            const PersonName other = nameOf(line);
            nameDetails(line, imported);
            if (maiden && !maidenTaken) {
                maidenTaken = true;
                setText(row, Column::FormerName, other.surname);
            } else if (!maiden && !nameTaken && other.surname == name.surname &&
                       other.given == name.given) {
                nameTaken = true;
                takeReadings(line, row, imported);
            } else {
                imported.append(kImportedMark + QStringLiteral("別名: ") +
                                joined({other.surname, other.given}));
            }
        } else if (tag == QStringLiteral("SEX")) {
            const QString sex = line.value.trimmed().toUpper();
            setText(row, Column::Sex,
                    sex == QStringLiteral("M")   ? column_values::kMale
                    : sex == QStringLiteral("F") ? column_values::kFemale
                                                 : QString());
        } else if ((tag == QStringLiteral("BIRT") && !birthTaken) ||
                   (tag == QStringLiteral("DEAT") && !deathTaken)) {
            const bool birth = tag == QStringLiteral("BIRT");
            (birth ? birthTaken : deathTaken) = true;
            const QString date = dateOf(line);
            setText(row, birth ? Column::Birth : Column::Death, date);
            const QString place = line.childValue(u"PLAC").trimmed();
            if (!place.isEmpty()) {
                imported.append(kImportedMark +
                                (birth ? QStringLiteral("出生地: ") : QStringLiteral("死亡地: ")) +
                                place);
            }
            if (!birth && date.isEmpty()) {
                imported.append(kImportedMark + QStringLiteral("死亡（日付不明）"));
            }
            factDetails(QStringLiteral("INDI"), line, eventLabels().value(tag),
                        {QStringLiteral("PLAC")}, imported);
        } else if ((tag == QStringLiteral("RESI") || tag == QStringLiteral("ADDR") ||
                    tag == QStringLiteral("PHON")) &&
                   !homeTaken) {
            homeTaken = true;
            const Node* address = tag == QStringLiteral("ADDR") ? &line : line.child(u"ADDR");
            // Programs that keep residences as places (Gramps) give the address as the place.
            const QString place =
                tag == QStringLiteral("RESI") ? line.childValue(u"PLAC") : QString();
            setText(row, Column::Address,
                    address && !addressText(*address).trimmed().isEmpty() ? addressText(*address)
                                                                          : place.trimmed());
            setText(row, Column::Phone,
                    tag == QStringLiteral("PHON") ? line.value : line.childValue(u"PHON"));
            if (tag == QStringLiteral("RESI")) {
                if (const QString date = dateOf(line); !date.isEmpty()) {
                    imported.append(kImportedMark + QStringLiteral("住所の日付: ") + date);
                }
                QStringList taken = {QStringLiteral("ADDR"), QStringLiteral("PHON")};
                if (row[static_cast<size_t>(Column::Address)].toString() == place.trimmed()) {
                    taken.append(QStringLiteral("PLAC"));
                }
                factDetails(QStringLiteral("INDI"), line, QStringLiteral("住所"), taken, imported);
            } else {
                // An address line's parts make its text; nothing else belongs under it.
                static const QStringList addressParts = {
                    QStringLiteral("POST"), QStringLiteral("STAE"), QStringLiteral("CITY"),
                    QStringLiteral("ADR1"), QStringLiteral("ADR2"), QStringLiteral("ADR3"),
                    QStringLiteral("CTRY")};
                for (const Node& part : line.children) {
                    if (tag != QStringLiteral("ADDR") || !addressParts.contains(part.tag)) {
                        skip(QStringLiteral("INDI.") + tag, part);
                    }
                }
            }
        } else if (tag == QStringLiteral("NOTE")) {
            notes.append(noteText(line));
        } else if (tag == QStringLiteral("OBJE")) {
            const Node* object = line.isPointer() ? people_.record(line.pointer()) : &line;
            const QString file = object ? object->childValue(u"FILE").trimmed() : QString();
            if (file.isEmpty()) {
                skip(QStringLiteral("INDI"), line);
            } else if (!result.photo) {
                result.photo = PhotoReference{file, line.line};
            } else {
                imported.append(kImportedMark + QStringLiteral("写真: ") + file);
            }
        } else if (tag == QStringLiteral("REFN")) {
            if (!isFileCode(line)) {
                imported.append(kImportedMark + QStringLiteral("参照番号: ") +
                                joined({line.value, line.childValue(u"TYPE")}));
            }
        } else if (tag == QStringLiteral("RESN") &&
                   line.value.trimmed().compare(QStringLiteral("locked"), Qt::CaseInsensitive) !=
                       0) {
            // "confidential" and "privacy" keep the person from being published; Gramps writes
            // back every restriction without its word.
            setText(row, Column::Disclosure, column_values::kDisclosurePrivate);
        } else if (tag == QStringLiteral("FAMC")) {
            if (const QString pedigree = pedigreeLine(line); !pedigree.isEmpty()) {
                imported.append(pedigree);
            }
        } else if (tag == kLongCodeTag || tag == QStringLiteral("_UID") ||
                   tag == QStringLiteral("UID") || tag == QStringLiteral("FAMS") ||
                   people_.isDistinctMark(person, line)) {
            // The identifier is read below; the families (with adoption) from both sides; the
            // pairs marked 別人 once every person has his identifier.
        } else if (tag == QStringLiteral("SOUR")) {
            ++tally_.sourceCitations;
        } else if (tag == QStringLiteral("FACT") &&
                   line.childValue(u"TYPE").trimmed() == QStringLiteral("KEIFUNA_DISCLOSURE") &&
                   line.value.trimmed() == column_values::kDisclosurePublic) {
            // Our export's mark of a person to be published.
            setText(row, Column::Disclosure, column_values::kDisclosurePublic);
        } else if (tag == QStringLiteral("FACT") &&
                   line.childValue(u"TYPE").trimmed() == QStringLiteral("KEIFUNA_DEATH_TEXT") &&
                   !deathTaken) {
            // Our export's death column that says no death ("健在").
            deathTaken = true;
            setText(row, Column::Death, line.value.trimmed());
        } else if (tag == QStringLiteral("BURI") && !graveTaken &&
                   !line.childValue(u"PLAC").trimmed().isEmpty()) {
            // The burial's place is where the grave is; its date and the rest stay remarks.
            graveTaken = true;
            setText(row, Column::Grave, line.childValue(u"PLAC").trimmed());
            if (const QString date = dateOf(line); !date.isEmpty()) {
                imported.append(kImportedMark + eventLabels().value(tag) + QStringLiteral(": ") +
                                date);
            }
            factDetails(QStringLiteral("INDI"), line, eventLabels().value(tag),
                        {QStringLiteral("PLAC")}, imported);
        } else if (tag == QStringLiteral("RELI") && !sectTaken && !line.value.trimmed().isEmpty()) {
            sectTaken = true;
            setText(row, Column::Sect, line.value.trimmed());
            factDetails(QStringLiteral("INDI"), line, eventLabels().value(tag), {}, imported);
        } else if (const std::optional<Column> memorial = memorialFactColumn(line);
                   memorial && row[static_cast<size_t>(*memorial)].isNull()) {
            // Our export's 戒名 and 菩提寺, facts of those types.
            setText(row, *memorial, line.value.trimmed());
        } else if (tag == QStringLiteral("ADOP") && restatesAdoption(record, line)) {
            // Gramps adds the adoption as an event; the adopted column holds it already.
        } else if (tag == QStringLiteral("ADOP") && !adoptionTaken && line.child(u"DATE") &&
                   restatesAdoption(record, line, false)) {
            adoptionTaken = true;
            setText(row, Column::AdoptionDate, dateOf(line));
            factDetails(QStringLiteral("INDI"), line, eventLabels().value(tag),
                        {QStringLiteral("FAMC"), QStringLiteral("DATE")}, imported);
        } else if (tag == QStringLiteral("EVEN") && !dissolutionTaken &&
                   line.childValue(u"TYPE").trimmed() == kDissolutionType) {
            // Our export's dissolved adoption, with its date or the words for one.
            dissolutionTaken = true;
            const QString date = dateOf(line);
            setText(row, Column::DissolutionDate,
                    !date.isEmpty()                   ? date
                    : !line.value.trimmed().isEmpty() ? line.value.trimmed()
                                                      : kDissolutionType);
            factDetails(QStringLiteral("INDI"), line, eventLabels().value(tag),
                        {QStringLiteral("TYPE"), QStringLiteral("DATE")}, imported);
        } else if (eventLabels().contains(tag)) {
            imported.append(eventLine(line, eventLabels().value(tag)));
        } else if (!isBookkeeping(tag)) {
            skip(QStringLiteral("INDI"), line);
        }
    }

    row[static_cast<size_t>(Column::PersonUid)] = identifierOf(record);

    QStringList remarks = notes;
    remarks += imported;
    setText(row, Column::Remarks, remarks.join(QLatin1Char('\n')));
    if (!imported.isEmpty()) {
        tally_.importedRemarkLines += static_cast<int>(imported.size());
        ++tally_.personsWithImportedRemarks;
    }
    return result;
}

QStringList PersonRows::familyRemarks(const Family& family) {
    QStringList lines;
    for (const Node& line : family.node->children) {
        const QString& tag = line.tag;
        countInside(line);
        if (tag == QStringLiteral("HUSB") || tag == QStringLiteral("WIFE") ||
            tag == QStringLiteral("CHIL") || isBookkeeping(tag) || tag == QStringLiteral("NCHI")) {
            continue;
        }
        if (tag == QStringLiteral("MARR") || tag == QStringLiteral("DIV")) {
            if (tag == QStringLiteral("DIV") && !line.child(u"DATE")) {
                lines.append(kImportedMark + QStringLiteral("離婚"));
            }
            factDetails(QStringLiteral("FAM"), line, eventLabels().value(tag), {}, lines);
        } else if (tag == QStringLiteral("NOTE")) {
            lines.append(kImportedMark + QStringLiteral("夫婦の備考: ") + noteText(line));
        } else if (tag == QStringLiteral("SOUR")) {
            ++tally_.sourceCitations;
        } else if (eventLabels().contains(tag)) {
            lines.append(eventLine(line, eventLabels().value(tag)));
        } else {
            skip(QStringLiteral("FAM"), line);
        }
    }
    return lines;
}

} // namespace gedcom

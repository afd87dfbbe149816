/*
 * Turns koseki documents into GEDCOM SOUR records and person citations, and reads them back.
 * writeRecord puts a document's facts into one NOTE as "label: value" lines, including the entries
 * that have no personUid; writeCitation puts a linked entry under its person, with PAGE in the
 * same "N 人目 name" form. SourcesRead's constructor parses those lines with the same label
 * constants and page pattern, and keeps only records whose 種別 label names a known kind. It then
 * attaches the INDI citations. documents() assigns identifiers and resolves the previous and next
 * links, which needs every record read first. Writing and reading share the constants below, so
 * renaming a label changes both directions.
 */
#include "exchange/gedcom_sources.h"

#include "exchange/gedcom_line_writer.h"

#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <algorithm>

namespace gedcom_sources {

namespace {

const QString kKind = QStringLiteral("種別");
const QString kDomicile = QStringLiteral("本籍");
const QString kCompiled = QStringLiteral("編製日");
const QString kClosed = QStringLiteral("消除日");
const QString kPrevious = QStringLiteral("従前戸籍");
const QString kNext = QStringLiteral("転籍先");
const QString kObtainedFrom = QStringLiteral("入手先");
const QString kObtainedOn = QStringLiteral("入手日");
const QString kScan = QStringLiteral("写し");
const QString kUid = QStringLiteral("識別子");
const QString kRemarks = QStringLiteral("備考");
// Writing uses the second title only when the document's headTitle equals it, and the first
// otherwise. Reading accepts either and stores the label it found as headTitle.
const QString kHeadTitles[] = {QStringLiteral("筆頭者"), QStringLiteral("戸主")};
// A value's further lines begin with an ideographic space, so that no line of a
// transcription is taken for a label.
const QChar kContinued = QChar(0x3000);
const QString kSeparator = QStringLiteral(": ");

QString continued(const QString& value) {
    QString text = value;
    text.replace(QLatin1Char('\n'), QStringLiteral("\n") + kContinued);
    return text;
}

// "除籍謄本 本籍 … (識別子 …)": the linked document, found again by either.
QString linkText(const QString& uid, const QString& text,
                 const std::vector<koseki::Document>& all) {
    // With a uid held by a document in `all`, the result ends in "(識別子 uid)", which linkPattern
    // finds again. Otherwise it is the free text, which may be empty and is then skipped by add.
    if (!uid.isEmpty()) {
        const auto linked = std::find_if(
            all.begin(), all.end(), [&uid](const koseki::Document& d) { return d.uid == uid; });
        if (linked != all.end()) {
            return QStringLiteral("%1 (%2 %3)").arg(koseki::title(*linked), kUid, uid);
        }
    }
    return text;
}

// Position 2 with name "一郎" gives "2 人目 一郎". An empty name gives "2 人目" after trimming, which
// pagePattern still matches with an empty second capture.
QString pageText(int position, const QString& name) {
    return QStringLiteral("%1 人目 %2").arg(position).arg(name).trimmed();
}

// The NOTE text of a line: its own value, or the NOTE record it points to.
QString noteText(const gedcom::Node& note, const QHash<QString, const gedcom::Node*>& notes) {
    // A pointer to a NOTE record absent from `notes` yields empty text rather than failing.
    if (note.isPointer()) {
        const gedcom::Node* record = notes.value(note.pointer());
        return record == nullptr ? QString() : record->value;
    }
    return note.value;
}

const QRegularExpression& pagePattern() {
    static const QRegularExpression pattern(QStringLiteral("^\\s*(\\d+)\\s*人目\\s*(.*)$"));
    return pattern;
}

// Anchored at the end, so only a trailing "(識別子 …)" of 36 hex digits and dashes counts. That is
// the form QUuid gives without braces.
const QRegularExpression& linkPattern() {
    static const QRegularExpression pattern(
        QStringLiteral("\\(%1 ([0-9A-Fa-f-]{36})\\)\\s*$").arg(QStringLiteral("識別子")));
    return pattern;
}

} // namespace

void writeRecord(GedcomLineWriter& writer, const QString& xref, const koseki::Document& document,
                 const std::vector<koseki::Document>& all) {
    writer.record(u"SOUR", xref);
    writer.line(1, u"TITL", koseki::title(document));
    if (!document.obtainedFrom.isEmpty()) {
        writer.line(1, u"AUTH", document.obtainedFrom);
    }
    // An empty or blank value writes no label at all, so it reads back as the field's default.
    QStringList lines;
    const auto add = [&lines](const QString& label, const QString& value) {
        if (!value.trimmed().isEmpty()) {
            lines.append(label + kSeparator + continued(value));
        }
    };
    add(kKind, koseki::kindName(document.kind));
    add(kDomicile, document.domicile);
    add(document.headTitle == kHeadTitles[1] ? kHeadTitles[1] : kHeadTitles[0], document.head);
    add(kCompiled, document.compiled);
    add(kClosed, document.closed);
    add(kPrevious, linkText(document.previousUid, document.previousText, all));
    add(kNext, linkText(document.nextUid, document.nextText, all));
    add(kObtainedFrom, document.obtainedFrom);
    add(kObtainedOn, document.obtainedOn);
    add(kScan, document.scanFile);
    add(kUid, document.uid);
    // The number counts every entry, linked ones included. The NOTE therefore skips the positions
    // that are cited under persons, and each entry keeps its place.
    for (size_t i = 0; i < document.entries.size(); ++i) {
        const koseki::Entry& entry = document.entries[i];
        if (entry.personUid.isEmpty()) {
            // The particulars are written even when empty, so an unlinked entry with no text still
            // travels by its position and name.
            lines.append(QStringLiteral("記載 ") + pageText(static_cast<int>(i + 1), entry.name) +
                         kSeparator + continued(entry.particulars));
        }
    }
    add(kRemarks, document.remarks);
    // A single NOTE carries every label. Reading goes through each NOTE child separately, and a
    // continued line only joins a label within the same NOTE.
    writer.line(1, u"NOTE", lines.join(QLatin1Char('\n')));
}

void writeCitation(GedcomLineWriter& writer, const QString& xref, int position,
                   const koseki::Entry& entry, bool withText) {
    writer.pointer(1, u"SOUR", xref);
    writer.line(2, u"PAGE", pageText(position, entry.name));
    // Without DATA TEXT, reading falls back to the citation's NOTE, if one exists.
    if (withText && !entry.particulars.trimmed().isEmpty()) {
        writer.line(2, u"DATA");
        writer.line(3, u"TEXT", entry.particulars);
    }
}

SourcesRead::SourcesRead(const gedcom::Document& document) {
    // NOTE records are indexed first, so a NOTE pointer resolves whether its record comes before
    // or after the SOUR that uses it.
    QHash<QString, const gedcom::Node*> notes;
    for (const gedcom::Node& record : document.records) {
        if (record.tag == QStringLiteral("NOTE") && !record.xref.isEmpty()) {
            notes.insert(record.xref, &record);
        }
    }
    // Maps a kept SOUR xref to its index in sources_; records that were dropped have no entry.
    QHash<QString, size_t> byXref;
    for (const gedcom::Node& record : document.records) {
        if (record.tag != QStringLiteral("SOUR") || record.xref.isEmpty()) {
            continue;
        }
        Source source;
        source.xref = record.xref;
        // Set only when 種別 parses to a known kind. Without that, the record is dropped and
        // citations pointing to it are ignored.
        bool ours = false;
        for (const gedcom::Node& line : record.children) {
            if (line.tag != QStringLiteral("NOTE")) {
                continue;
            }
            // Each "label: value" with the lines that continue it.
            QString label;
            QString value;
            // Stores the pending label's value into the source and clears the label. Unknown
            // labels are dropped silently.
            const auto take = [&] {
                if (label.isEmpty()) {
                    return;
                }
                koseki::Document& d = source.document;
                if (label == kKind) {
                    if (const auto kind = koseki::kindFromName(value.trimmed())) {
                        d.kind = *kind;
                        ours = true;
                    }
                } else if (label == kDomicile) {
                    d.domicile = value;
                } else if (label == kHeadTitles[0] || label == kHeadTitles[1]) {
                    d.headTitle = label;
                    d.head = value;
                } else if (label == kCompiled) {
                    d.compiled = value;
                } else if (label == kClosed) {
                    d.closed = value;
                } else if (label == kPrevious) {
                    source.previousLink = value;
                } else if (label == kNext) {
                    source.nextLink = value;
                } else if (label == kObtainedFrom) {
                    d.obtainedFrom = value;
                } else if (label == kObtainedOn) {
                    d.obtainedOn = value;
                } else if (label == kScan) {
                    d.scanFile = value;
                } else if (label == kUid) {
                    d.uid = value.trimmed();
                } else if (label == kRemarks) {
                    d.remarks = value;
                } else if (const auto page = pagePattern().match(label.mid(3));
                           label.startsWith(QStringLiteral("記載 ")) && page.hasMatch()) {
                    source.cited.push_back(
                        {QString(),
                         {record.xref, page.captured(1).toInt(), page.captured(2), value}});
                }
                label.clear();
            };
            // A line with no ": " after its first character flushes the pending label and starts
            // none. Continued lines after it are then ignored, because label is empty.
            for (const QString& text : noteText(line, notes).split(QLatin1Char('\n'))) {
                if (text.startsWith(kContinued) && !label.isEmpty()) {
                    value += QLatin1Char('\n') + text.mid(1);
                    continue;
                }
                take();
                const qsizetype colon = text.indexOf(kSeparator);
                if (colon > 0) {
                    label = text.left(colon);
                    value = text.mid(colon + kSeparator.size());
                }
            }
            // Flushes the last label of this NOTE, which no following line triggered.
            take();
        }
        if (ours) {
            byXref.insert(source.xref, sources_.size());
            sources_.push_back(std::move(source));
        }
    }
    // Third pass: only SOUR pointers of INDI records to kept sources count; all other citations
    // are skipped.
    for (const gedcom::Node& record : document.records) {
        if (record.tag != QStringLiteral("INDI")) {
            continue;
        }
        for (const gedcom::Node& line : record.children) {
            if (line.tag != QStringLiteral("SOUR") || !line.isPointer()) {
                continue;
            }
            const auto source = byXref.constFind(line.pointer());
            if (source == byXref.constEnd()) {
                continue;
            }
            // Position 0 and an empty name remain when PAGE does not match the "N 人目" form;
            // position 0 then sorts before every numbered entry.
            CitationRead citation{line.pointer(), 0, QString(), QString()};
            if (const auto page = pagePattern().match(line.childValue(u"PAGE")); page.hasMatch()) {
                citation.position = page.captured(1).toInt();
                citation.name = page.captured(2).trimmed();
            }
            if (const gedcom::Node* data = line.child(u"DATA")) {
                citation.particulars = data->childValue(u"TEXT");
            }
            // Programs that keep a citation's text as its note give it back so.
            if (citation.particulars.isEmpty()) {
                if (const gedcom::Node* note = line.child(u"NOTE")) {
                    citation.particulars = noteText(*note, notes);
                }
            }
            // citations_ counts only these INDI citations, not the 記載 lines.
            sources_[*source].cited.push_back({record.xref, citation});
            ++citations_;
        }
    }
}

std::vector<koseki::Document>
SourcesRead::documents(const std::function<QString(const QString&)>& personUid) const {
    std::vector<koseki::Document> documents;
    QSet<QString> uids;
    for (const Source& source : sources_) {
        koseki::Document document = source.document;
        // An identifier seen twice, or none: a new one, so that nothing is merged by mistake.
        if (document.uid.isEmpty() || uids.contains(document.uid)) {
            document.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        }
        uids.insert(document.uid);
        // A stable sort keeps NOTE entries ahead of INDI citations of the same position, since
        // they were pushed first.
        std::vector<std::pair<QString, CitationRead>> cited = source.cited;
        std::stable_sort(cited.begin(), cited.end(), [](const auto& a, const auto& b) {
            return a.second.position < b.second.position;
        });
        for (const auto& [indi, citation] : cited) {
            // An empty uid from personUid means the person was not imported; the entry then keeps
            // only its name.
            const QString uid = indi.isEmpty() ? QString() : personUid(indi);
            // A person left out of the family stays in the document by the name cited.
            const QString name = citation.name.isEmpty() && uid.isEmpty()
                                     ? QStringLiteral("@%1@").arg(indi)
                                     : citation.name;
            document.entries.push_back({QString(), uid, name, citation.particulars});
        }
        documents.push_back(std::move(document));
    }
    // The links, by identifier, else by title; text when the file lacks the document. Looked
    // up in tables made once: a file may hold many records.
    QHash<QString, QString> byTitle;
    QSet<QString> held;
    for (const koseki::Document& d : documents) {
        held.insert(d.uid);
        if (!byTitle.contains(koseki::title(d))) {
            byTitle.insert(koseki::title(d), d.uid);
        }
    }
    // For "除籍謄本 … (識別子 X)", X is taken when held, and otherwise the text before the parenthesis.
    // Without that form, the title lookup decides. A link that resolves to the document itself
    // stays as text.
    const auto resolve = [&](const QString& link, QString& uid, QString& text,
                             const QString& self) {
        if (link.isEmpty()) {
            return;
        }
        const QRegularExpressionMatch byUid = linkPattern().match(link);
        const QString title =
            byUid.hasMatch() ? link.left(byUid.capturedStart()).trimmed() : link.trimmed();
        const QString found =
            byUid.hasMatch() ? (held.contains(byUid.captured(1)) ? byUid.captured(1) : QString())
                             : byTitle.value(title);
        if (!found.isEmpty() && found != self) {
            uid = found;
        } else {
            text = title;
        }
    };
    // documents[i] belongs to sources_[i], since one document was pushed per source, in order.
    for (size_t i = 0; i < documents.size(); ++i) {
        koseki::Document& d = documents[i];
        resolve(sources_[i].previousLink, d.previousUid, d.previousText, d.uid);
        resolve(sources_[i].nextLink, d.nextUid, d.nextText, d.uid);
    }
    return documents;
}

} // namespace gedcom_sources

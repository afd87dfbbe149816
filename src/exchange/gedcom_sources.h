#pragma once

#include "exchange/gedcom_reader.h"
#include "records/koseki.h"

#include <QHash>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class GedcomLineWriter;

// The 戸籍 a family keeps as its sources, in GEDCOM: each document a SOUR record (TITL the
// certified copy's name with 本籍 and 筆頭者, the document's facts as "label: value" lines of
// its NOTE, which every program keeps as text), each person's entry a citation under the
// person (SOUR pointer, PAGE "2 人目 一郎", DATA TEXT the 身分事項). Entries of persons not in
// the family travel in the NOTE. The links between documents name the linked document by its
// title and identifier, which survive programs that number records anew.
namespace gedcom_sources {

// Writes `document` as the SOUR record `xref`. `all` names the linked documents.
void writeRecord(GedcomLineWriter& writer, const QString& xref, const koseki::Document& document,
                 const std::vector<koseki::Document>& all);
// Writes the citation of `entry`, the `position`th (from 1) person of the document `xref`.
// `withText`: the transcription goes too.
void writeCitation(GedcomLineWriter& writer, const QString& xref, int position,
                   const koseki::Entry& entry, bool withText);

// A person's citation as read: the record it points to, the entry's place, name and text.
struct CitationRead {
    QString sourceXref;
    int position = 0;
    QString name;
    QString particulars;
};

// What a file's SOUR records and citations hold, made into documents. The persons come as
// xrefs of INDI records; the caller turns them into identifiers.
class SourcesRead {
public:
    // Reads every SOUR record and every citation of the INDI records of `document`. A SOUR
    // record without our NOTE lines is taken too: its TITL as the document's 本籍.
    explicit SourcesRead(const gedcom::Document& document);

    // The documents, each with entries whose personUid holds the citing INDI's xref (empty
    // for a person who came in the NOTE). `personUid(xref)` gives the identifier of the
    // person imported from the INDI record; an entry whose person was not imported keeps its
    // name unlinked.
    std::vector<koseki::Document>
    documents(const std::function<QString(const QString& indiXref)>& personUid) const;
    int citationCount() const { return citations_; }

private:
    struct Source {
        QString xref;
        koseki::Document document;
        QString previousLink; // "(識別子 …)" or a title, resolved once all are read
        QString nextLink;
        std::vector<std::pair<QString, CitationRead>> cited; // INDI xref, citation
    };
    std::vector<Source> sources_;
    int citations_ = 0;
};

} // namespace gedcom_sources

/*
 * Checks and mends the family's 戸籍 source tables against each other and against the person rows.
 * findings() reads every document through readAll, then compares its 従前戸籍 and 転籍先 links and its
 * entries with the held document identifiers and the graph's person identifiers. A separate query
 * finds entries whose document row is gone. familyFindings puts these after the persons' own
 * check. mendEntries() works in one transaction in a fixed order: it makes a document for each
 * group of lost entries, clears links to missing documents, then unlinks entries naming missing
 * persons, and commits with a check built on danglingCount.
 */
#include "records/koseki_check.h"

#include "records/koseki.h"
#include "store/family_file.h"
#include "store/person_columns.h"
#include "store/records.h"
#include "store/source_tables.h"

#include <QSet>

namespace koseki {

namespace {

using family_check::Finding;
using family_check::FindingKind;
using family_check::Severity;

// Quoted table names, ready to drop into the SQL text through arg().
const QString kDocuments = QStringLiteral("\"戸籍\"");
const QString kEntries = QStringLiteral("\"戸籍記載\"");

// Entries whose document the family does not hold, by the identifier they name, with the
// names they wrote.
struct LostEntries {
    // The identifier the entries name, which no document row holds.
    QString documentUid;
    int count = 0;
    QStringList names;
};

// Rows come ordered by the document they name, so each group is consecutive, and a new group
// starts whenever the identifier differs from the last one. Example: rows naming A, A, B give A
// with count 2 and B with count 1. count counts every entry, but names gets only non-blank written
// names, so it may be shorter. The NOT NULL filter matters because NOT IN against a list holding
// NULL matches no row.
std::vector<LostEntries> entriesWithoutDocument(FamilyFile& file) {
    std::vector<LostEntries> lost;
    FamilyFile::Statement select(
        file, QStringLiteral("SELECT \"戸籍\", \"氏名\" FROM %1 WHERE \"戸籍\" NOT IN "
                             "(SELECT \"識別子\" FROM %2 WHERE \"識別子\" IS NOT NULL) "
                             "ORDER BY \"戸籍\", \"順番\", rowid")
                  .arg(kEntries, kDocuments));
    while (select.step()) {
        const QString uid = QString::fromUtf8(select.columnUtf8(0));
        if (lost.empty() || lost.back().documentUid != uid) {
            lost.push_back({uid, 0, {}});
        }
        ++lost.back().count;
        if (const QString name = QString::fromUtf8(select.columnUtf8(1)).trimmed();
            !name.isEmpty()) {
            lost.back().names.append(name);
        }
    }
    return lost;
}

// What the family holds: its persons' identifiers and its documents' identifiers.
QSet<QString> personUids(const FamilyGraph& graph) {
    // Persons with an empty identifier are left out, so no entry can match them.
    QSet<QString> uids;
    for (const FamilyGraph::PersonId person : graph.personsInCodeOrder()) {
        if (const QStringView uid = graph.row(person).text(Column::PersonUid); !uid.isEmpty()) {
            uids.insert(uid.toString());
        }
    }
    return uids;
}

Finding finding(FindingKind kind, const QString& name, const QString& description) {
    const Severity severity =
        kind == FindingKind::KosekiWithoutEntries ? Severity::Warning : Severity::Problem;
    // The numeric and text fields that would tie a finding to a person row stay zero and empty;
    // the document's written name goes last.
    return {kind, severity, 0, QString(), description, name};
}

// Rows changed by the last write on this connection, so it must run straight after the UPDATE it
// measures; 0 when the query yields no row.
int changes(FamilyFile& file) {
    FamilyFile::Statement select(file, QStringLiteral("SELECT changes()"));
    return select.step() ? static_cast<int>(select.columnInt(0)) : 0;
}

// The instances mendEntries() looks for, as the file holds them now.
int danglingCount(FamilyFile& file) {
    // Sums three counts in one query. The first is entries whose document is missing. The second
    // is documents with a dangling link, where a document with both links dangling counts once.
    // The third is entries naming a person the register lacks.
    FamilyFile::Statement select(
        file,
        QStringLiteral(
            "SELECT (SELECT count(*) FROM %1 WHERE \"戸籍\" NOT IN (SELECT \"識別子\" FROM %2 "
            "WHERE \"識別子\" IS NOT NULL)) + (SELECT count(*) FROM %2 WHERE (\"従前戸籍\" <> '' "
            "AND \"従前戸籍\" NOT IN (SELECT \"識別子\" FROM %2 WHERE \"識別子\" IS NOT NULL)) "
            "OR (\"転籍先\" <> '' AND \"転籍先\" NOT IN (SELECT \"識別子\" FROM %2 WHERE "
            "\"識別子\" IS NOT NULL))) + (SELECT count(*) FROM %1 WHERE \"人物\" <> '' AND "
            "\"人物\" NOT IN (SELECT \"識別子\" FROM \"登録\" WHERE \"識別子\" IS NOT NULL))")
            .arg(kEntries, kDocuments));
    return select.step() ? static_cast<int>(select.columnInt(0)) : 0;
}

} // namespace

// held is filled from all documents before any link is checked, so a link to a document entered
// later is not reported. Per document, the order is: its links, then an empty listing, then each
// entry. Lost-document groups come last.
std::vector<Finding> findings(FamilyFile& file, const FamilyGraph& graph) {
    std::vector<Finding> found;
    if (!source_tables::present(file)) {
        return found;
    }
    const QSet<QString> persons = personUids(graph);
    const std::vector<Document> documents = readAll(file);
    QSet<QString> held;
    for (const Document& document : documents) {
        held.insert(document.uid);
    }
    for (const Document& document : documents) {
        const QString name = title(document);
        // Only identifier links are checked; a link given as written text has an empty uid and is
        // skipped.
        const std::pair<QString, const char*> links[] = {{document.previousUid, "従前戸籍"},
                                                         {document.nextUid, "転籍先"}};
        for (const auto& [uid, what] : links) {
            if (!uid.isEmpty() && !held.contains(uid)) {
                found.push_back(
                    finding(FindingKind::KosekiMissingLink, document.head,
                            QStringLiteral("戸籍「%1」の%2に選ばれた戸籍が、家系図にありません。")
                                .arg(name, QString::fromUtf8(what))));
            }
        }
        if (document.entries.empty()) {
            found.push_back(finding(
                FindingKind::KosekiWithoutEntries, document.head,
                QStringLiteral("戸籍「%1」に、記載されている人が一人もいません。").arg(name)));
        }
        for (size_t i = 0; i < document.entries.size(); ++i) {
            const Entry& entry = document.entries[i];
            if (!entry.personUid.isEmpty() && !persons.contains(entry.personUid)) {
                // The position in the message counts from one, so the first entry reads as "1 人目".
                found.push_back(finding(
                    FindingKind::KosekiEntryOfMissingPerson, entry.name,
                    QStringLiteral("戸籍「%1」の %2 人目の記載が、家系図にいない人を指しています。")
                        .arg(name)
                        .arg(i + 1)));
            }
        }
    }
    // One finding per missing document, named by the written names of its entries joined with "、";
    // an empty name when none was written.
    for (const LostEntries& lost : entriesWithoutDocument(file)) {
        found.push_back(
            finding(FindingKind::KosekiMissingDocument, lost.names.join(u'、'),
                    QStringLiteral("%1 人分の記載の戸籍が、家系図にありません。").arg(lost.count)));
    }
    return found;
}

std::vector<Finding> familyFindings(FamilyFile& file, const FamilyGraph& graph) {
    // The persons' findings come first; the source findings are moved onto the end.
    std::vector<Finding> found = family_check::check(graph);
    std::vector<Finding> sources = findings(file, graph);
    found.insert(found.end(), std::make_move_iterator(sources.begin()),
                 std::make_move_iterator(sources.end()));
    return found;
}

void mendEntries(Records& records, Mending& mending) {
    // Reset first, so counts from an earlier call never carry over, and a file without the tables
    // returns an empty result.
    mending = {};
    FamilyFile& file = records.file();
    if (!source_tables::present(file)) {
        return;
    }
    // Every write below belongs to this one transaction, committed only by commitSources at the
    // end.
    Records::Transaction transaction(records);
    // First the documents the lost entries name, so that a link to one holds again.
    for (const LostEntries& lost : entriesWithoutDocument(file)) {
        // The made document keeps its default kind and an empty 本籍, with "（不明）" as 筆頭者. It goes
        // through insertAll, which writes without save()'s checks.
        Document gathered;
        gathered.uid = lost.documentUid;
        gathered.head = QStringLiteral("（不明）");
        gathered.remarks = QStringLiteral("家系チェックで、戸籍のない記載 %1 人分をまとめました。")
                               .arg(lost.count);
        insertAll(file, {gathered});
        // Each made document counts as one mended instance, however many entries it gathers.
        ++mending.mended;
    }
    const QString heldDocuments =
        QStringLiteral("(SELECT \"識別子\" FROM %1 WHERE \"識別子\" IS NOT NULL)").arg(kDocuments);
    // Runs after the documents are made, so a link naming a gathered identifier finds it and is
    // kept. Each column's changes are added separately, so a document with both links cleared
    // counts twice here.
    for (const char* link : {"従前戸籍", "転籍先"}) {
        file.execute(QStringLiteral("UPDATE %1 SET \"%2\" = '' WHERE \"%2\" <> '' AND \"%2\" NOT "
                                    "IN %3")
                         .arg(kDocuments, QString::fromUtf8(link), heldDocuments));
        mending.mended += changes(file);
    }
    // One condition serves both the refused list and the unlink, so they mean the same rows: a
    // non-empty person identifier that the register lacks.
    const QString missingPerson =
        QStringLiteral("\"人物\" <> '' AND \"人物\" NOT IN (SELECT %1 FROM \"登録\" WHERE %1 IS "
                       "NOT NULL)")
            .arg(QLatin1Char('"') + columnName(Column::PersonUid) + QLatin1Char('"'));
    {
        // Unlinked, an entry with no written name would name nobody.
        FamilyFile::Statement unnamed(
            file, QStringLiteral("SELECT d.\"本籍\", d.\"筆頭者\", e.\"順番\" FROM %1 e LEFT JOIN "
                                 "%2 d ON d.\"識別子\" = e.\"戸籍\" WHERE %3 AND trim(e.\"氏名\") "
                                 "= '' ORDER BY e.rowid")
                      .arg(kEntries, kDocuments, missingPerson));
        // The refused rows are read before the unlink and left as they are. LEFT JOIN keeps a row
        // even without a matching document, and 順番 gives the position shown.
        while (unnamed.step()) {
            mending.refused.append(
                QStringLiteral("本籍 %1 筆頭者 %2 の戸籍の %3 人目: 記載の氏名がないため、"
                               "戸籍の入力の画面で氏名を入れてください。")
                    .arg(QString::fromUtf8(unnamed.columnUtf8(0)),
                         QString::fromUtf8(unnamed.columnUtf8(1)))
                    .arg(unnamed.columnInt(2)));
        }
    }
    // Unlinks only entries with a written name, which are exactly the rows not refused above, so
    // the refused ones still dangle afterwards.
    file.execute(QStringLiteral("UPDATE %1 SET \"人物\" = '' WHERE %2 AND trim(\"氏名\") <> ''")
                     .arg(kEntries, missingPerson));
    mending.mended += changes(file);
    const int refused = static_cast<int>(mending.refused.size());
    // The check is asked only to judge a failed commit: the change reached the file when what
    // still dangles equals the refused rows. Example: two unnamed entries refused and all else
    // mended give a danglingCount of 2.
    commitSources(transaction, [&] { return danglingCount(file) == refused; });
}

} // namespace koseki

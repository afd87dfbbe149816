/*
 * Reads and writes koseki documents and their entries in two source tables of the family file.
 * readAll loads the documents in rowid order and attaches the entries by document in position
 * order; read, citationsOf and the chain functions all work over that list. save and remove work
 * inside a Records transaction, stop with refuse when a check fails, write the rows, and end in
 * commitSources. When the commit reports an applied error, commitSources re-reads the file to
 * settle whether the change held. insertAll writes documents exactly as given, without checks or a
 * transaction of its own.
 */
#include "records/koseki.h"

#include "store/family_file.h"
#include "store/person_columns.h"
#include "store/records.h"
#include "store/source_tables.h"
#include "store/store_error.h"

#include <QSet>
#include <QUuid>
#include <algorithm>
#include <deque>
#include <functional>

namespace koseki {

namespace {

using source_tables::DocumentColumn;
using source_tables::EntryColumn;

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString newUid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString text(const FamilyFile::Statement& select, int column) {
    return QString::fromUtf8(select.columnUtf8(column));
}

// `where` is inserted as it is between the table name and ORDER BY. An empty string selects every
// document.
QString documentsSelect(const QString& where) {
    return QStringLiteral("SELECT %1 FROM %2 %3 ORDER BY rowid")
        .arg(source_tables::documentColumnList(), quoted(source_tables::kDocuments), where);
}

Document documentFrom(const FamilyFile::Statement& select) {
    const auto at = [&select](DocumentColumn column) {
        return text(select, static_cast<int>(column));
    };
    Document document;
    document.uid = at(DocumentColumn::Uid);
    // A kind name that is not recognised is read as Kind::Removed.
    document.kind = kindFromName(at(DocumentColumn::Kind)).value_or(Kind::Removed);
    document.domicile = at(DocumentColumn::Domicile);
    document.head = at(DocumentColumn::Head);
    document.headTitle = at(DocumentColumn::HeadTitle);
    document.compiled = at(DocumentColumn::Compiled);
    document.closed = at(DocumentColumn::Closed);
    document.previousUid = at(DocumentColumn::PreviousUid);
    document.previousText = at(DocumentColumn::PreviousText);
    document.nextUid = at(DocumentColumn::NextUid);
    document.nextText = at(DocumentColumn::NextText);
    document.obtainedFrom = at(DocumentColumn::ObtainedFrom);
    document.obtainedOn = at(DocumentColumn::ObtainedOn);
    document.scanFile = at(DocumentColumn::ScanFile);
    document.remarks = at(DocumentColumn::Remarks);
    return document;
}

// `first` is the index of the first entry column in the row. readEntries selects only entry
// columns and so passes 0.
Entry entryFrom(const FamilyFile::Statement& select, int first) {
    const auto at = [&](EntryColumn column) {
        return text(select, first + static_cast<int>(column));
    };
    return {at(EntryColumn::Uid), at(EntryColumn::PersonUid), at(EntryColumn::Name),
            at(EntryColumn::Particulars)};
}

// The entries of every document read, by document.
void readEntries(FamilyFile& file, std::vector<Document>& documents) {
    // QHash::insert replaces an existing key, so with duplicate document uids the entries go to
    // the later document.
    QHash<QString, size_t> byUid;
    for (size_t i = 0; i < documents.size(); ++i) {
        byUid.insert(documents[i].uid, i);
    }
    // Ordering by position, then rowid, puts each document's entries in position order as they are
    // appended.
    FamilyFile::Statement select(
        file, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3, rowid")
                  .arg(source_tables::entryColumnList(), quoted(source_tables::kEntries),
                       quoted(source_tables::columnName(EntryColumn::Position))));
    while (select.step()) {
        const auto owner =
            byUid.constFind(text(select, static_cast<int>(EntryColumn::DocumentUid)));
        // An entry whose document is not in `documents` is dropped.
        if (owner != byUid.constEnd()) {
            documents[*owner].entries.push_back(entryFrom(select, 0));
        }
    }
}

// Rejects path separators, names starting with a dot (which includes "." and "..") and control
// characters below 0x20. An empty name passes, but check tests only a non-empty scanFile.
bool isPlainFileName(const QString& name) {
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           name != QStringLiteral(".") && name != QStringLiteral("..") &&
           !name.startsWith(QLatin1Char('.')) &&
           std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20; });
}

bool documentExists(FamilyFile& file, const QString& uid) {
    FamilyFile::Statement select(file, QStringLiteral("SELECT 1 FROM %1 WHERE \"識別子\" = ?")
                                           .arg(quoted(source_tables::kDocuments)));
    select.bind(1, uid);
    // True when the query yields a row, that is, when a document with `uid` exists.
    return select.step();
}

QSet<QString> personUids(const Records& records) {
    QSet<QString> uids;
    records.forEachRow([&uids](const Records::RowView& row) {
        if (!row.text(Column::PersonUid).isEmpty()) {
            uids.insert(row.text(Column::PersonUid).toString());
        }
    });
    return uids;
}

void refuse(const QString& message) {
    // Always throws. The message gains a line saying nothing was changed, which holds because
    // every caller throws before writing.
    throw StoreError(message + QStringLiteral("\r\n何も変更していません。"));
}

// The checks run in order and the first failure throws. A document needs a non-blank domicile or
// head and a plain scan file name. Its previous and next links must name another document that
// exists. Each entry needs a person or a name, and a named person must be among the records'
// person uids.
void check(FamilyFile& file, const Records& records, const Document& document) {
    if (document.domicile.trimmed().isEmpty() && document.head.trimmed().isEmpty()) {
        refuse(QStringLiteral("戸籍の本籍か筆頭者を入力してください。"));
    }
    if (!document.scanFile.isEmpty() && !isPlainFileName(document.scanFile)) {
        refuse(QStringLiteral("写しのファイル名 [ %1 ] は写真フォルダの中のファイル名では"
                              "ありません。")
                   .arg(document.scanFile));
    }
    const std::pair<QString, QString> links[] = {{document.previousUid, QStringLiteral("従前戸籍")},
                                                 {document.nextUid, QStringLiteral("転籍先")}};
    for (const auto& [uid, what] : links) {
        if (uid.isEmpty()) {
            continue;
        }
        // Tested before existence, because a self-link on an already stored document would
        // otherwise pass the existence test.
        if (uid == document.uid) {
            refuse(QStringLiteral("%1に、この戸籍そのものは選べません。").arg(what));
        }
        if (!documentExists(file, uid)) {
            refuse(QStringLiteral("%1として選んだ戸籍が家系図にありません。").arg(what));
        }
    }
    const QSet<QString> persons = personUids(records);
    for (size_t i = 0; i < document.entries.size(); ++i) {
        const Entry& entry = document.entries[i];
        if (entry.personUid.isEmpty() && entry.name.trimmed().isEmpty()) {
            // Entries are numbered from 1 in the messages.
            refuse(QStringLiteral("%1 人目の記載に、人物も氏名もありません。").arg(i + 1));
        }
        if (!entry.personUid.isEmpty() && !persons.contains(entry.personUid)) {
            refuse(QStringLiteral("%1 人目の記載の人物「%2」が家系図にいません。")
                       .arg(i + 1)
                       .arg(entry.name));
        }
    }
}

// The order must match documentColumnList with uid first. save's UPDATE pairs values.mid(1) with
// DocumentColumn 1 up to Count.
QVariantList documentValues(const Document& document) {
    return {document.uid,        kindName(document.kind), document.domicile,
            document.head,       document.headTitle,      document.compiled,
            document.closed,     document.previousUid,    document.previousText,
            document.nextUid,    document.nextText,       document.obtainedFrom,
            document.obtainedOn, document.scanFile,       document.remarks};
}

void requireTables(FamilyFile& file) {
    if (!source_tables::present(file)) {
        refuse(QStringLiteral("この家系図ファイルは古い形式のため、戸籍を記録できません。"
                              "家系図を開き直して形式を更新してください。"));
    }
}

} // namespace

// An error whose effect is not Applied is rethrown unchanged. For an Applied error, `reached`
// checks the file. The error is thrown again with the same message: Applied when `reached` returns
// true, and Unknown when it returns false or throws a StoreError.
void commitSources(Records::Transaction& transaction, const std::function<bool()>& reached) {
    try {
        transaction.commit();
    } catch (const StoreError& error) {
        if (error.effect() != StoreError::Effect::Applied) {
            throw;
        }
        bool held = false;
        try {
            held = reached();
        } catch (const StoreError&) {
            held = false;
        }
        throw StoreError(error.message(),
                         held ? StoreError::Effect::Applied : StoreError::Effect::Unknown);
    }
}

QString kindName(Kind kind) {
    switch (kind) {
    case Kind::Current:
        return QStringLiteral("現戸籍");
    case Kind::Removed:
        return QStringLiteral("除籍");
    case Kind::Remade:
        return QStringLiteral("改製原戸籍");
    }
    // Empty for a value outside the three kinds.
    return {};
}

std::optional<Kind> kindFromName(const QString& name) {
    // The inverse of kindName. An empty or unknown name gives nullopt.
    for (const Kind kind : {Kind::Current, Kind::Removed, Kind::Remade}) {
        if (kindName(kind) == name) {
            return kind;
        }
    }
    return std::nullopt;
}

QString copyName(Kind kind) {
    // 現戸籍 gives 戸籍謄本; any other kind gives its name followed by 謄本.
    return kind == Kind::Current ? QStringLiteral("戸籍謄本")
                                 : kindName(kind) + QStringLiteral("謄本");
}

// Joins the copy name, the domicile and the head with the head's title (筆頭者 when none) with
// spaces. Empty parts are left out.
QString title(const Document& document) {
    QStringList parts{copyName(document.kind)};
    if (!document.domicile.isEmpty()) {
        parts.append(QStringLiteral("本籍 ") + document.domicile);
    }
    if (!document.head.isEmpty()) {
        parts.append(
            (document.headTitle.isEmpty() ? QStringLiteral("筆頭者") : document.headTitle) +
            QLatin1Char(' ') + document.head);
    }
    return parts.join(QLatin1Char(' '));
}

std::vector<Document> readAll(FamilyFile& file) {
    std::vector<Document> documents;
    // A file without the source tables has no documents.
    if (!source_tables::present(file)) {
        return documents;
    }
    FamilyFile::Statement select(file, documentsSelect({}));
    while (select.step()) {
        documents.push_back(documentFrom(select));
    }
    readEntries(file, documents);
    return documents;
}

std::optional<Document> read(FamilyFile& file, const QString& uid) {
    // Reads both tables whole on each call, then finds the first document with `uid`.
    for (Document& document : readAll(file)) {
        if (document.uid == uid) {
            return std::move(document);
        }
    }
    return std::nullopt;
}

std::vector<Citation> citationsOf(FamilyFile& file, const QString& personUid) {
    std::vector<Citation> citations;
    // An empty personUid gives no citations, so entries without a person are never cited.
    if (personUid.isEmpty()) {
        return citations;
    }
    for (const Document& document : readAll(file)) {
        for (const Entry& entry : document.entries) {
            if (entry.personUid == personUid) {
                citations.push_back({document, entry});
            }
        }
    }
    return citations;
}

QHash<QString, std::vector<Listing>> allListings(const Records& records) {
    // Built once: every document column prefixed with d., then the entry's particulars and person.
    // Particulars therefore sit at index Count and the person at Count + 1. Only entries with a
    // person are selected.
    static const QString sql = [] {
        QStringList columns;
        for (int c = 0; c < static_cast<int>(DocumentColumn::Count); ++c) {
            columns.append(QStringLiteral("d.") +
                           quoted(source_tables::columnName(static_cast<DocumentColumn>(c))));
        }
        return QStringLiteral("SELECT %1, e.\"身分事項\", e.\"人物\" FROM %2 e JOIN %3 d ON "
                              "d.\"識別子\" = e.\"戸籍\" WHERE e.\"人物\" <> '' ORDER BY "
                              "d.rowid, e.\"順番\"")
            .arg(columns.join(QStringLiteral(", ")), quoted(source_tables::kEntries),
                 quoted(source_tables::kDocuments));
    }();
    QHash<QString, std::vector<Listing>> listings;
    const int particulars = static_cast<int>(DocumentColumn::Count);
    // A file without the tables lists nobody.
    records.query(sql, {}, [&](const FamilyFile::Statement& select) {
        // Grouped by person uid, each listing holding the document's title and the entry's
        // particulars, in document rowid order and then position order.
        listings[text(select, particulars + 1)].push_back(
            {title(documentFrom(select)), text(select, particulars)});
    });
    return listings;
}

std::optional<Document> previousOf(const std::vector<Document>& documents,
                                   const Document& document) {
    // An explicit previousUid decides. Only when it is empty does a document whose nextUid names
    // this one count. The document itself never counts, and the first match in list order wins.
    const auto found = std::find_if(documents.begin(), documents.end(), [&](const Document& d) {
        return d.uid != document.uid &&
               (d.uid == document.previousUid ||
                (document.previousUid.isEmpty() && d.nextUid == document.uid));
    });
    return found == documents.end() ? std::nullopt : std::optional<Document>(*found);
}

std::optional<Document> nextOf(const std::vector<Document>& documents, const Document& document) {
    const auto found = std::find_if(documents.begin(), documents.end(), [&](const Document& d) {
        return d.uid != document.uid &&
               (d.uid == document.nextUid ||
                (document.nextUid.isEmpty() && d.previousUid == document.uid));
    });
    return found == documents.end() ? std::nullopt : std::optional<Document>(*found);
}

// Example: with A.nextUid = B and B.nextUid = C, and empty previous links, chainOf(B) finds A
// through its nextUid and C through B's, giving A, B, C. The seen set stops a link from being
// added twice.
std::vector<Document> chainOf(const std::vector<Document>& documents, const QString& uid) {
    const auto start = std::find_if(documents.begin(), documents.end(),
                                    [&uid](const Document& d) { return d.uid == uid; });
    if (start == documents.end()) {
        return {};
    }
    std::deque<Document> chain{*start};
    QSet<QString> seen{uid};
    // A chain typed in a circle ends where it comes round.
    for (auto previous = previousOf(documents, chain.front());
         previous && !seen.contains(previous->uid);
         previous = previousOf(documents, chain.front())) {
        seen.insert(previous->uid);
        chain.push_front(*previous);
    }
    for (auto next = nextOf(documents, chain.back()); next && !seen.contains(next->uid);
         next = nextOf(documents, chain.back())) {
        seen.insert(next->uid);
        chain.push_back(*next);
    }
    return {chain.begin(), chain.end()};
}

// The tables are required before the transaction starts, and check runs inside it. `known` is
// decided before a new uid is assigned. A non-empty uid not yet in the file is inserted under that
// uid.
QString save(Records& records, Document document) {
    FamilyFile& file = records.file();
    requireTables(file);
    Records::Transaction transaction(records);
    check(file, records, document);
    const bool known = !document.uid.isEmpty() && documentExists(file, document.uid);
    if (document.uid.isEmpty()) {
        document.uid = newUid();
    }
    const QVariantList values = documentValues(document);
    if (known) {
        QStringList sets;
        // Column 0 is the uid, which is not updated but used in WHERE.
        for (int c = 1; c < static_cast<int>(DocumentColumn::Count); ++c) {
            sets.append(quoted(source_tables::columnName(static_cast<DocumentColumn>(c))) +
                        QStringLiteral(" = ?"));
        }
        QVariantList parameters = values.mid(1);
        parameters.append(document.uid);
        file.execute(QStringLiteral("UPDATE %1 SET %2 WHERE \"識別子\" = ?")
                         .arg(quoted(source_tables::kDocuments), sets.join(QLatin1Char(','))),
                     parameters);
    } else {
        QStringList marks(values.size(), QStringLiteral("?"));
        file.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(quoted(source_tables::kDocuments),
                              source_tables::documentColumnList(), marks.join(QLatin1Char(','))),
                     values);
    }
    // The entries are written as the form lists them: kept ones in place, so that an undo
    // takes back only what changed.
    QHash<QString, qint64> kept;
    {
        // Maps the uid of each entry stored for this document to its rowid.
        FamilyFile::Statement select(
            file, QStringLiteral("SELECT \"識別子\", rowid FROM %1 WHERE \"戸籍\" = ?")
                      .arg(quoted(source_tables::kEntries)));
        select.bind(1, document.uid);
        while (select.step()) {
            kept.insert(text(select, 0), select.columnInt(1));
        }
    }
    for (size_t i = 0; i < document.entries.size(); ++i) {
        Entry entry = document.entries[i];
        // An entry's position is its index in the form plus 1.
        const QVariantList fields = {document.uid, entry.personUid, entry.name, entry.particulars,
                                     static_cast<qint64>(i + 1)};
        if (!entry.uid.isEmpty() && kept.contains(entry.uid)) {
            QVariantList parameters = fields;
            // take removes the entry from `kept`, so what is left afterwards are stored entries
            // the form no longer lists.
            parameters.append(kept.take(entry.uid));
            file.execute(QStringLiteral("UPDATE %1 SET \"戸籍\" = ?, \"人物\" = ?, \"氏名\" = ?, "
                                        "\"身分事項\" = ?, \"順番\" = ? WHERE rowid = ?")
                             .arg(quoted(source_tables::kEntries)),
                         parameters);
            continue;
        }
        // An entry with an empty uid, or a uid not stored under this document, is inserted with a
        // fresh uid. The uid goes first, as entryColumnList requires.
        QVariantList parameters{newUid()};
        parameters += fields;
        file.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?)")
                         .arg(quoted(source_tables::kEntries), source_tables::entryColumnList()),
                     parameters);
    }
    // Deletes the stored entries the form dropped.
    for (const qint64 rowId : std::as_const(kept)) {
        file.execute(
            QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(source_tables::kEntries)),
            {rowId});
    }
    // `reached` re-reads the document: the entry count must match and, once the uids are aligned,
    // the whole document must compare equal.
    commitSources(transaction, [&] {
        std::optional<Document> held = read(file, document.uid);
        if (!held || held->entries.size() != document.entries.size()) {
            return false;
        }
        // New entries were given identifiers on the way: the rest must be as written.
        for (size_t i = 0; i < held->entries.size(); ++i) {
            held->entries[i].uid = document.entries[i].uid;
        }
        return *held == document;
    });
    // The uid just assigned when the document was new.
    return document.uid;
}

// Writes each document with its own uid as given and each entry with its uid or a new one. Two
// prepared statements are reset and rebound per row. There is no check and no transaction of its
// own.
void insertAll(FamilyFile& file, const std::vector<Document>& documents) {
    requireTables(file);
    FamilyFile::Statement insertDocument(
        file, QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoted(source_tables::kDocuments), source_tables::documentColumnList(),
                       QStringList(static_cast<int>(DocumentColumn::Count), QStringLiteral("?"))
                           .join(QLatin1Char(','))));
    FamilyFile::Statement insertEntry(
        file, QStringLiteral("INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?)")
                  .arg(quoted(source_tables::kEntries), source_tables::entryColumnList()));
    for (const Document& document : documents) {
        const QVariantList values = documentValues(document);
        insertDocument.reset();
        for (int i = 0; i < values.size(); ++i) {
            insertDocument.bind(i + 1, values[i]);
        }
        insertDocument.step();
        for (size_t i = 0; i < document.entries.size(); ++i) {
            const Entry& entry = document.entries[i];
            const QVariantList fields = {entry.uid.isEmpty() ? newUid() : entry.uid,
                                         document.uid,
                                         entry.personUid,
                                         entry.name,
                                         entry.particulars,
                                         static_cast<qint64>(i + 1)};
            insertEntry.reset();
            for (int f = 0; f < fields.size(); ++f) {
                insertEntry.bind(f + 1, fields[f]);
            }
            insertEntry.step();
        }
    }
}

void remove(Records& records, const QString& uid) {
    FamilyFile& file = records.file();
    requireTables(file);
    Records::Transaction transaction(records);
    const std::optional<Document> document = read(file, uid);
    if (!document) {
        refuse(QStringLiteral("削除する戸籍が家系図にありません。"));
    }
    // The title is taken before deletion, to stand in for the removed document in the links that
    // named it.
    const QString words = title(*document);
    const QString documents = quoted(source_tables::kDocuments);
    // A link to the removed document stays as the words that named it.
    file.execute(QStringLiteral("UPDATE %1 SET \"従前戸籍の記載\" = ?, \"従前戸籍\" = '' "
                                "WHERE \"従前戸籍\" = ?")
                     .arg(documents),
                 {words, uid});
    file.execute(QStringLiteral("UPDATE %1 SET \"転籍先の記載\" = ?, \"転籍先\" = '' "
                                "WHERE \"転籍先\" = ?")
                     .arg(documents),
                 {words, uid});
    // Entries go first, then the document itself. `reached` confirms only that the document is
    // gone.
    file.execute(
        QStringLiteral("DELETE FROM %1 WHERE \"戸籍\" = ?").arg(quoted(source_tables::kEntries)),
        {uid});
    file.execute(QStringLiteral("DELETE FROM %1 WHERE \"識別子\" = ?").arg(documents), {uid});
    commitSources(transaction, [&] { return !documentExists(file, uid); });
}

} // namespace koseki

#include "duplicate_family.h"

#include "duplicates/distinct_marking.h"
#include "duplicates/duplicate_candidates.h"
#include "exchange/gedcom_export.h"
#include "exchange/gedcom_import.h"
#include "family/family_graph.h"
#include "store/change_history.h"
#include "store/change_log_tables.h"
#include "store/data_backup.h"
#include "store/distinct_persons.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/schema_migration.h"
#include "store/store_error.h"
#include "support/qt_printers.h"
#include "sync/change_file.h"
#include "sync/merge.h"
#include "tree/open_family.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Two pairs that look like one person each: 清 twice and ハル twice.
std::vector<DuplicateRow> family() {
    const auto person = [](const char* code, const char* surname, const char* given,
                           const char* birth) {
        return DuplicateRow{q(code),
                            {{Column::Surname, q(surname)},
                             {Column::GivenName, q(given)},
                             {Column::Birth, q(birth)}}};
    };
    return {person("A01", "佐藤", "太郎", "1890"), person("A0101", "佐藤", "清", "1927/3/1"),
            person("A0102", "佐藤", "清", "昭和2年3月1日"), person("A0103", "高橋", "ハル", "1900"),
            person("A0104", "髙橋", "はる", "明治33年")};
}

// The pairs the finder proposes in the family `records` holds, by code.
QStringList proposedIn(const Records& records) {
    const QSet<distinct_persons::Pair> distinct = distinct_persons::read(records.file());
    const FamilyGraph graph = FamilyGraph::build(records);
    QStringList pairs;
    for (const duplicates::Candidate& candidate : duplicates::find(graph, distinct)) {
        pairs.append(graph.code(candidate.first).toString() + QLatin1Char('+') +
                     graph.code(candidate.second).toString());
    }
    pairs.sort();
    return pairs;
}

// The pairs the finder proposes in the family at `path`, by code.
QStringList proposed(const QString& path) {
    FamilyFile file = FamilyFile::openForReading(path);
    return proposedIn(Records(file));
}

void markDistinct(const QString& path, const char* a, const char* b) {
    FamilyFile file = FamilyFile::open(path);
    Records records(file);
    const FamilyGraph graph = FamilyGraph::build(records);
    duplicates::markDistinct(records, *graph.byCode(q(a)), *graph.byCode(q(b)));
}

// Imports the GEDCOM file into a new family "戻り" in `folder` and returns its path.
QString imported(const QString& gedcomPath, const QString& folder,
                 GedcomImport::Report* report = nullptr) {
    const GedcomImport import = GedcomImport::read(gedcomPath);
    const GedcomImport::Report written =
        import.write(folder, q("戻り"), import.suggestedTop().value_or(-1));
    if (report != nullptr) {
        *report = written;
    }
    return QDir(folder).filePath(q("戻り.mdb"));
}

QSet<distinct_persons::Pair> pairsIn(const QString& path) {
    FamilyFile file = FamilyFile::openForReading(path);
    return distinct_persons::read(file);
}

TEST(DistinctMarking, AMarkedPairStaysApartThroughRescanAndBackup) {
    QTemporaryDir data;
    QTemporaryDir backups;
    TempFamily folder;
    const QString path = writeDuplicateFamily(folder, q("sato.mdb"), family());
    const QString inData = QDir(data.path()).filePath(q("sato.mdb"));
    ASSERT_TRUE(QFile::copy(path, inData));
    ASSERT_EQ(proposed(inData), (QStringList{q("A0101+A0102"), q("A0103+A0104")}));
    {
        FamilyFile file = FamilyFile::open(inData);
        Records records(file);
        const FamilyGraph graph = FamilyGraph::build(records);
        duplicates::markDistinct(records, *graph.byCode(q("A0102")), *graph.byCode(q("A0101")));
    }
    EXPECT_EQ(proposed(inData), QStringList{q("A0103+A0104")});

    // Kept in the family file itself: a backup holds it, and a restore brings it back over a
    // family that lost it.
    const QString backup = QDir(backups.path()).filePath(q("backup"));
    ASSERT_TRUE(data_backup::save(data.path(), backup, {}));
    ASSERT_TRUE(QFile::remove(inData));
    ASSERT_TRUE(QFile::copy(path, inData));
    ASSERT_EQ(proposed(inData).size(), 2);
    ASSERT_TRUE(data_backup::restore(backup, data.path(), {}, data_backup::Replaced::Overwritten));
    EXPECT_EQ(proposed(inData), QStringList{q("A0103+A0104")});
}

// Through GEDCOM the pair goes as an association of the two persons (ASSO, RELA 別人), which
// other programs keep as it is; the import marks the pair again by the persons' identifiers.
TEST(DistinctMarking, AMarkedPairStaysApartThroughAGedcomRoundTrip) {
    QTemporaryDir dir;
    TempFamily folder;
    const QString path = writeDuplicateFamily(folder, q("sato.mdb"), family());
    markDistinct(path, "A0101", "A0102");
    const QString ged = QDir(dir.path()).filePath(q("sato.ged"));
    gedcom_export::exportFamilyFile(path, ged, {});
    QFile written(ged);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()).count(q("\n2 RELA 別人")), 1);

    GedcomImport::Report report;
    const QString back = imported(ged, dir.path(), &report);
    EXPECT_EQ(proposed(back), QStringList{q("A0103+A0104")});
    EXPECT_EQ(pairsIn(back), pairsIn(path));
    EXPECT_FALSE(report.text.contains(q("ASSO"))) << report.text.toStdString();
}

// Gramps 5.1 keeps the association through its own import and export, pointing at its own
// numbers for the persons; the file is what it wrote back of the export above.
TEST(DistinctMarking, WhatGrampsWritesBackOfAMarkedPairKeepsItApart) {
    QTemporaryDir dir;
    const QString back =
        imported(q(KEIFUNA_DUPLICATES_GOLDEN "/gramps_distinct_pair.ged"), dir.path());
    EXPECT_EQ(proposed(back), QStringList{q("A0103+A0104")});
    EXPECT_EQ(pairsIn(back).size(), 1);
}

// Only an association named 別人 between two persons the import takes is a mark; any other
// is reported as not read, as before.
TEST(DistinctMarking, OnlyADistinctAssociationOfTwoImportedPersonsIsAMark) {
    struct Case {
        const char* name;
        const char* association; // the lines under I1
        int pairs;
        bool reportedUnread;
    };
    const Case cases[] = {
        {"distinct", "1 ASSO @I2@\n2 RELA 別人\n", 1, false},
        {"both ways once", "1 ASSO @I2@\n2 RELA 別人\n1 ASSO @I2@\n2 RELA 別人\n", 1, false},
        {"another relation", "1 ASSO @I2@\n2 RELA Godfather\n", 0, true},
        {"no relation", "1 ASSO @I2@\n", 0, true},
        {"a person not in the file", "1 ASSO @I9@\n2 RELA 別人\n", 0, true},
        {"oneself", "1 ASSO @I1@\n2 RELA 別人\n", 0, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QTemporaryDir dir;
        QFile file(QDir(dir.path()).filePath(q("in.ged")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Two sons of one father, so that the import takes both.
        file.write(QByteArray("0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
                              "0 @I1@ INDI\n1 NAME 清 /佐藤/\n1 FAMC @F1@\n") +
                   test.association +
                   "1 _UID 6f1c2b9e-5d3a-4c1e-9a7b-2e8f0d4c6a10\n"
                   "0 @I2@ INDI\n1 NAME 清 /佐藤/\n1 FAMC @F1@\n"
                   "1 _UID 7a1c2b9e-5d3a-4c1e-9a7b-2e8f0d4c6a11\n"
                   "0 @I3@ INDI\n1 NAME 太郎 /佐藤/\n1 FAMS @F1@\n"
                   "0 @F1@ FAM\n1 HUSB @I3@\n1 CHIL @I1@\n1 CHIL @I2@\n0 TRLR\n");
        file.close();
        GedcomImport::Report report;
        const QString back = imported(file.fileName(), dir.path(), &report);
        EXPECT_EQ(pairsIn(back).size(), test.pairs);
        EXPECT_EQ(report.text.contains(q("ASSO")), test.reportedUnread)
            << report.text.toStdString();
    }
}

// A change file carries the mark to another copy of the family, where the pair is then not
// proposed either; taking the file again changes nothing.
TEST(DistinctMarking, AMarkedPairStaysApartInACopyThatTakesTheChangeFile) {
    TempFamily folder;
    const QString a = writeDuplicateFamily(folder, q("a.mdb"), family());
    const QString b = folder.folder() + q("b.mdb");
    ASSERT_TRUE(QFile::copy(a, b));
    OpenFamily copyA(a);
    OpenFamily copyB(b);
    {
        const FamilyGraph graph = FamilyGraph::build(copyA.records());
        duplicates::markDistinct(copyA.records(), *graph.byCode(q("A0102")),
                                 *graph.byCode(q("A0101")));
        // Marking it again is nothing new to carry.
        duplicates::markDistinct(copyA.records(), *graph.byCode(q("A0101")),
                                 *graph.byCode(q("A0102")));
    }
    FamilyFile& fileA = copyA.records().file();
    const QString familyId = change_log_tables::familyId(fileA);
    const std::vector<family_sync::Batch> batches = change_file::batchesAfter(fileA, 0, nullptr);
    ASSERT_EQ(batches.size(), 1U);
    const QByteArray text = change_file::text(familyId, batches);

    const merge::Outcome first =
        merge::apply(copyB.records(), *copyB.changeLog(), change_file::read(text, familyId));
    EXPECT_EQ(first.batchesApplied, 1);
    EXPECT_TRUE(first.conflicts.empty());
    EXPECT_EQ(proposedIn(copyB.records()), QStringList{q("A0103+A0104")});
    EXPECT_EQ(distinct_persons::read(copyB.records().file()), distinct_persons::read(fileA));

    const merge::Outcome again =
        merge::apply(copyB.records(), *copyB.changeLog(), change_file::read(text, familyId));
    EXPECT_EQ(again.batchesKnown, 1);
    EXPECT_EQ(distinct_persons::read(copyB.records().file()).size(), 1);
}

// A mark in a change file names two persons by their identifiers; anything else is refused
// with the line, as any other malformed change.
TEST(DistinctMarking, AChangeFileWithAMalformedMarkIsRefused) {
    TempFamily folder;
    const QString path = writeDuplicateFamily(folder, q("a.mdb"), family());
    OpenFamily copy(path);
    const QString familyId = change_log_tables::familyId(copy.records().file());
    const QString uid = copy.records().rowWithCode(q("A0101"))->text(Column::PersonUid).toString();
    const QString other =
        copy.records().rowWithCode(q("A0102"))->text(Column::PersonUid).toString();
    const auto batchWith = [&](std::optional<QString> before, std::optional<QString> after) {
        family_sync::Batch batch{q("0b7e2f3c-1d4a-4c5e-9f60-7a8b9c0d1e2f"),
                                 q(""),
                                 q("1b7e2f3c-1d4a-4c5e-9f60-7a8b9c0d1e2f"),
                                 q("2026-12-14T00:00:00.000Z"),
                                 q("別人"),
                                 {}};
        batch.changes.push_back({uid, q("別人"), before, after});
        return change_file::text(familyId, {batch});
    };
    EXPECT_NO_THROW(change_file::read(batchWith(std::nullopt, other), familyId));
    EXPECT_THROW(change_file::read(batchWith(std::nullopt, q("A0102")), familyId), StoreError);
    EXPECT_THROW(change_file::read(batchWith(std::nullopt, uid), familyId), StoreError)
        << "a person is never two";
    EXPECT_NO_THROW(change_file::read(batchWith(other, std::nullopt), familyId))
        << "a mark taken back";
    EXPECT_THROW(change_file::read(batchWith(other, other), familyId), StoreError)
        << "a mark has one side";
    EXPECT_THROW(change_file::read(batchWith(std::nullopt, std::nullopt), familyId), StoreError);
    EXPECT_THROW(change_file::read(batchWith(uid, std::nullopt), familyId), StoreError);
}

// Marking is a step of the family's history: undone, the pair is let go and proposed again;
// redone, it is kept again. The change log carries each, and a copy that takes them ends as
// this one does, however far it had taken them before.
TEST(DistinctMarking, UndoAndRedoOfAMarkTravelToAnotherCopy) {
    TempFamily folder;
    const QString a = writeDuplicateFamily(folder, q("a.mdb"), family());
    const QString b = folder.folder() + q("b.mdb");
    ASSERT_TRUE(QFile::copy(a, b));
    OpenFamily copyA(a);
    OpenFamily copyB(b);
    const QStringList both{q("A0101+A0102"), q("A0103+A0104")};
    {
        const FamilyGraph graph = FamilyGraph::build(copyA.records());
        const HistoryStep step(copyA.records(), q("別人"), q("A0103"));
        duplicates::markDistinct(copyA.records(), *graph.byCode(q("A0104")),
                                 *graph.byCode(q("A0103")));
    }
    ASSERT_EQ(proposedIn(copyA.records()), QStringList{q("A0101+A0102")});
    ASSERT_TRUE(copyA.history().canUndo());
    FamilyFile& fileA = copyA.records().file();
    const QString familyId = change_log_tables::familyId(fileA);
    qint64 taken = 0;
    // Copy B takes what copy A logged since it last took, and ends with A's pairs.
    const auto carry = [&] {
        const std::vector<family_sync::Batch> batches =
            change_file::batchesAfter(fileA, taken, &taken);
        const merge::Outcome outcome =
            merge::apply(copyB.records(), *copyB.changeLog(),
                         change_file::read(change_file::text(familyId, batches), familyId));
        EXPECT_TRUE(outcome.conflicts.empty());
        EXPECT_EQ(distinct_persons::read(copyB.records().file()), distinct_persons::read(fileA));
        return proposedIn(copyB.records());
    };
    EXPECT_EQ(carry(), QStringList{q("A0101+A0102")});

    ASSERT_EQ(copyA.history().undo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(proposedIn(copyA.records()), both);
    EXPECT_EQ(carry(), both);

    ASSERT_EQ(copyA.history().redo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(proposedIn(copyA.records()), QStringList{q("A0101+A0102")});
    ASSERT_EQ(copyA.history().undo().outcome, ChangeHistory::Outcome::Done);
    // Both at once: the mark and its undoing, in their order.
    EXPECT_EQ(carry(), both);
    EXPECT_EQ(change_file::batchesAfter(fileA, 0, nullptr).size(), 4U);
}

// An older family gains the table when it is opened for editing, whichever version it had.
TEST(DistinctMarking, AnOlderFamilyGainsTheTableByItsMigration) {
    const int versions[] = {0, 5};
    for (const int version : versions) {
        SCOPED_TRACE(version);
        TempFamily folder;
        const QString path = writeDuplicateFamily(folder, q("sato.mdb"), family());
        if (version == 0) {
            TempFamily::makeOlder(path);
        } else {
            FamilyFile file = FamilyFile::open(path);
            file.execute(q("DROP TABLE \"別人\""));
            file.execute(q("PRAGMA user_version = %1").arg(version));
        }
        FamilyFile file = FamilyFile::open(path);
        ASSERT_FALSE(distinct_persons::present(file));
        const schema_migration::Outcome outcome = schema_migration::migrate(file);
        ASSERT_TRUE(outcome.failure.isEmpty()) << outcome.failure.toStdString();
        EXPECT_TRUE(distinct_persons::present(file));
        EXPECT_EQ(schema_migration::schemaVersion(file), kFamilySchemaVersion);
    }
}

TEST(DistinctMarking, RefusesAPersonWithoutIdentifier) {
    TempFamily folder;
    std::vector<DuplicateRow> rows = family();
    rows[2].values[Column::PersonUid] = QString();
    FamilyFile file = FamilyFile::open(writeDuplicateFamily(folder, q("sato.mdb"), rows));
    Records records(file);
    const FamilyGraph graph = FamilyGraph::build(records);
    EXPECT_THROW(
        duplicates::markDistinct(records, *graph.byCode(q("A0101")), *graph.byCode(q("A0102"))),
        StoreError);
    EXPECT_TRUE(distinct_persons::read(file).isEmpty());
}

} // namespace

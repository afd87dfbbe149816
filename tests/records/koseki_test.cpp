// The 戸籍 kept as sources: what a document holds comes back as written, every command is one
// step that undo takes back and redo repeats exactly (rowids and types included), refusals
// leave the file as it was, and a deleted person's entries go while the document stays.
#include "records/koseki.h"
#include "store/change_history.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/schema_migration.h"
#include "store/source_tables.h"
#include "store/store_error.h"
#include "support/faulty_vfs.h"
#include "support/koseki_family.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "tree/command_step.h"
#include "tree/deletion.h"
#include "tree/open_family.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}
using R = TempFamily::Row;

// Gives each test a KosekiFamily of five persons, with shortcuts to its records, file and undo
// history. uidOf maps a person code to the uid that 戸籍 entries link to.
class KosekiTest : public ::testing::Test {
public:
    Records& records() { return family.records(); }
    FamilyFile& file() { return family.file(); }
    ChangeHistory& history() { return family.open().history(); }
    QString uidOf(const char* code) { return family.uidOf(code); }

    // A 除籍 listing the five persons, one of them not in the family.
    koseki::Document removedRegister() {
        // Every field is filled, so the read-back comparison covers all of them.
        koseki::Document document;
        document.kind = koseki::Kind::Removed;
        document.domicile = q("東京都千代田区一番町一番地");
        document.head = q("佐藤太郎");
        document.headTitle = q("戸主");
        document.compiled = q("昭和3年5月1日");
        document.closed = q("昭和45年3月2日");
        document.previousText = q("静岡県浜松市元城町五番地 佐藤源蔵");
        document.obtainedFrom = q("千代田区役所");
        document.obtainedOn = q("2026/11/20");
        document.scanFile = q("除籍_一番町.pdf");
        // Each entry is {entry uid, person uid, name, particulars}. Entry uids are left empty for
        // save to assign, and キヨ has no person uid, so that entry is kept by name only.
        document.entries = {{{}, uidOf("A01"), q("佐藤太郎"), q("明治30年1月2日静岡県で出生")},
                            {{}, uidOf("A0101"), q("一郎"), q("大正12年4月1日出生")},
                            {{}, uidOf("A0102"), q("二郎"), q("昭和2年8月9日出生")},
                            {{}, uidOf("A0103"), q("花子"), q("昭和20年婚姻除籍")},
                            {{}, {}, q("キヨ"), q("昭和5年死亡")}};
        return document;
    }

    // Returns the document's uid; the tests below undo each such save as one step.
    QString saveAsStep(const koseki::Document& document) { return family.save(document); }

    KosekiFamily family{{R{q("A01"), q("佐藤"), q("太郎")}, R{q("A0101"), q("佐藤"), q("一郎")},
                         R{q("A0102"), q("佐藤"), q("二郎")}, R{q("A0103"), q("佐藤"), q("花子")},
                         R{q("A010101"), q("佐藤"), q("健")}}};
};

TEST_F(KosekiTest, DocumentWithItsEntriesReadsBackAsWrittenAndIsCitedByEachPerson) {
    const QString uid = saveAsStep(removedRegister());
    const auto read = koseki::read(file(), uid);
    ASSERT_TRUE(read);
    koseki::Document expected = removedRegister();
    // Save assigns the document's uid and each entry's uid, so they are copied into the expected
    // document before the whole of it is compared.
    expected.uid = uid;
    ASSERT_EQ(read->entries.size(), 5U);
    for (size_t i = 0; i < expected.entries.size(); ++i) {
        EXPECT_FALSE(read->entries[i].uid.isEmpty());
        expected.entries[i].uid = read->entries[i].uid;
    }
    EXPECT_EQ(*read, expected);
    // The title uses headTitle (戸主) where one is set. Documents without it, as in the check tests,
    // show 筆頭者.
    EXPECT_EQ(koseki::title(*read), q("除籍謄本 本籍 東京都千代田区一番町一番地 戸主 佐藤太郎"));

    // citationsOf finds the entries that link a person: A0102 is in one entry, and A010101 is in
    // none yet.
    const auto cited = koseki::citationsOf(file(), uidOf("A0102"));
    ASSERT_EQ(cited.size(), 1U);
    EXPECT_EQ(cited[0].document.uid, uid);
    EXPECT_EQ(cited[0].entry.particulars, q("昭和2年8月9日出生"));
    EXPECT_TRUE(koseki::citationsOf(file(), uidOf("A010101")).empty());

    // Saving the same document again with one entry edited, one dropped and one added keeps
    // the others' identifiers.
    koseki::Document edited = *read;
    edited.entries[1].particulars = q("大正12年4月1日東京都で出生");
    // Erasing 花子 and appending 健 moves キヨ from index 4 to index 3 with the same uid, and A0103 is
    // then cited nowhere.
    edited.entries.erase(edited.entries.begin() + 3);
    edited.entries.push_back({{}, uidOf("A010101"), q("健"), q("昭和40年出生")});
    EXPECT_EQ(saveAsStep(edited), uid);
    const auto again = koseki::read(file(), uid);
    ASSERT_EQ(again->entries.size(), 5U);
    EXPECT_EQ(again->entries[0].uid, read->entries[0].uid);
    EXPECT_EQ(again->entries[1], edited.entries[1]);
    EXPECT_EQ(again->entries[3].uid, read->entries[4].uid);
    EXPECT_EQ(again->entries[4].name, q("健"));
    EXPECT_TRUE(koseki::citationsOf(file(), uidOf("A0103")).empty());
}

TEST_F(KosekiTest, EveryCommandIsOneStepThatUndoTakesBackAndRedoRepeats) {
    const QString first = saveAsStep(removedRegister());
    koseki::Document later = removedRegister();
    later.kind = koseki::Kind::Current;
    // The second document points back at the first. Removing the first later leaves a link that
    // undo must make whole again.
    later.previousUid = first;
    // Keeps only the first two entries.
    later.entries.resize(2);
    const QString second = saveAsStep(later);

    const std::vector<std::pair<const char*, std::function<void()>>> commands = {
        {"new document", [&] { saveAsStep(removedRegister()); }},
        {"edited document",
         [&] {
             koseki::Document edited = *koseki::read(file(), first);
             edited.closed = q("昭和46年1月1日");
             edited.entries[0].particulars = q("書き直し");
             edited.entries.pop_back();
             edited.entries.push_back({{}, {}, q("トメ"), q("明治40年出生")});
             saveAsStep(edited);
         }},
        {"removed document",
         [&] {
             runAsStep(records(), {q("戸籍の削除"), {}, {}},
                       [&] { koseki::remove(records(), first); });
         }},
        {"deleted person",
         [&] {
             runAsStep(records(), {q("削除"), {}, {}},
                       [&] { deletion::deleteSubtree(records(), q("A0101")); });
         }},
    };
    // Each command must change the source tables, and undo must restore their rows. Redo must give
    // exactly the changed rows again. The last undo returns to the two saved documents, so every
    // command starts from the same file.
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        const QStringList before = sourceTableRows(file());
        command();
        const QStringList after = sourceTableRows(file());
        ASSERT_NE(after, before);
        ASSERT_EQ(history().undo().outcome, ChangeHistory::Outcome::Done);
        EXPECT_EQ(sourceTableRows(file()), before);
        const ChangeHistory::Result redone = history().redo();
        ASSERT_EQ(redone.outcome, ChangeHistory::Outcome::Done);
        // Redo must report that it changed the source tables, not only person rows.
        EXPECT_TRUE(redone.sourcesChanged);
        EXPECT_EQ(sourceTableRows(file()), after);
        ASSERT_EQ(history().undo().outcome, ChangeHistory::Outcome::Done);
    }
    // The removed document's successor still names it, once it is back.
    EXPECT_EQ(koseki::read(file(), second)->previousUid, first);
}

TEST_F(KosekiTest, DeletingAPersonDropsOnlyHisEntriesAndTheDocumentStays) {
    const QString uid = saveAsStep(removedRegister());
    const QString ichiro = uidOf("A0101");
    // The document had five entries, one of them linked to A0101, so four remain after the
    // deletion.
    runAsStep(records(), {q("削除"), {}, {}},
              [&] { deletion::deleteSubtree(records(), q("A0101")); });
    const auto read = koseki::read(file(), uid);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->entries.size(), 4U);
    for (const koseki::Entry& entry : read->entries) {
        EXPECT_NE(entry.personUid, ichiro);
    }
    EXPECT_EQ(read->entries[3].name, q("キヨ")); // the unlinked entry stays
    ASSERT_EQ(history().undo().outcome, ChangeHistory::Outcome::Done);
    // Undoing the deletion brings the entry linked to A0101 back.
    EXPECT_EQ(koseki::citationsOf(file(), ichiro).size(), 1U);
}

// Each edit breaks one rule that save checks. Save must throw a StoreError marked NotApplied with
// a message ending in 何も変更していません。. The source rows and the undo label must stay as they were.
TEST_F(KosekiTest, RefusalsLeaveTheFileAsItWas) {
    const QString held = saveAsStep(removedRegister());
    using Edit = std::function<void(koseki::Document&)>;
    const std::vector<std::pair<const char*, Edit>> cases = {
        {"neither domicile nor head",
         [](koseki::Document& d) {
             d.domicile.clear();
             // A head of one space counts as empty, so blank text does not satisfy the rule.
             d.head = q(" ");
         }},
        {"scan outside the photo folder", [](koseki::Document& d) { d.scanFile = q("../x.pdf"); }},
        {"scan as a path", [](koseki::Document& d) { d.scanFile = q("/etc/passwd"); }},
        {"unknown previous document", [](koseki::Document& d) { d.previousUid = q("nothing"); }},
        {"itself as next",
         [&](koseki::Document& d) {
             d.uid = held;
             d.nextUid = held;
         }},
        {"person the family lacks",
         [](koseki::Document& d) { d.entries[0].personUid = q("00000000-0000-0000-0000-0"); }},
        {"entry with neither person nor name",
         [](koseki::Document& d) {
             // A name of one space with no person counts as an entry without a name.
             d.entries.push_back({{}, {}, q(" "), q("出生")});
         }},
    };
    for (const auto& [name, edit] : cases) {
        SCOPED_TRACE(name);
        koseki::Document document = removedRegister();
        edit(document);
        const QStringList before = sourceTableRows(file());
        const QString label = history().undoLabel();
        try {
            saveAsStep(document);
            ADD_FAILURE() << "saved";
        } catch (const StoreError& error) {
            EXPECT_TRUE(error.message().endsWith(q("何も変更していません。")));
            EXPECT_EQ(error.effect(), StoreError::Effect::NotApplied);
        }
        EXPECT_EQ(sourceTableRows(file()), before);
        // An unchanged undo label shows that no step was recorded for the refused save.
        EXPECT_EQ(history().undoLabel(), label);
    }
}

// chainOf follows previousUid and nextUid in either direction and returns the chain oldest first.
// A document outside the chain, such as x, is left out, and an unknown start gives an empty chain.
// In the circle, starting from b, previous leads to a, then c, then back to b. The walk stops
// there, and c is taken as oldest, giving c>a>b.
TEST(KosekiChain, WalkedThroughEitherLinkOldestFirstAndStoppingWhereItComesRound) {
    const auto doc = [](const char* uid, const char* previous, const char* next) {
        koseki::Document d;
        d.uid = q(uid);
        d.previousUid = q(previous);
        d.nextUid = q(next);
        return d;
    };
    const auto uids = [](const std::vector<koseki::Document>& chain) {
        QStringList all;
        for (const auto& d : chain) {
            all.append(d.uid);
        }
        return all.join(q(">"));
    };
    const struct {
        const char* name;
        std::vector<koseki::Document> documents;
        const char* from;
        const char* expected;
    } cases[] = {
        {"previous links only",
         {doc("c", "b", ""), doc("a", "", ""), doc("b", "a", "")},
         "b",
         "a>b>c"},
        {"next links only", {doc("a", "", "b"), doc("b", "", "c"), doc("c", "", "")}, "c", "a>b>c"},
        {"mixed",
         {doc("a", "", "b"), doc("b", "", ""), doc("c", "b", ""), doc("x", "", "")},
         "a",
         "a>b>c"},
        {"circle", {doc("a", "c", "b"), doc("b", "a", "c"), doc("c", "b", "a")}, "b", "c>a>b"},
        {"alone", {doc("a", "", ""), doc("b", "", "")}, "a", "a"},
        {"unknown", {doc("a", "", "")}, "z", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(uids(koseki::chainOf(c.documents, q(c.from))), q(c.expected));
    }
}

// A new file holds the source tables at the current schema version. An older file opened for
// reading lacks them and reads as no documents. Opening it with OpenFamily migrates it, so a
// document can then be saved.
TEST(KosekiSchema, NewFilesAndMigratedFilesHoldTheTables) {
    TempFamily family;
    const QString fresh = family.writeRows(q("新.mdb"), {R{q("A01"), q("佐藤")}});
    {
        FamilyFile file = FamilyFile::open(fresh);
        EXPECT_TRUE(source_tables::present(file));
        EXPECT_EQ(schema_migration::schemaVersion(file), kFamilySchemaVersion);
    }
    const QString older = family.writeRows(q("旧.mdb"), {R{q("A01"), q("佐藤")}});
    TempFamily::makeOlder(older);
    {
        FamilyFile file = FamilyFile::openForReading(older);
        EXPECT_FALSE(source_tables::present(file));
        EXPECT_TRUE(koseki::readAll(file).empty()); // reading an old file never migrates it
    }
    OpenFamily opened(older);
    EXPECT_TRUE(opened.migration().migrated);
    EXPECT_TRUE(source_tables::present(opened.records().file()));
    koseki::Document document;
    document.head = q("佐藤太郎");
    runAsStep(opened.records(), {q("戸籍の入力"), {}, {}},
              [&] { koseki::save(opened.records(), document); });
    EXPECT_EQ(koseki::readAll(opened.records().file()).size(), 1U);
}

} // namespace

namespace {

// The disk fails one sync after another while a document is saved. The person rows, by which
// the cursor judges a failed commit, do not change: the report must still be what the file
// holds, never "saved" for a document the file lacks.
TEST(KosekiCommitFailure, TheReportedOutcomeIsWhatTheFileHolds) {
    // The first save counts the syncs of one commit. Each later pass fails a save at sync number
    // failing, from 1 to that count, and then reads back which head the file holds.
    TempFamily family;
    const QString path = family.writeRows(q("fault.mdb"), {R{q("A01"), q("佐藤"), q("太郎")}});
    FaultyVfs vfs;
    const auto saveHead = [&path](const QString& head) {
        FamilyFile file = FamilyFile::open(path);
        Records records(file);
        koseki::Document document;
        // A fixed uid makes every save write the same document, so readAll's first document is the
        // one saved.
        document.uid = q("6f1c4a52-0000-4000-8000-000000000001");
        document.head = head;
        koseki::save(records, document);
    };
    const auto storedHead = [&path] {
        FamilyFile file = FamilyFile::openForReading(path);
        const auto documents = koseki::readAll(file);
        // An empty head stands for a file with no document.
        return documents.empty() ? QString() : documents.front().head;
    };
    vfs.reset();
    saveHead(q("最初"));
    const int syncsOfACommit = vfs.syncs();
    ASSERT_GT(syncsOfACommit, 0);
    int failures = 0;
    for (int failing = 1; failing <= syncsOfACommit; ++failing) {
        SCOPED_TRACE(failing);
        const QString head = QStringLiteral("筆頭者%1").arg(failing);
        const QString before = storedHead();
        std::optional<StoreError::Effect> effect;
        vfs.reset(failing);
        try {
            saveHead(head);
        } catch (const StoreError& error) {
            effect = error.effect();
        }
        vfs.reset();
        const QString stored = storedHead();
        // Whatever failed, the file holds either the old head or the new one, never anything else.
        EXPECT_TRUE(stored == head || stored == before) << stored.toStdString();
        // A save that threw nothing must be in the file.
        if (!effect) {
            EXPECT_EQ(stored, head);
            continue;
        }
        ++failures;
        // Unknown claims nothing. Applied must go with the new head stored, and any other effect
        // with the old one.
        if (*effect != StoreError::Effect::Unknown) {
            EXPECT_EQ(*effect == StoreError::Effect::Applied, stored == head);
        }
    }
    // At least one failing sync must surface as an error rather than pass silently.
    EXPECT_GT(failures, 0);
}

} // namespace

// The family check of the 戸籍: every dangling entry and link a file from elsewhere may hold is
// found, the mending keeps every written word, is one undo step, refuses an entry it would
// leave nameless, and leaves nothing for the check to find but what it refused.
#include "family/family_graph.h"
#include "records/koseki.h"
#include "records/koseki_check.h"
#include "store/change_history.h"
#include "store/family_file.h"
#include "store/records.h"
#include "store/source_tables.h"
#include "support/koseki_family.h"
#include "support/qt_printers.h"
#include "support/temp_family.h"
#include "tree/command_step.h"
#include "tree/open_family.h"

#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}
using R = TempFamily::Row;
using family_check::FindingKind;

class KosekiCheck : public ::testing::Test {
protected:
    void SetUp() override { build(); }
    // A sound family in a file of its own.
    void build() {
        family = std::make_unique<KosekiFamily>(
            std::vector<R>{R{q("A01"), q("佐藤"), q("太郎")}, R{q("A0101"), q("佐藤"), q("一郎")}});
        const QString taro = family->uidOf("A01");
        // A sound 除籍 that names 太郎, and a 現戸籍 it moved to.
        koseki::Document removed;
        removed.domicile = q("東京都千代田区一番町一番地");
        removed.head = q("佐藤太郎");
        removed.entries = {{{}, taro, q("太郎"), q("明治30年出生")}};
        const QString removedUid = koseki::save(family->records(), removed);
        koseki::Document current;
        current.kind = koseki::Kind::Current;
        current.domicile = q("神奈川県横浜市");
        current.head = q("佐藤太郎");
        current.previousUid = removedUid;
        current.entries = {{{}, taro, q("太郎"), q("転籍")}};
        koseki::save(family->records(), current);
    }
    FamilyFile& file() { return family->file(); }
    std::vector<family_check::Finding> findings() {
        return koseki::findings(file(), FamilyGraph::build(family->records()));
    }
    // Writes what no command leaves, as a file joined from elsewhere may hold it.
    void plant(const char* sql) { file().execute(q(sql)); }

    std::unique_ptr<KosekiFamily> family;
};

TEST_F(KosekiCheck, ASoundFamilyHasNoFindings) {
    EXPECT_TRUE(findings().empty());
}

TEST_F(KosekiCheck, FindsEachDanglingEntryAndLinkNamingWhatTheDocumentWrote) {
    const struct Case {
        const char* what;
        const char* sql;
        FindingKind kind;
        family_check::Severity severity;
        const char* name;
        const char* says;
    } cases[] = {
        {"an entry of a person gone",
         "UPDATE \"戸籍記載\" SET \"人物\" = 'gone-uid', \"氏名\" = 'キヨ' WHERE rowid = 1",
         FindingKind::KosekiEntryOfMissingPerson, family_check::Severity::Problem, "キヨ",
         "戸籍「除籍謄本 本籍 東京都千代田区一番町一番地 筆頭者 佐藤太郎」の 1 人目の記載が、"
         "家系図にいない人を指しています。"},
        {"entries of a document gone",
         "INSERT INTO \"戸籍記載\" VALUES ('e1', 'lost-doc', '', 'ウメ', '', 1), "
         "('e2', 'lost-doc', '', 'マツ', '', 2)",
         FindingKind::KosekiMissingDocument, family_check::Severity::Problem, "ウメ、マツ",
         "2 人分の記載の戸籍が、家系図にありません。"},
        {"a 転籍先 gone", "UPDATE \"戸籍\" SET \"転籍先\" = 'lost-doc' WHERE rowid = 1",
         FindingKind::KosekiMissingLink, family_check::Severity::Problem, "佐藤太郎",
         "戸籍「除籍謄本 本籍 東京都千代田区一番町一番地 筆頭者 佐藤太郎」の転籍先に選ばれた"
         "戸籍が、家系図にありません。"},
        {"a document listing nobody", "DELETE FROM \"戸籍記載\" WHERE rowid = 2",
         FindingKind::KosekiWithoutEntries, family_check::Severity::Warning, "佐藤太郎",
         "戸籍「戸籍謄本 本籍 神奈川県横浜市 筆頭者 佐藤太郎」に、記載されている人が一人も"
         "いません。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        plant(c.sql);
        const auto found = findings();
        ASSERT_EQ(found.size(), 1U);
        EXPECT_EQ(found[0].kind, c.kind);
        EXPECT_EQ(found[0].severity, c.severity);
        EXPECT_EQ(found[0].person, 0);
        EXPECT_EQ(found[0].name, q(c.name));
        EXPECT_EQ(found[0].description, q(c.says));
    }
}

TEST_F(KosekiCheck, MendingKeepsEveryWordInOneUndoStepAndRefusesANamelessEntry) {
    plant("UPDATE \"戸籍記載\" SET \"人物\" = 'gone-uid', \"氏名\" = 'キヨ' WHERE rowid = 1");
    plant("INSERT INTO \"戸籍記載\" VALUES ('e1', 'lost-doc', '', 'ウメ', '昭和5年死亡', 1), "
          "('e2', 'lost-doc', 'gone-too', '  ', '大正2年出生', 2)");
    plant("UPDATE \"戸籍\" SET \"転籍先\" = 'lost-doc', \"従前戸籍\" = 'never-held' "
          "WHERE rowid = 1");
    const QStringList before = sourceTableRows(file());

    koseki::Mending mending;
    runAsStep(family->records(), {q("戸籍の記載の修復"), QString(), QString()},
              [&] { koseki::mendEntries(family->records(), mending); });
    // A document made for the lost entries, one link cleared, キヨ unlinked.
    EXPECT_EQ(mending.mended, 3);
    ASSERT_EQ(mending.refused.size(), 1);
    EXPECT_TRUE(mending.refused[0].contains(q("記載の氏名がない")))
        << mending.refused[0].toStdString();

    const auto documents = koseki::readAll(file());
    ASSERT_EQ(documents.size(), 3U);
    // The 転籍先 holds again, to the document that gathers the lost entries.
    EXPECT_EQ(documents[0].nextUid, q("lost-doc"));
    EXPECT_EQ(documents[0].previousUid, QString());
    EXPECT_EQ(documents[0].entries[0].personUid, QString());
    EXPECT_EQ(documents[0].entries[0].name, q("キヨ"));
    EXPECT_EQ(documents[0].entries[0].particulars, q("明治30年出生"));
    const koseki::Document& gathered = documents[2];
    EXPECT_EQ(gathered.uid, q("lost-doc"));
    EXPECT_EQ(gathered.head, q("（不明）"));
    ASSERT_EQ(gathered.entries.size(), 2U);
    EXPECT_EQ(gathered.entries[0].particulars, q("昭和5年死亡"));
    // The nameless entry keeps its link, and is all the check still finds.
    EXPECT_EQ(gathered.entries[1].personUid, q("gone-too"));
    const auto left = findings();
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(left[0].kind, FindingKind::KosekiEntryOfMissingPerson);

    EXPECT_EQ(family->open().history().undoLabel(), q("戸籍の記載の修復"));
    EXPECT_EQ(family->open().history().undo().outcome, ChangeHistory::Outcome::Done);
    EXPECT_EQ(sourceTableRows(file()), before);
}

} // namespace

// The 戸籍 kept as sources, through our own GEDCOM export and import: every document with its
// facts, its chain and every person's transcription comes back; the living-person filter
// keeps a protected person's transcription (and a document only about the protected) out.
#include "exchange/gedcom_export.h"
#include "exchange/gedcom_import.h"
#include "exchange/gedcom_import_support.h"
#include "records/koseki.h"
#include "store/family_file.h"
#include "store/records.h"
#include "support/koseki_family.h"
#include "support/temp_family.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString q(const char* text) {
    return QString::fromUtf8(text);
}
using R = TempFamily::Row;

class GedcomSourcesTest : public ::testing::Test {
public:
    void SetUp() override {
        koseki::Document older;
        older.kind = koseki::Kind::Remade;
        older.domicile = q("静岡県浜松市元城町五番地");
        older.head = q("佐藤源蔵");
        older.headTitle = q("戸主");
        older.compiled = q("明治31年7月16日");
        older.previousText = q("静岡県敷知郡 佐藤源兵衛");
        older.entries = {
            {{}, family.uidOf("A01"), q("源蔵"), q("明治3年1月1日出生\n明治31年戸主となる")},
            {{}, {}, q("キヨ"), q("明治5年出生\n昭和5年死亡")},
            {{}, family.uidOf("A0101"), q("太郎"), q("明治30年1月2日出生")}};
        const QString olderUid = family.save(older);
        koseki::Document later;
        later.kind = koseki::Kind::Removed;
        later.domicile = q("東京都千代田区一番町一番地");
        later.head = q("佐藤太郎");
        later.compiled = q("昭和3年5月1日");
        later.closed = q("平成10年3月2日");
        later.previousUid = olderUid;
        later.nextText = q("神奈川県横浜市");
        later.obtainedFrom = q("千代田区役所");
        later.obtainedOn = q("2026/11/20");
        later.scanFile = q("除籍_一番町.pdf");
        later.remarks = q("二枚目は写しが薄い\n要再請求");
        // Five persons, two of them not in the family.
        later.entries = {{{}, family.uidOf("A0101"), q("太郎"), q("昭和3年5月1日転籍")},
                         {{}, {}, q("ハナ"), q("昭和4年3月3日婚姻により入籍")},
                         {{}, family.uidOf("A01"), q("源蔵"), q("昭和3年5月1日同籍")},
                         {{}, {}, q("次郎"), q("昭和7年出生\n昭和20年8月9日死亡")},
                         {{}, family.uidOf("A010101"), q("健"), q("平成2年5月5日出生")}};
        family.save(later);
        koseki::Document living;
        living.kind = koseki::Kind::Current;
        living.domicile = q("神奈川県横浜市");
        living.head = q("佐藤健");
        living.entries = {{{}, family.uidOf("A010101"), q("健"), q("平成20年婚姻")}};
        family.save(living);
        written = koseki::readAll(family.file());
        family.close(); // the export opens the file itself
    }

    // The documents of the family file at `path` are those written, entry for entry (the
    // entries' own identifiers are new), and the chain holds.
    void expectWrittenDocuments(const QString& path) {
        FamilyFile back = FamilyFile::openForReading(path);
        std::vector<koseki::Document> read = koseki::readAll(back);
        ASSERT_EQ(read.size(), written.size());
        for (size_t d = 0; d < read.size(); ++d) {
            ASSERT_EQ(read[d].entries.size(), written[d].entries.size());
            for (size_t e = 0; e < read[d].entries.size(); ++e) {
                read[d].entries[e].uid = written[d].entries[e].uid; // new entries, same persons
            }
            EXPECT_EQ(read[d], written[d]) << koseki::title(written[d]).toStdString();
        }
        const auto chain = koseki::chainOf(read, read[1].uid);
        ASSERT_EQ(chain.size(), 2U);
        EXPECT_EQ(chain.front().uid, read[0].uid);
    }

    QByteArray exported(bool protectLiving) {
        gedcom_export::Options options;
        options.exportDate = QDate(2026, 1, 1);
        options.privacy.protectLiving = protectLiving;
        const QString ged = out.path() + q("/佐藤.ged");
        gedcom_export::exportFamilyFile(family.path(), ged, options);
        QFile file(ged);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Dead but for 健, the youngest.
    KosekiFamily family{
        {R{q("A01"), q("佐藤"), q("源蔵"), {}, q("明治3年1月1日")},
         R{q("A0101"), q("佐藤"), q("太郎"), {}, q("明治30年1月2日")},
         R{q("A010101"), q("佐藤"), q("健"), {}, q("平成2年5月5日")}},
        [](FamilyFile& file) {
            file.execute(QStringLiteral("UPDATE \"登録\" SET \"%1\" = ? WHERE \"当事者\" <> ?")
                             .arg(columnName(Column::Death)),
                         {q("昭和40年2月3日"), q("A010101")});
        }};
    QTemporaryDir out;
    std::vector<koseki::Document> written;
};

TEST_F(GedcomSourcesTest, DocumentsChainsAndTranscriptionsComeBackThroughExportAndImport) {
    const QString text = QString::fromUtf8(exported(false));
    EXPECT_TRUE(
        text.contains(q("1 TITL 除籍謄本 本籍 東京都千代田区一番町一番地 筆頭者 佐藤太郎")));
    EXPECT_TRUE(
        text.contains(q("1 SOUR @S2@\n2 PAGE 5 人目 健\n2 DATA\n3 TEXT 平成2年5月5日出生")));

    const GedcomImport import = GedcomImport::read(out.path() + q("/佐藤.ged"));
    const QString target = out.path() + q("/戻り/");
    ASSERT_TRUE(QDir().mkpath(target));
    import.write(target, q("戻り"), import.suggestedTop().value_or(-1));
    expectWrittenDocuments(target + q("戻り.mdb"));
}

// The same export read by Gramps, a peer program, which reports no error, and what Gramps
// writes of it comes back whole through our importer: every citation it took, with its PAGE
// and its transcription, and each document's facts.
TEST_F(GedcomSourcesTest, GrampsTakesTheCitationsAndWhatItWritesComesBack) {
    const QString gramps = q("/usr/bin/gramps");
    if (!QFileInfo::exists(gramps)) {
        GTEST_SKIP() << "Gramps is not installed";
    }
    exported(false);
    QTemporaryDir home; // Gramps keeps its family trees under its home
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "GRAMPSHOME"}) {
        environment.insert(q(name), home.path());
    }
    environment.insert(q("LANG"), q("C.UTF-8"));
    environment.insert(q("LANGUAGE"), q("C"));
    environment.remove(q("DISPLAY"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    const QString back = out.path() + q("/gramps.ged");
    run.start(gramps,
              {q("-y"), q("-C"), q("satoh"), q("-i"), out.path() + q("/佐藤.ged"), q("-e"), back});
    ASSERT_TRUE(run.waitForFinished(280000));
    const QString said = QString::fromUtf8(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(q("GEDCOM import report: No errors detected"))) << said.toStdString();

    const GedcomImport import = GedcomImport::read(back);
    const QString target = out.path() + q("/戻り/");
    ASSERT_TRUE(QDir().mkpath(target));
    const GedcomImport::Report report =
        import.write(target, q("戻り"), import.suggestedTop().value_or(-1));
    EXPECT_TRUE(report.summary.contains(q("戸籍 3 通と、その記載 9 件を取り込みました。")))
        << report.text.toStdString();
    expectWrittenDocuments(target + q("戻り.mdb"));
}

TEST_F(GedcomSourcesTest, ALivingPersonsTranscriptionStaysOutLikeHisOtherDetails) {
    const QString text = QString::fromUtf8(exported(true));
    EXPECT_TRUE(text.contains(q("3 TEXT 昭和3年5月1日転籍")));
    EXPECT_TRUE(text.contains(q("キヨ: 明治5年出生")));
    EXPECT_FALSE(text.contains(q("平成2年5月5日出生")));
    EXPECT_FALSE(text.contains(q("平成20年婚姻")));
    // The 現戸籍 lists only him: it is not written at all.
    EXPECT_FALSE(text.contains(q("本籍 神奈川県横浜市")));
    EXPECT_EQ(text.count(q("0 @S")), 2);
}

// Our export of the family above, imported into Gramps 5.1.5 and exported again: Gramps keeps
// the documents' NOTE as NOTE records and the citations with PAGE and DATA TEXT. Everything
// comes back: the chain by identifier, the unlinked person, the lines of each transcription.
TEST(GedcomSourcesFromGramps, CitationsAndDocumentsComeBackThroughOurImporter) {
    QTemporaryDir folder;
    const GedcomImport import =
        GedcomImport::read(QStringLiteral(KEIFUNA_EXCHANGE_GOLDEN "/gramps_koseki_sources.ged"));
    const GedcomImport::Report report =
        import.write(folder.path() + q("/"), q("戻り"), import.suggestedTop().value_or(-1));
    EXPECT_TRUE(report.summary.contains(q("戸籍 3 通と、その記載 6 件を取り込みました。")))
        << report.text.toStdString();
    EXPECT_FALSE(report.text.contains(q("出典"))) << report.text.toStdString();
    FamilyFile file = FamilyFile::openForReading(folder.path() + q("/戻り.mdb"));
    const std::vector<koseki::Document> documents = koseki::readAll(file);
    ASSERT_EQ(documents.size(), 3U);
    const koseki::Document& older = documents[0];
    EXPECT_EQ(older.uid, q("f4234e1b-4b95-4f49-9b1d-7943c981fd1c"));
    EXPECT_EQ(older.kind, koseki::Kind::Remade);
    EXPECT_EQ(older.headTitle, q("戸主"));
    EXPECT_EQ(older.previousText, q("静岡県敷知郡 佐藤源兵衛"));
    ASSERT_EQ(older.entries.size(), 3U);
    EXPECT_EQ(older.entries[0].personUid, q("551693d1-109b-4cf8-b7ca-f09286a6cc64"));
    EXPECT_EQ(older.entries[0].particulars, q("明治3年1月1日出生\n明治31年戸主となる"));
    EXPECT_EQ(older.entries[1].personUid, QString());
    EXPECT_EQ(older.entries[1].name, q("キヨ"));
    EXPECT_EQ(older.entries[1].particulars, q("明治5年出生\n昭和5年死亡"));
    EXPECT_EQ(older.entries[2].name, q("太郎"));
    const koseki::Document& removed = documents[1];
    EXPECT_EQ(removed.previousUid, older.uid);
    EXPECT_EQ(removed.nextText, q("神奈川県横浜市"));
    EXPECT_EQ(removed.closed, q("平成10年3月2日"));
    EXPECT_EQ(removed.scanFile, q("除籍_一番町.pdf"));
    EXPECT_EQ(removed.remarks, q("二枚目は写しが薄い\n要再請求"));
    ASSERT_EQ(removed.entries.size(), 2U);
    EXPECT_EQ(removed.entries[1].personUid, q("366dc6f7-b314-49ed-bd47-6ad1f2bf95c6"));
    EXPECT_EQ(removed.entries[1].particulars, q("平成2年5月5日出生"));
    EXPECT_EQ(koseki::chainOf(documents, removed.uid).size(), 2U);
}

// A file written by hand or by another program: links that name a document by its title
// alone are found by it; one the file lacks stays as written; a SOUR record without our lines
// is no 戸籍 and stays told as not imported.
TEST(GedcomSourcesByHand, LinksByTitleAreFoundAndOthersStayText) {
    QTemporaryDir folder;
    const QString ged = import_test::writeFile(folder.path(), q("hand.ged"),
                                               q("0 HEAD\n1 CHAR UTF-8\n"
                                                 "0 @I1@ INDI\n1 NAME 太郎 /佐藤/\n"
                                                 "1 SOUR @A@\n2 PAGE 1 人目\n"
                                                 "0 @A@ SOUR\n1 NOTE 種別: 除籍\n2 CONT 本籍: X\n"
                                                 "2 CONT 転籍先: 戸籍謄本 本籍 Y\n"
                                                 "2 CONT 従前戸籍: Z\n"
                                                 "0 @B@ SOUR\n1 NOTE 種別: 現戸籍\n2 CONT 本籍: Y\n"
                                                 "0 @C@ SOUR\n1 TITL Census 1920\n0 TRLR\n")
                                                   .toUtf8());
    const GedcomImport import = GedcomImport::read(ged);
    const GedcomImport::Report report =
        import.write(folder.path() + q("/"), q("手書き"), import.suggestedTop().value_or(-1));
    EXPECT_TRUE(report.text.contains(q("出典の記録: 1 件"))) << report.text.toStdString();
    FamilyFile file = FamilyFile::openForReading(folder.path() + q("/手書き.mdb"));
    const std::vector<koseki::Document> documents = koseki::readAll(file);
    ASSERT_EQ(documents.size(), 2U);
    EXPECT_EQ(documents[0].nextUid, documents[1].uid); // 戸籍謄本 本籍 Y, by its title
    EXPECT_EQ(documents[0].previousText, q("Z"));
    ASSERT_EQ(documents[0].entries.size(), 1U);
    EXPECT_FALSE(documents[0].entries[0].personUid.isEmpty());
}

} // namespace

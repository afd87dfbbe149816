#include "exchange/gedcom_import.h"
#include "exchange/gedcom_import_support.h"
#include "exchange/gedcom_reader.h"
#include "store/family_file.h"
#include "store/lineage_codes.h"
#include "store/store_error.h"
#include "support/camera_jpeg.h"
#include "support/faulty_vfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace import_test;

namespace {

// A family as another program writes it: western name order for some, events without a
// column, sources, a repository, a person nobody is related to, children out of birth order.
const char* const kOtherProgram = R"(0 HEAD
1 SOUR OTHERPROG
2 NAME Other Program
1 GEDC
2 VERS 5.5.1
2 FORM LINEAGE-LINKED
1 CHAR UTF-8
0 @I1@ INDI
1 NAME 一郎 /山田/
1 SEX M
1 BIRT
2 DATE 3 FEB 1920
2 PLAC 東京
1 DEAT
2 DATE ABT 1990
1 BURI
2 DATE 1990
2 PLAC 青山霊園
1 OCCU 大工
1 RESI
2 ADDR 東京都港区1-1
2 PHON 03-1111-2222
1 NOTE 山田家の初代。
2 CONT 酒屋を開いた。
1 SOUR @S1@
2 PAGE 12
1 FAMS @F1@
0 @I2@ INDI
1 NAME /山田/ 花子
2 TYPE married
1 NAME /田中/ 花子
2 TYPE maiden
1 SEX F
1 FAMS @F1@
1 FAMC @F2@
0 @I3@ INDI
1 NAME /山田/ 次郎
1 BIRT
2 DATE 1950
1 FAMC @F1@
0 @I4@ INDI
1 NAME /山田/ 太郎
1 BIRT
2 DATE 12 MAR 1945
1 FAMC @F1@
1 OBJE
2 FILE photos/taro.jpg
0 @I5@ INDI
1 NAME /田中/ 権兵衛
1 FAMS @F2@
0 @I6@ INDI
1 NAME /田中/ トメ
1 FAMS @F2@
0 @I7@ INDI
1 NAME /田中/ 梅子
1 FAMC @F2@
0 @I8@ INDI
1 NAME /鈴木/ 三郎
0 @F1@ FAM
1 HUSB @I1@
1 WIFE @I2@
1 CHIL @I3@
1 CHIL @I4@
1 MARR
2 DATE 1944
0 @F2@ FAM
1 HUSB @I5@
1 WIFE @I6@
1 CHIL @I7@
1 CHIL @I2@
0 @S1@ SOUR
1 TITL 戸籍謄本
0 @R1@ REPO
1 NAME 市役所
0 TRLR
)";

QByteArray photoBytes() {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return camera_jpeg::encode(picture, {});
}

class GedcomImportTest : public ::testing::Test {
protected:
    QString data() const { return dataDir_.path() + QLatin1Char('/'); }
    QString source() const { return sourceDir_.path() + QLatin1Char('/'); }

    QString gedcom(const QByteArray& bytes, const QString& name = QStringLiteral("in.ged")) {
        return writeFile(source(), name, bytes);
    }

    // Reads and writes the family "山田家" with the top given by xref, or the suggested one.
    GedcomImport::Report import(const QString& path, const QString& topXref = {}) {
        const GedcomImport import = GedcomImport::read(path);
        const auto top = topXref.isEmpty() ? import.suggestedTop() : import.personByXref(topXref);
        EXPECT_TRUE(top.has_value());
        return import.write(data(), QStringLiteral("山田家"), top.value_or(0));
    }
    QString familyPath() const { return data() + QStringLiteral("山田家.mdb"); }

    QTemporaryDir dataDir_;
    QTemporaryDir sourceDir_;
};

TEST_F(GedcomImportTest, PlacesAnotherProgramsFamilyInTheLineageModel) {
    writeFile(source(), QStringLiteral("photos/taro.jpg"), photoBytes());
    const GedcomImport::Report report = import(gedcom(kOtherProgram), QStringLiteral("@I1@"));
    const auto rows = familyRows(familyPath());

    // The main lineage: children by birth, not by the order the family lists them.
    const StoredRow& ichiro = rows.at(QStringLiteral("A01"));
    EXPECT_EQ(value(ichiro, Column::Surname), QStringLiteral("山田"));
    EXPECT_EQ(value(ichiro, Column::GivenName), QStringLiteral("一郎"));
    EXPECT_EQ(value(ichiro, Column::Birth), QStringLiteral("1920/2/3"));
    EXPECT_EQ(value(ichiro, Column::Death), QStringLiteral("1990年頃"));
    EXPECT_EQ(value(ichiro, Column::Address), QStringLiteral("東京都港区1-1"));
    EXPECT_EQ(value(ichiro, Column::Phone), QStringLiteral("03-1111-2222"));
    EXPECT_EQ(value(ichiro, Column::Remarks),
              QStringLiteral("山田家の初代。\n酒屋を開いた。\n［取込］出生地: 東京\n"
                             "［取込］埋葬: 1990年\n［取込］職業: 大工"));
    // The burial's place is the grave.
    EXPECT_EQ(value(ichiro, Column::Grave), QStringLiteral("青山霊園"));
    EXPECT_EQ(value(rows.at(QStringLiteral("A0101")), Column::GivenName), QStringLiteral("太郎"));
    EXPECT_EQ(value(rows.at(QStringLiteral("A0101")), Column::Birth), QStringLiteral("1945/3/12"));
    EXPECT_EQ(value(rows.at(QStringLiteral("A0102")), Column::GivenName), QStringLiteral("次郎"));

    // The wife, her former name, and her family under the two heads of a spouse's family.
    const StoredRow& hanako = rows.at(QStringLiteral("BA01_010101"));
    EXPECT_EQ(value(hanako, Column::Surname), QStringLiteral("山田"));
    EXPECT_EQ(value(hanako, Column::FormerName), QStringLiteral("田中"));
    EXPECT_EQ(value(hanako, Column::Sex), QStringLiteral("女"));
    EXPECT_EQ(value(hanako, Column::MarriageDate), QStringLiteral("1944年"));
    EXPECT_EQ(value(ichiro, Column::Sex), QStringLiteral("男"));
    EXPECT_EQ(value(ichiro, Column::PersonUid).size(), 36) << "a new person gets an identifier";
    EXPECT_EQ(value(ichiro, spouseCodeColumn(1)), QStringLiteral("BA01_010101"));
    EXPECT_EQ(value(ichiro, spouseNameColumn(1)), QStringLiteral("花子"));
    EXPECT_EQ(value(hanako, spouseCodeColumn(1)), QStringLiteral("A01"));
    EXPECT_EQ(value(hanako, spouseNameColumn(1)), QStringLiteral("一郎"));
    EXPECT_EQ(value(rows.at(QStringLiteral("BA01_01")), Column::Surname), QStringLiteral("先々代"));
    const StoredRow& father = rows.at(QStringLiteral("BA01_0101"));
    EXPECT_EQ(value(father, Column::GivenName), QStringLiteral("権兵衛"));
    EXPECT_EQ(value(father, spouseCodeColumn(1)), QStringLiteral("KBA01_0101"));
    EXPECT_EQ(value(rows.at(QStringLiteral("KBA01_0101")), Column::GivenName),
              QStringLiteral("トメ"));
    EXPECT_EQ(value(rows.at(QStringLiteral("KBA01_0101")), spouseCodeColumn(1)),
              QStringLiteral("BA01_0101"));
    EXPECT_EQ(value(rows.at(QStringLiteral("BA01_010102")), Column::GivenName),
              QStringLiteral("梅子"));
    EXPECT_EQ(rows.size(), 8U)
        << "seven persons and the grandparents' head; the unrelated one has none";

    // The photo is copied into the family's photo folder.
    EXPECT_EQ(value(rows.at(QStringLiteral("A0101")), Column::PhotoFile),
              QStringLiteral("taro.jpg"));
    EXPECT_TRUE(QFile::exists(data() + QStringLiteral("山田家写真/taro.jpg")));

    // The report names what found no place, and lies beside the family.
    EXPECT_TRUE(report.text.contains(QStringLiteral("鈴木 三郎 (I8)")))
        << report.text.toStdString();
    EXPECT_TRUE(report.text.contains(QStringLiteral("出典の記録: 1 件")));
    EXPECT_TRUE(report.text.contains(QStringLiteral("保管所の記録: 1 件")));
    EXPECT_TRUE(report.text.contains(QStringLiteral("出典の引用: 1 件")));
    EXPECT_TRUE(report.summary.join(u'\n').contains(QStringLiteral("8 人中 7 人")));
    QFile written(data() + QStringLiteral("山田家_取込報告.txt"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), report.text);
    EXPECT_EQ(report.reportFile, written.fileName());
}

// A photo is read only from the GEDCOM file's folder and its subfolders, and only when it
// reads as a picture; whatever else a file names is listed in the report, never copied.
TEST_F(GedcomImportTest, ReadsPhotosOnlyFromInsideTheFilesFolderAndOnlyPictures) {
    QTemporaryDir outsideDir;
    const QString outside = outsideDir.path();
    writeFile(outside, QStringLiteral("secret.jpg"), photoBytes());
    writeFile(outside, QStringLiteral("key.txt"), "-----BEGIN PRIVATE KEY-----\n");
    writeFile(source(), QStringLiteral("photos/ok.jpg"), photoBytes());
    writeFile(source(), QStringLiteral("notes.jpg"), "not a picture, though named one\n");
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/secret.jpg"),
                            source() + QStringLiteral("link.jpg")));
    ASSERT_TRUE(QFile::link(outside, source() + QStringLiteral("linked")));

    struct Case {
        QString reference;
        QString photoFile; // the row's photo name afterwards
        QString reported;  // the reason in the report; empty for a photo taken
    };
    const QString outsideReason = QStringLiteral("GEDCOM ファイルのフォルダーの外");
    const QString notPicture = QStringLiteral("画像として読めない");
    const std::vector<Case> cases = {
        {QStringLiteral("photos/ok.jpg"), QStringLiteral("ok.jpg"), {}},
        {outside + QStringLiteral("/secret.jpg"), {}, outsideReason},
        {QStringLiteral("../") + QFileInfo(outside).fileName() + QStringLiteral("/key.txt"),
         {},
         outsideReason},
        {QStringLiteral("/proc/self/environ"), {}, outsideReason},
        {QStringLiteral("file://") + outside + QStringLiteral("/secret.jpg"), {}, outsideReason},
        {QStringLiteral("link.jpg"), {}, outsideReason},
        {QStringLiteral("linked/secret.jpg"), {}, outsideReason},
        {QStringLiteral("notes.jpg"), {}, notPicture},
        {QStringLiteral("photos"), {}, notPicture},
        {QStringLiteral("missing.jpg"), QStringLiteral("missing.jpg"),
         QStringLiteral("見つからなかった写真")},
    };
    QByteArray file = "0 HEAD\n0 @P@ INDI\n1 NAME /山田/ 父\n";
    QByteArray family = "0 @F@ FAM\n1 HUSB @P@\n";
    for (size_t i = 0; i < cases.size(); ++i) {
        const QByteArray xref = "C" + QByteArray::number(static_cast<int>(i) + 1);
        file += "0 @" + xref + "@ INDI\n1 NAME /山田/ 子" + xref + "\n1 OBJE\n2 FILE " +
                cases[i].reference.toUtf8() + "\n";
        family += "1 CHIL @" + xref + "@\n";
    }
    const GedcomImport::Report report =
        import(gedcom(file + family + "0 TRLR\n"), QStringLiteral("P"));
    const auto rows = familyRows(familyPath());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.reference.toStdString());
        const QString code = QStringLiteral("A01%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(value(rows.at(code), Column::PhotoFile), c.photoFile);
        if (c.reported.isEmpty()) {
            continue;
        }
        // The line naming the reference says why it was not taken.
        const qsizetype at = report.text.indexOf(c.reference + QStringLiteral("（"));
        ASSERT_GE(at, 0) << report.text.toStdString();
        const qsizetype start = report.text.lastIndexOf(u'\n', at) + 1;
        const QString line = report.text.mid(start, report.text.indexOf(u'\n', at) - start);
        const bool found = c.photoFile.isEmpty() ? line.contains(c.reported)
                                                 : report.text.lastIndexOf(c.reported, at) >= 0;
        EXPECT_TRUE(found) << line.toStdString();
    }
    EXPECT_EQ(entries(data() + QStringLiteral("山田家写真")),
              QStringList{QStringLiteral("ok.jpg")});
    EXPECT_TRUE(report.summary.join(u'\n').contains(QStringLiteral("8 人分は取り込みませんでした")))
        << report.summary.join(u'\n').toStdString();
}

// What a file says that no column holds goes to the remarks marked 「［取込］」 or into the
// report by its tag; a date's typed text is read back from a note under the event as well,
// where our exports put it and other programs move it.
TEST_F(GedcomImportTest, NothingAFileSaysIsDroppedSilently) {
    struct Case {
        const char* label;
        QByteArray top;      // lines of 一郎 (A01), after his name
        QByteArray child;    // lines of 太郎 (A0101), after his FAMC line
        QByteArray marriage; // lines of the family
        QString code;
        Column column;
        QString expected;      // the column's text; for the remarks, one of their lines
        QString reported = {}; // the report names this, besides
        QByteArray name = "1 NAME /山田/ 一郎\n";
    };
    const std::vector<Case> cases = {
        {"residence as a place",
         "1 RESI\n2 PLAC 東京都港区1-1\n",
         {},
         {},
         QStringLiteral("A01"),
         Column::Address,
         QStringLiteral("東京都港区1-1")},
        {"residence with address and place",
         "1 RESI\n2 ADDR 港区1-1\n2 PLAC 東京\n2 NOTE 持ち家\n",
         {},
         {},
         QStringLiteral("A01"),
         Column::Remarks,
         QStringLiteral("［取込］住所の場所: 東京\n［取込］住所のメモ: 持ち家")},
        {"a note of the death",
         "1 DEAT\n2 DATE 1990\n2 NOTE 自宅で老衰\n",
         {},
         {},
         QStringLiteral("A01"),
         Column::Remarks,
         QStringLiteral("［取込］死亡のメモ: 自宅で老衰")},
        {"the cause of death",
         "1 DEAT\n2 CAUS 肺炎\n",
         {},
         {},
         QStringLiteral("A01"),
         Column::Remarks,
         QStringLiteral("［取込］死亡の原因: 肺炎")},
        {"an unknown line under the birth",
         "1 BIRT\n2 DATE 1930\n2 _WITNESS 叔父\n",
         {},
         {},
         QStringLiteral("A01"),
         Column::Birth,
         QStringLiteral("1930年"),
         QStringLiteral("INDI.BIRT._WITNESS: 1 件")},
        {"title, suffix, nickname and married name",
         {},
         {},
         {},
         QStringLiteral("A01"),
         Column::Remarks,
         QStringLiteral("［取込］敬称: Dr.\n［取込］名の後に付く語: Sr.\n［取込］通称: Gus\n"
                        "［取込］婚姻後の姓: Smyth"),
         {},
         "1 NAME Gustaf /Smith/ Sr.\n2 NPFX Dr.\n2 GIVN Gustaf\n2 SURN Smith\n2 NSFX Sr.\n"
         "2 NICK Gus\n2 _MARNM Smyth\n"},
        {"a foster child",
         {},
         "2 PEDI foster\n",
         {},
         QStringLiteral("A0101"),
         Column::Remarks,
         QStringLiteral("［取込］親子関係: 里子（山田 一郎・山田 花子 の子として）")},
        {"typed date under the event",
         "1 BIRT\n2 DATE 12 MAR 1930\n2 NOTE 昭和5年3月12日\n",
         {},
         {},
         QStringLiteral("A01"),
         Column::Birth,
         QStringLiteral("昭和5年3月12日")},
        {"typed date in a note record",
         "1 BIRT\n2 DATE 12 MAR 1930\n2 NOTE @N1@\n",
         {},
         {},
         QStringLiteral("A01"),
         Column::Birth,
         QStringLiteral("昭和5年3月12日")},
        {"typed date under the date, as older exports wrote it",
         "1 BIRT\n2 DATE 12 MAR 1930\n3 NOTE S5.3.12\n",
         {},
         {},
         QStringLiteral("A01"),
         Column::Birth,
         QStringLiteral("S5.3.12")},
        {"a note that is no typed date",
         "1 BIRT\n2 DATE 12 MAR 1930\n2 NOTE 病院で\n",
         {},
         {},
         QStringLiteral("A01"),
         Column::Remarks,
         QStringLiteral("［取込］出生のメモ: 病院で")},
        {"typed marriage date under the event",
         {},
         {},
         "1 MARR\n2 DATE APR 1932\n2 NOTE 昭和7年4月\n2 NOTE 見合い\n",
         QStringLiteral("BA01_010101"),
         Column::MarriageDate,
         QStringLiteral("昭和7年4月")},
        {"a note of the marriage",
         {},
         {},
         "1 MARR\n2 DATE APR 1932\n2 NOTE 見合い\n",
         QStringLiteral("BA01_010101"),
         Column::Remarks,
         QStringLiteral("［取込］婚姻のメモ: 見合い")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir folder;
        const QByteArray file = "0 HEAD\n0 @I1@ INDI\n" + c.name + c.top +
                                "1 SEX M\n1 FAMS @F1@\n"
                                "0 @I2@ INDI\n1 NAME /山田/ 花子\n1 SEX F\n1 FAMS @F1@\n"
                                "0 @I3@ INDI\n1 NAME /山田/ 太郎\n1 FAMC @F1@\n" +
                                c.child + "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n1 CHIL @I3@\n" +
                                c.marriage + "0 @N1@ NOTE 昭和5年3月12日\n0 TRLR\n";
        const GedcomImport import =
            GedcomImport::read(writeFile(folder.path(), QStringLiteral("in.ged"), file));
        const GedcomImport::Report report = import.write(
            folder.path(), QStringLiteral("山田家"), *import.personByXref(QStringLiteral("I1")));
        const auto rows = familyRows(folder.filePath(QStringLiteral("山田家.mdb")));
        const QString text = value(rows.at(c.code), c.column);
        if (c.column == Column::Remarks) {
            EXPECT_TRUE(text.contains(c.expected)) << text.toStdString();
        } else {
            EXPECT_EQ(text, c.expected);
            EXPECT_FALSE(value(rows.at(c.code), Column::Remarks).contains(c.expected))
                << "taken twice";
        }
        EXPECT_TRUE(report.text.contains(c.reported)) << report.text.toStdString();
        EXPECT_TRUE(value(rows.at(QStringLiteral("A0101")), Column::Adopted).isEmpty());
    }
}

TEST_F(GedcomImportTest, SuggestsThePersonWithTheMostDescendantsAndSaysSo) {
    const GedcomImport import = GedcomImport::read(gedcom(kOtherProgram));
    // 権兵衛 has two daughters and two grandsons; 一郎 only the two sons.
    EXPECT_EQ(import.suggestedTop(), import.personByXref(QStringLiteral("I5")));
    const GedcomImport::Report report =
        import.write(data(), QStringLiteral("田中家"), *import.suggestedTop());
    EXPECT_TRUE(report.summary.join(u'\n').contains(QStringLiteral("子孫がもっとも多い人（4 人）")))
        << report.summary.join(u'\n').toStdString();
    const auto rows = familyRows(data() + QStringLiteral("田中家.mdb"));
    EXPECT_EQ(value(rows.at(QStringLiteral("A01")), Column::GivenName), QStringLiteral("権兵衛"));
    EXPECT_EQ(value(rows.at(QStringLiteral("A0102")), Column::GivenName), QStringLiteral("花子"));
    EXPECT_EQ(value(rows.at(QStringLiteral("A010201")), Column::GivenName), QStringLiteral("太郎"));
}

TEST_F(GedcomImportTest, BadInputGivesAMessageOrAReportLineAndNeverHalfAFamily) {
    struct Case {
        const char* label;
        QByteArray bytes;
        QString refusal;  // the message when the file is refused
        QString reported; // the report's line when it is read
    };
    const QByteArray person = "0 @I1@ INDI\n1 NAME /山田/ 一郎\n";
    const std::vector<Case> cases = {
        {"empty file", "", QStringLiteral("0 HEAD"), {}},
        {"no persons", "0 HEAD\n0 @S1@ SOUR\n0 TRLR\n", QStringLiteral("一人もいない"), {}},
        {"broken UTF-8",
         "0 HEAD\n1 CHAR UTF-8\n" + person + "1 NOTE \xC3\x28\xff\n0 TRLR\n",
         QStringLiteral("5 行目"),
         {}},
        {"ANSEL",
         "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME M\xe2uller\n",
         QStringLiteral("ANSEL"),
         {}},
        {"cut off", "0 HEAD\n" + person + "1 BIRT\n2 DA", {}, QStringLiteral("0 TRLR")},
        {"line over 255 bytes",
         "0 HEAD\n" + person + "1 NOTE " + QByteArray(400, 'x') + "\n0 TRLR\n",
         {},
         QStringLiteral("255 バイトを超える行が 1 行")},
        {"unknown tag",
         "0 HEAD\n" + person + "1 _MYTAG x\n0 TRLR\n",
         {},
         QStringLiteral("INDI._MYTAG: 1 件")},
        {"pointer to a missing family",
         "0 HEAD\n" + person + "1 FAMS @F9@\n0 TRLR\n",
         {},
         QStringLiteral("@F9@")},
        {"pointer to a missing person",
         "0 HEAD\n" + person + "1 FAMS @F1@\n0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I404@\n0 TRLR\n",
         {},
         QStringLiteral("@I404@")},
        {"the same record twice",
         "0 HEAD\n" + person + person + "0 TRLR\n",
         {},
         QStringLiteral("二度")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir folder;
        const QString path = writeFile(folder.path(), QStringLiteral("in.ged"), c.bytes);
        const QString dataFolder = folder.path() + QStringLiteral("/DataBase/");
        QDir().mkpath(dataFolder);
        try {
            const GedcomImport import = GedcomImport::read(path);
            const GedcomImport::Report report =
                import.write(dataFolder, QStringLiteral("山田家"), *import.suggestedTop());
            EXPECT_TRUE(c.refusal.isEmpty()) << "read although it should be refused";
            EXPECT_TRUE(report.text.contains(c.reported)) << report.text.toStdString();
            EXPECT_EQ(familyRows(dataFolder + QStringLiteral("山田家.mdb")).size(), 1U);
        } catch (const gedcom::ReadError& error) {
            EXPECT_FALSE(c.refusal.isEmpty()) << error.message().toStdString();
            EXPECT_TRUE(error.message().contains(c.refusal)) << error.message().toStdString();
            EXPECT_TRUE(entries(dataFolder).isEmpty())
                << entries(dataFolder).join(u' ').toStdString();
        }
    }
}

TEST_F(GedcomImportTest, APersonHisOwnAncestorEndsAndIsToldOnce) {
    // 一郎 → 二郎 → 三郎 → 一郎, and a bystander.
    const QByteArray file = "0 HEAD\n"
                            "0 @I1@ INDI\n1 NAME /山田/ 一郎\n"
                            "0 @I2@ INDI\n1 NAME /山田/ 二郎\n"
                            "0 @I3@ INDI\n1 NAME /山田/ 三郎\n"
                            "0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I2@\n"
                            "0 @F2@ FAM\n1 HUSB @I2@\n1 CHIL @I3@\n"
                            "0 @F3@ FAM\n1 HUSB @I3@\n1 CHIL @I1@\n"
                            "0 TRLR\n";
    const GedcomImport::Report report = import(gedcom(file), QStringLiteral("I1"));
    EXPECT_TRUE(report.text.contains(QStringLiteral("輪"))) << report.text.toStdString();
    const auto rows = familyRows(familyPath());
    EXPECT_EQ(rows.size(), 3U);
    EXPECT_EQ(value(rows.at(QStringLiteral("A010101")), Column::GivenName), QStringLiteral("三郎"));
}

TEST_F(GedcomImportTest, ChildrenAndSpousesBeyondTheCodesAreListedNotDropped) {
    QByteArray file = "0 HEAD\n0 @P@ INDI\n1 NAME /山田/ 父\n";
    QByteArray family = "0 @F@ FAM\n1 HUSB @P@\n";
    constexpr int kChildren = 10000;
    for (int i = 1; i <= kChildren; ++i) {
        file += "0 @C" + QByteArray::number(i) + "@ INDI\n1 NAME /山田/ 子" +
                QByteArray::number(i) + "\n";
        family += "1 CHIL @C" + QByteArray::number(i) + "@\n";
    }
    for (int i = 1; i <= 10; ++i) {
        file +=
            "0 @W" + QByteArray::number(i) + "@ INDI\n1 NAME /妻/ " + QByteArray::number(i) + "\n";
        file += "0 @M" + QByteArray::number(i) + "@ FAM\n1 HUSB @P@\n1 WIFE @W" +
                QByteArray::number(i) + "@\n";
    }
    const GedcomImport::Report report =
        import(gedcom(file + family + "0 TRLR\n"), QStringLiteral("P"));
    const auto rows = familyRows(familyPath());
    EXPECT_EQ(value(rows.at(QStringLiteral("A0199")), Column::GivenName), QStringLiteral("子99"));
    EXPECT_FALSE(rows.count(QStringLiteral("A01100")));
    EXPECT_EQ(value(rows.at(QStringLiteral("A01")), spouseCodeColumn(9)),
              QStringLiteral("JA01_010101"));
    EXPECT_TRUE(report.summary.join(u'\n').contains(
        QStringLiteral("取り込めなかった人が %1 人").arg(kChildren - 99 + 1)));
    EXPECT_TRUE(
        report.text.contains(QStringLiteral("子100 (C100): 山田 父 (P) の 100 人目以降の子")))
        << report.text.left(3000).toStdString();
    EXPECT_TRUE(
        report.text.contains(QStringLiteral("妻 10 (W10): 山田 父 (P) の 10 人目以降の配偶者")));
}

// A line of 2,000 generations: the family takes the generations whose codes fit, each with
// a spouse, and lists the rest; no code is longer than the longest a code may be. A code of
// the file past that length is not kept either.
TEST_F(GedcomImportTest, ALineDeeperThanCodesReachIsCutAndListed) {
    constexpr int kGenerations = 2000;
    QByteArray file = "0 HEAD\n";
    for (int i = 1; i <= kGenerations; ++i) {
        const QByteArray n = QByteArray::number(i);
        file += "0 @I" + n + "@ INDI\n1 NAME /山田/ " + n + "代\n";
        file += "0 @W" + n + "@ INDI\n1 NAME /妻/ " + n + "\n";
        file += "0 @F" + n + "@ FAM\n1 HUSB @I" + n + "@\n1 WIFE @W" + n + "@\n";
        if (i < kGenerations) {
            file += "1 CHIL @I" + QByteArray::number(i + 1) + "@\n";
        }
    }
    // A code of ours far too long to be kept.
    file += "0 @X@ INDI\n1 NAME /山田/ 番号\n1 _KEIFUNA_CODE A01" + QByteArray("01").repeated(200) +
            "\n";
    const GedcomImport::Report report = import(gedcom(file + "0 TRLR\n"), QStringLiteral("I1"));
    const auto rows = familyRows(familyPath());
    qsizetype longest = 0;
    for (const auto& [code, row] : rows) {
        longest = std::max(longest, code.size());
        for (int slot = 1; slot <= lineage::kSpouseSlots; ++slot) {
            EXPECT_LE(value(row, spouseCodeColumn(slot)).size(), lineage::kMaxCodeLength);
        }
    }
    EXPECT_EQ(longest, lineage::kMaxCodeLength);
    // "A01" and two digits a generation: 127 generations, the last one without the spouse
    // whose code would pass the limit.
    const QString deepest = QStringLiteral("A01") + QStringLiteral("01").repeated(126);
    EXPECT_EQ(value(rows.at(deepest), Column::GivenName), QStringLiteral("127代"));
    EXPECT_EQ(value(rows.at(deepest), spouseCodeColumn(1)), QString());
    EXPECT_TRUE(report.text.contains(QStringLiteral(
        "128代 (I128): 山田 127代 (I127) の子ですが、整理番号が 255 文字を超えてしまうため")))
        << report.text.left(3000).toStdString();
    EXPECT_TRUE(report.text.contains(QStringLiteral("129代 (I129): 山田 128代 (I128) の子孫です")));
    EXPECT_TRUE(report.summary.join(u'\n').contains(QStringLiteral("255 文字を超えています")));
    EXPECT_TRUE(report.summary.join(u'\n').contains(QStringLiteral("取り込めなかった人が")));
}

TEST_F(GedcomImportTest, KeepsOurOwnCodesWhenTheyAgreeAndRenumbersWhenNot) {
    // Child numbers with a gap, as a family that lost a child keeps them.
    const QByteArray ours =
        "0 HEAD\n1 SOUR KEIFUNA\n"
        "0 @I1@ INDI\n1 NAME /山田/ 一郎\n1 REFN A01\n2 TYPE KEIFUNA_CODE\n"
        "0 @I2@ INDI\n1 NAME /山田/ 太郎\n1 REFN A0103\n2 TYPE KEIFUNA_CODE\n"
        "0 @I3@ INDI\n1 NAME /田中/ 花子\n1 REFN BA01_010101\n2 TYPE KEIFUNA_CODE\n"
        "0 @I4@ INDI\n1 NAME /山本/ 良男\n1 REFN KBA01_010101\n2 TYPE KEIFUNA_CODE\n"
        "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I3@\n1 CHIL @I2@\n"
        "0 @F2@ FAM\n1 HUSB @I4@\n1 WIFE @I3@\n0 TRLR\n";
    {
        const GedcomImport::Report report = import(gedcom(ours));
        const auto rows = familyRows(familyPath());
        EXPECT_EQ(value(rows.at(QStringLiteral("A0103")), Column::GivenName),
                  QStringLiteral("太郎"));
        EXPECT_EQ(value(rows.at(QStringLiteral("BA01_0101")), Column::Surname),
                  QStringLiteral("先代"));
        // Her second marriage holds the slot its code names; the link to the man she married
        // into the family moves to a free one instead of being overwritten.
        const StoredRow& hanako = rows.at(QStringLiteral("BA01_010101"));
        EXPECT_EQ(value(hanako, spouseCodeColumn(1)), QStringLiteral("KBA01_010101"));
        EXPECT_EQ(value(hanako, spouseCodeColumn(2)), QStringLiteral("A01"));
        EXPECT_TRUE(report.summary.join(u'\n').contains(QStringLiteral("そのまま使いました")));
    }
    QFile::remove(familyPath());
    QByteArray clashing = ours;
    clashing.replace("REFN A0103", "REFN A01");
    const GedcomImport::Report report =
        import(gedcom(clashing, QStringLiteral("clash.ged")), QStringLiteral("I1"));
    EXPECT_EQ(value(familyRows(familyPath()).at(QStringLiteral("A0101")), Column::GivenName),
              QStringLiteral("太郎"));
    EXPECT_TRUE(report.summary.join(u'\n').contains(QStringLiteral("二度使われています")))
        << report.summary.join(u'\n').toStdString();
}

TEST_F(GedcomImportTest, NeverWritesOverAFamilyAndLeavesNothingWhenWritingFails) {
    const QString path = gedcom(kOtherProgram);
    writeFile(source(), QStringLiteral("photos/taro.jpg"), photoBytes());

    // A family of that name (in any letter case) is refused and stays as it was.
    FamilyFile::writeTemplate(data() + QStringLiteral("yamada.mdb"));
    const QStringList before = entries(data());
    const GedcomImport import = GedcomImport::read(path);
    try {
        import.write(data(), QStringLiteral("YAMADA"), 0);
        ADD_FAILURE() << "wrote over a family";
    } catch (const StoreError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("同名")))
            << error.message().toStdString();
    }
    EXPECT_EQ(entries(data()), before);

    // A disk that fails the last write of the family: no file, journal, photo or folder stays.
    int writes = 0;
    {
        QTemporaryDir counting;
        FaultyVfs vfs;
        vfs.reset();
        import.write(counting.path(), QStringLiteral("山田家"), 0);
        writes = vfs.writes();
    }
    FaultyVfs vfs;
    vfs.reset();
    vfs.failWrite(writes, SQLITE_FULL);
    EXPECT_THROW(import.write(data(), QStringLiteral("山田家"), 0), StoreError);
    EXPECT_TRUE(vfs.failedOne());
    EXPECT_EQ(entries(data()), before);
}

} // namespace

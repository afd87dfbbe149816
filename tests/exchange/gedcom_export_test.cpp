#include "exchange/gedcom_export.h"

#include "family_generator.h"
#include "family_rows.h"
#include "sato_family.h"
#include "store/family_file.h"
#include "store/published_output.h"
#include "support/death_words.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray contents(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QByteArray digest(const QString& path) {
    return QCryptographicHash::hash(contents(path), QCryptographicHash::Sha256);
}

// Every entry of the folder, hidden ones included.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

gedcom_export::Options fixedOptions(bool protectLiving = false) {
    gedcom_export::Options options;
    options.programVersion = QStringLiteral("1.0.0");
    options.exportDate = QDate(2026, 1, 1);
    options.privacy.protectLiving = protectLiving;
    return options;
}

// The lines of each record by its xref ("I3", "F1"; "HEAD" and "TRLR" by their tag).
QMap<QString, QStringList> recordsOf(const QByteArray& ged) {
    QMap<QString, QStringList> records;
    QString current;
    static const QRegularExpression recordLine(QStringLiteral("^0 (?:@([^@]+)@ )?(\\S+)"));
    for (const QString& line : QString::fromUtf8(ged).split(QLatin1Char('\n'))) {
        const auto match = recordLine.match(line);
        if (match.hasMatch()) {
            current = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        }
        if (!line.isEmpty()) {
            records[current].append(line);
        }
    }
    return records;
}

// Every pointer names a record, and every FAMS and FAMC is answered by the family's HUSB,
// WIFE or CHIL, and the other way round. Returns the number of persons.
int expectLinkedBothWays(const QMap<QString, QStringList>& records) {
    QSet<QString> fromPersons;  // "F1 HUSB I3" as the person says it
    QSet<QString> fromFamilies; // and as the family says it
    static const QRegularExpression pointer(QStringLiteral("^1 (\\w+) @([^@]+)@$"));
    int persons = 0;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        const bool person = it.value().front().endsWith(QStringLiteral(" INDI"));
        const bool familyRecord = it.value().front().endsWith(QStringLiteral(" FAM"));
        persons += person ? 1 : 0;
        QString husband;
        for (const QString& line : it.value()) {
            const auto match = pointer.match(line);
            if (!match.hasMatch()) {
                continue;
            }
            const QString target = match.captured(2);
            EXPECT_TRUE(records.contains(target)) << line.toStdString();
            if (person && match.captured(1) == QStringLiteral("FAMS")) {
                fromPersons.insert(target + QStringLiteral(" S ") + it.key());
            } else if (person && match.captured(1) == QStringLiteral("FAMC")) {
                fromPersons.insert(target + QStringLiteral(" C ") + it.key());
            } else if (familyRecord && match.captured(1) == QStringLiteral("CHIL")) {
                fromFamilies.insert(it.key() + QStringLiteral(" C ") + target);
            } else if (familyRecord) {
                fromFamilies.insert(it.key() + QStringLiteral(" S ") + target);
            }
        }
    }
    EXPECT_EQ(fromPersons, fromFamilies);
    return persons;
}

class GedcomExportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString folder() const { return dir.path(); }
};

TEST_F(GedcomExportTest, SmallFamilyIsWrittenAsTheHandWrittenFileSays) {
    const QString family = writeSatoFamily(folder());
    const QByteArray familyBefore = digest(family);
    QDir().mkdir(folder() + QStringLiteral("/出力"));
    const QString ged = folder() + QStringLiteral("/出力/佐藤家.ged");

    const gedcom_export::Summary summary =
        gedcom_export::exportFamilyFile(family, ged, fixedOptions());

    const QByteArray written = contents(ged);
    ASSERT_FALSE(written.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
    const QList<QByteArray> lines = written.split('\n');
    const QList<QByteArray> expected =
        contents(QStringLiteral(KEIFUNA_EXCHANGE_GOLDEN "/sato_family.ged")).split('\n');
    for (qsizetype i = 0; i < std::min(lines.size(), expected.size()); ++i) {
        ASSERT_EQ(lines[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
    }
    EXPECT_EQ(lines.size(), expected.size());

    EXPECT_EQ(summary.path, ged);
    EXPECT_EQ(summary.persons, 10);
    EXPECT_EQ(summary.families, 5);
    EXPECT_EQ(summary.photos, 2);
    EXPECT_EQ(summary.childrenWithFirstSpouse, 1); // 翔: two spouses, the other parent not given
    ASSERT_EQ(summary.notExported.size(), 2);
    EXPECT_TRUE(summary.notExported.front().contains(QStringLiteral("kenta.jpg")));
    EXPECT_TRUE(summary.notExported.front().contains(QStringLiteral("A0101")));
    EXPECT_TRUE(summary.notExported.back().contains(QStringLiteral("2 行 (BA01_01、CA01_01)")))
        << summary.notExported.back().toStdString();
    const QString text = gedcom_export::summaryText(summary);
    EXPECT_TRUE(text.contains(QStringLiteral("人物 10 人、家族 5 組、写真 2 枚")));
    EXPECT_TRUE(text.contains(QStringLiteral("kenta.jpg")));

    // The photos are copied as they are, under their real names, with the list that marks
    // the folder as the program's own, and nothing else is left.
    EXPECT_EQ(digest(folder() + QStringLiteral("/出力/佐藤家_写真/misaki.jpg")),
              digest(folder() + QStringLiteral("/佐藤家写真/misaki.jpg")));
    EXPECT_EQ(entries(folder() + QStringLiteral("/出力/佐藤家_写真")),
              QStringList({published_output::kFolderListName, QStringLiteral("hanako.jpg"),
                           QStringLiteral("misaki.jpg")}));
    EXPECT_EQ(entries(folder() + QStringLiteral("/出力")),
              QStringList({QStringLiteral("佐藤家.ged"), QStringLiteral("佐藤家_写真")}));
    // Reading the family changed nothing of it and left no journal beside it.
    EXPECT_EQ(digest(family), familyBefore);
    EXPECT_EQ(entries(folder()),
              QStringList({QStringLiteral("佐藤家.mdb"), QStringLiteral("佐藤家写真"),
                           QStringLiteral("出力")}));
}

TEST_F(GedcomExportTest, ProtectingLivingPersonsLeavesOutTheirDetailsButNotTheirNames) {
    const QString family = writeSatoFamily(folder());
    const QString ged = folder() + QStringLiteral("/保護.ged");
    const gedcom_export::Summary summary =
        gedcom_export::exportFamilyFile(family, ged, fixedOptions(true));
    const QMap<QString, QStringList> records = recordsOf(contents(ged));

    // 健太 and 美咲 have no death date and were born less than a lifetime ago.
    const QStringList kenta = records.value(QStringLiteral("I2"));
    EXPECT_TRUE(kenta.contains(QStringLiteral("1 NAME /佐藤/ 健太")));
    EXPECT_FALSE(kenta.contains(QStringLiteral("1 BIRT")));
    EXPECT_FALSE(kenta.contains(QStringLiteral("1 RESI")));
    const QStringList misaki = records.value(QStringLiteral("I3"));
    EXPECT_TRUE(misaki.contains(QStringLiteral("1 NAME /佐藤/ 美咲")));
    EXPECT_TRUE(misaki.contains(QStringLiteral("1 FAMC @F2@")));
    for (const QString& line : misaki) {
        EXPECT_FALSE(line.startsWith(QStringLiteral("1 BIRT")) ||
                     line.startsWith(QStringLiteral("1 NOTE")) ||
                     line.startsWith(QStringLiteral("1 OBJE")))
            << line.toStdString();
    }
    // The dead keep everything.
    const QStringList ichiro = records.value(QStringLiteral("I1"));
    EXPECT_TRUE(ichiro.contains(QStringLiteral("1 BIRT")));
    EXPECT_TRUE(ichiro.contains(QStringLiteral("2 ADDR 東京都千代田区一番町1")));
    EXPECT_TRUE(records.value(QStringLiteral("I6")).contains(QStringLiteral("1 OBJE @O1@")));
    // Only the photo of the dead is copied.
    EXPECT_EQ(summary.photos, 1);
    EXPECT_EQ(entries(folder() + QStringLiteral("/保護_写真")),
              QStringList({published_output::kFolderListName, QStringLiteral("hanako.jpg")}));
    EXPECT_GE(summary.protectedPersons, 2);
    EXPECT_TRUE(summary.notExported.filter(QStringLiteral("写真")).isEmpty())
        << "a protected photo is no missing photo";
}

// 健太 lives whatever his death column says, unless it says he died.
TEST_F(GedcomExportTest, AWordThatIsNoDeathKeepsThePersonProtected) {
    const QString family = writeSatoFamily(folder());
    for (const char* text : kLivingDeathTexts) {
        SCOPED_TRACE(text);
        {
            FamilyFile file = FamilyFile::open(family);
            file.execute(
                QStringLiteral("UPDATE \"登録\" SET \"没年月日\" = ? WHERE \"当事者\" = 'A0101'"),
                {QString::fromUtf8(text)});
        }
        const QString ged = folder() + QStringLiteral("/言葉.ged");
        gedcom_export::exportFamilyFile(family, ged, fixedOptions(true));
        const QByteArray bytes = contents(ged);
        const QStringList kenta = recordsOf(bytes).value(QStringLiteral("I2"));
        EXPECT_TRUE(kenta.contains(QStringLiteral("1 NAME /佐藤/ 健太")));
        for (const QString& line : kenta) {
            EXPECT_FALSE(line.startsWith(QStringLiteral("1 BIRT")) ||
                         line.startsWith(QStringLiteral("1 RESI")) ||
                         line.startsWith(QStringLiteral("1 OBJE")))
                << line.toStdString();
        }
        EXPECT_FALSE(bytes.contains("1935")) << "his birth";
        EXPECT_FALSE(bytes.contains("梅田")) << "his address";
    }
}

TEST_F(GedcomExportTest, AFailedExportKeepsTheEarlierFileAndLeavesNothingBehind) {
    const QString family = writeSatoFamily(folder());
    const QString out = folder() + QStringLiteral("/out");
    QDir().mkdir(out);
    const QString ged = out + QStringLiteral("/佐藤家.ged");
    const auto writeFile = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    writeFile(ged, "0 HEAD\nearlier export\n");

    // A file where the photo folder must go: the photos cannot be put in place.
    writeFile(out + QStringLiteral("/佐藤家_写真"), "in the way");
    EXPECT_THROW(gedcom_export::exportFamilyFile(family, ged, fixedOptions()),
                 gedcom_export::ExportError);
    EXPECT_EQ(contents(ged), QByteArray("0 HEAD\nearlier export\n"));
    EXPECT_EQ(entries(out),
              QStringList({QStringLiteral("佐藤家.ged"), QStringLiteral("佐藤家_写真")}));
    QFile::remove(out + QStringLiteral("/佐藤家_写真"));

    // Stopped from the progress dialog while the photos are copied.
    const auto stopLate = [](qint64 done, qint64 total) { return done < total * 9 / 10; };
    EXPECT_THROW(gedcom_export::exportFamilyFile(family, ged, fixedOptions(), stopLate),
                 WorkCancelled);
    EXPECT_EQ(contents(ged), QByteArray("0 HEAD\nearlier export\n"));
    EXPECT_EQ(entries(out), QStringList{QStringLiteral("佐藤家.ged")});

    // A target folder that does not exist.
    try {
        gedcom_export::exportFamilyFile(family, folder() + QStringLiteral("/無い/a.ged"),
                                        fixedOptions());
        FAIL() << "no error";
    } catch (const gedcom_export::ExportError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("フォルダーが見つかりません")));
    }

    // A family file that cannot be read says so in Japanese.
    EXPECT_THROW(gedcom_export::exportFamilyFile(folder() + QStringLiteral("/無い.mdb"), ged,
                                                 fixedOptions()),
                 gedcom_export::ExportError);
    EXPECT_EQ(contents(ged), QByteArray("0 HEAD\nearlier export\n"));
}

TEST_F(GedcomExportTest, AnExportReplacesAnEarlierOneWithItsPhotoFolder) {
    const QString family = writeSatoFamily(folder());
    const QString ged = folder() + QStringLiteral("/out.ged");
    gedcom_export::exportFamilyFile(family, ged, fixedOptions());
    gedcom_export::exportFamilyFile(family, ged, fixedOptions(true));
    // The second export protects 美咲: her photo no longer goes with the file.
    EXPECT_EQ(entries(folder() + QStringLiteral("/out_写真")),
              QStringList({published_output::kFolderListName, QStringLiteral("hanako.jpg")}));
    EXPECT_FALSE(contents(ged).contains("2 ADDR 大阪府大阪市北区梅田2"));
    EXPECT_EQ(entries(folder()).filter(QStringLiteral(".part")), QStringList());
}

// A placeholder row that links nobody is written when it says something and named in the
// summary when it says nothing; the summary counts and names the persons it protected, not
// the placeholders the living-person rule cannot date.
TEST_F(GedcomExportTest, PlaceholdersAreWrittenOrListedAndOnlyPersonsCountAsProtected) {
    const QString family = folder() + QStringLiteral("/佐藤家.mdb");
    writeFamilyRows(family, {
                                {{Column::Code, QStringLiteral("A01")},
                                 {Column::Surname, QStringLiteral("佐藤")},
                                 {Column::GivenName, QStringLiteral("一郎")},
                                 {Column::Death, QStringLiteral("平成元年1月8日")},
                                 {spouseCodeColumn(1), QStringLiteral("BA01_010101")},
                                 {spouseCodeColumn(2), QStringLiteral("CA01_010101")}},
                                {{Column::Code, QStringLiteral("A0101")},
                                 {Column::Surname, QStringLiteral("佐藤")},
                                 {Column::GivenName, QStringLiteral("健")},
                                 {Column::Birth, QStringLiteral("1980/1/1")}},
                                {{Column::Code, QStringLiteral("BA01_01")},
                                 {Column::Surname, QStringLiteral("先々代")},
                                 {Column::Death, QStringLiteral("明治30年")},
                                 {Column::Remarks, QStringLiteral("過去帳に記載あり")}},
                                {{Column::Code, QStringLiteral("BA01_0101")},
                                 {Column::Surname, QStringLiteral("先代")}},
                                {{Column::Code, QStringLiteral("BA01_010101")},
                                 {Column::Surname, QStringLiteral("佐藤")},
                                 {Column::GivenName, QStringLiteral("花子")},
                                 {Column::Birth, QStringLiteral("1908/3")},
                                 {Column::Death, QStringLiteral("1970年頃")},
                                 {spouseCodeColumn(1), QStringLiteral("A01")}},
                                {{Column::Code, QStringLiteral("CA01_01")},
                                 {Column::Surname, QStringLiteral("先々代")},
                                 {Column::Remarks, QStringLiteral("施設に入居")}},
                                {{Column::Code, QStringLiteral("CA01_0101")},
                                 {Column::Surname, QStringLiteral("先代")},
                                 {Column::GivenName, QStringLiteral("和子")}},
                                {{Column::Code, QStringLiteral("CA01_010101")},
                                 {Column::Surname, QStringLiteral("佐藤")},
                                 {Column::GivenName, QStringLiteral("幸子")},
                                 {spouseCodeColumn(1), QStringLiteral("A01")}},
                            });
    const QString ged = folder() + QStringLiteral("/out.ged");
    const gedcom_export::Summary summary =
        gedcom_export::exportFamilyFile(family, ged, fixedOptions(true));
    const QMap<QString, QStringList> records = recordsOf(contents(ged));
    expectLinkedBothWays(records);

    // 先々代 of 花子's family: its remark and death, and the family it heads.
    const auto head = std::find_if(records.cbegin(), records.cend(), [](const QStringList& lines) {
        return lines.contains(QStringLiteral("1 REFN BA01_01"));
    });
    ASSERT_NE(head, records.cend());
    EXPECT_TRUE(head->contains(QStringLiteral("1 NOTE 過去帳に記載あり")));
    EXPECT_TRUE(head->contains(QStringLiteral("2 NOTE 明治30年")));
    EXPECT_TRUE(head->filter(QStringLiteral("1 FAMS ")).size() == 1)
        << head->join(u'\n').toStdString();
    EXPECT_FALSE(contents(ged).contains("REFN CA01_01\n"));
    EXPECT_EQ(summary.persons, 7);
    ASSERT_EQ(summary.notExported.size(), 1);
    EXPECT_TRUE(summary.notExported.front().contains(QStringLiteral("1 行 (CA01_01)")))
        << summary.notExported.front().toStdString();

    // 健 and 幸子 live, and so may 和子, mother of one with no date; the unnamed 先々代 of
    // 幸子's family is no person.
    EXPECT_EQ(summary.protectedPersons, 3);
    EXPECT_EQ(summary.protectedNames,
              QStringList({QStringLiteral("佐藤 健 (A0101)"), QStringLiteral("和子 (CA01_0101)"),
                           QStringLiteral("佐藤 幸子 (CA01_010101)")}));
    const QString text = gedcom_export::summaryText(summary);
    EXPECT_TRUE(text.contains(QStringLiteral("存命者として保護した 3 人")));
    EXPECT_TRUE(text.contains(
        QStringLiteral("保護した人: 佐藤 健 (A0101)、和子 (CA01_0101)、佐藤 幸子 (CA01_010101)")))
        << text.toStdString();
}

// A generated family of realistic shape: every pointer names a record, and every FAMS and
// FAMC is answered by the family's HUSB, WIFE or CHIL, and the other way round.
TEST_F(GedcomExportTest, GeneratedFamilyLinksEveryPersonAndFamilyBothWays) {
    const QString family = folder() + QStringLiteral("/generated.mdb");
    writeRealisticFamily(family, 2000);
    const QString ged = folder() + QStringLiteral("/generated.ged");
    const gedcom_export::Summary summary =
        gedcom_export::exportFamilyFile(family, ged, fixedOptions());
    const QByteArray bytes = contents(ged);
    const QMap<QString, QStringList> records = recordsOf(bytes);
    const int persons = expectLinkedBothWays(records);
    EXPECT_EQ(persons, summary.persons);
    EXPECT_GT(summary.families, 0);
    // The generated placeholders carry the family's surname, so every row is a person.
    EXPECT_EQ(summary.persons, 2000);
    for (const QByteArray& line : bytes.split('\n')) {
        ASSERT_LE(line.size() + 1, 255);
    }
}

// REFN holds at most 20 characters: every person's code is written, a longer one in a tag of
// our own instead.
TEST_F(GedcomExportTest, NoReferenceNumberIsLongerThanGedcomAllows) {
    const QString family = folder() + QStringLiteral("/deep.mdb");
    writeRealisticFamily(family, 2000);
    const QString ged = folder() + QStringLiteral("/deep.ged");
    const gedcom_export::Summary summary =
        gedcom_export::exportFamilyFile(family, ged, fixedOptions());
    int references = 0;
    int longCodes = 0;
    for (const QByteArray& line : contents(ged).split('\n')) {
        if (line.startsWith("1 REFN ")) {
            ++references;
            EXPECT_LE(line.size() - 7, 20) << line.toStdString();
        } else if (line.startsWith("1 _KEIFUNA_CODE ")) {
            ++longCodes;
            EXPECT_GT(line.size() - 16, 20) << line.toStdString();
        }
    }
    EXPECT_GT(longCodes, 0);
    EXPECT_EQ(references + longCodes, summary.persons);
}

TEST_F(GedcomExportTest, ProtectedPersonsMayKeepTheirSurnameAndBirthYearOnly) {
    const QString family = writeSatoFamily(folder());
    const QString ged = folder() + QStringLiteral("/姓のみ.ged");
    gedcom_export::Options options = fixedOptions(true);
    options.privacy.names = family::ProtectedName::SurnameOnly;
    options.privacy.birthYearOnly = true;
    const gedcom_export::Summary summary = gedcom_export::exportFamilyFile(family, ged, options);
    const QByteArray bytes = contents(ged);
    const QMap<QString, QStringList> records = recordsOf(bytes);

    const QStringList kenta = records.value(QStringLiteral("I2"));
    EXPECT_TRUE(kenta.contains(QStringLiteral("1 NAME /佐藤/ ○○")))
        << kenta.join(u'\n').toStdString();
    EXPECT_TRUE(kenta.contains(QStringLiteral("2 GIVN ○○")));
    const qsizetype birth = kenta.indexOf(QStringLiteral("1 BIRT"));
    ASSERT_GE(birth, 0);
    EXPECT_EQ(kenta.value(birth + 1), QStringLiteral("2 DATE 1935"));
    // 幸子 lives: her marriage is told, but not when.
    EXPECT_FALSE(bytes.contains("1950"));
    EXPECT_TRUE(bytes.contains("1 MARR Y"));
    for (const char* hidden :
         {"健太", "美咲", "幸子", "大阪府大阪市北区梅田2", "NOTE S26.3.12", "1935/1/2"}) {
        EXPECT_FALSE(bytes.contains(hidden)) << hidden;
    }
    EXPECT_TRUE(bytes.contains("1 NAME /佐藤/ 一郎")) << "the dead keep their names";
    EXPECT_TRUE(gedcom_export::summaryText(summary).contains(QStringLiteral("名を「○○」")));
}

// Left out with their descendants: nobody points at them, no family is left half, and the
// rest of the family is linked as before.
TEST_F(GedcomExportTest, LeftOutPersonsLeaveNoLinkBehind) {
    const QString family = writeSatoFamily(folder());
    const QString ged = folder() + QStringLiteral("/省く.ged");
    gedcom_export::Options options = fixedOptions(true);
    options.privacy.names = family::ProtectedName::LeftOut;
    const gedcom_export::Summary summary = gedcom_export::exportFamilyFile(family, ged, options);
    const QByteArray bytes = contents(ged);
    const QMap<QString, QStringList> records = recordsOf(bytes);
    EXPECT_EQ(expectLinkedBothWays(records), summary.persons);
    for (const char* hidden : {"健太", "美咲", "幸子", "次郎", "良子", "A0101", "CA01_010101"}) {
        EXPECT_FALSE(bytes.contains(hidden)) << hidden;
    }
    EXPECT_TRUE(bytes.contains("1 NAME /佐藤/ 一郎"));
    EXPECT_TRUE(bytes.contains("1 NAME /佐藤/ 翔")) << "died, and hangs on nobody left out";
    // 健太, 美咲 and 幸子 live, and so do 次郎 and his wife 良子; 幸子's parents' placeholder
    // then links nobody and goes as well, besides the two that never link anybody.
    EXPECT_EQ(summary.leftOutPersons, 5);
    EXPECT_EQ(summary.persons, 12 - 5 - 3);
    EXPECT_TRUE(gedcom_export::summaryText(summary).contains(QStringLiteral("省きました")));

    // A large family of realistic shape, with many living branches left out.
    const QString generated = folder() + QStringLiteral("/generated.mdb");
    writeRealisticFamily(generated, 2000);
    const QString big = folder() + QStringLiteral("/generated.ged");
    const gedcom_export::Summary bigSummary =
        gedcom_export::exportFamilyFile(generated, big, options);
    EXPECT_GT(bigSummary.leftOutPersons, 0);
    EXPECT_EQ(expectLinkedBothWays(recordsOf(contents(big))), bigSummary.persons);
}

} // namespace
